#pragma once

#include "storage/answer_encoding.h"

#include <QString>
#include <array>

namespace velor::capture {

// The 175 answers of one protocol in the stored encoding ("2", "1" or empty); index 0 is item 1.
using AnswerSet = std::array<QString, answers::kItemCount>;

} // namespace velor::capture
