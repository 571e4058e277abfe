#pragma once

#include "capture/answer_file.h"

namespace velor::reader {

// Reads an answer file from outside: its schema is vetted (exactly Answer and B2 with their item
// fields, nothing that computes or runs), then its quick check, then the first rows. The file is
// opened read-only. This is what the isolated reader process runs.
capture::AnswerFileRead readAnswerFile(const QString& path);

} // namespace velor::reader
