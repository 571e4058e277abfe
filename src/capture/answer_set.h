#pragma once

#include "storage/answer_encoding.h"

namespace velor::capture {

// The 175 answers of one protocol in the stored encoding ("2", "1" or empty); index 0 is item 1.
using AnswerSet = velor::AnswerSet;

} // namespace velor::capture
