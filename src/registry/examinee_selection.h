#pragma once

#include "common/messages.h"
#include "storage/examinee_store.h"

#include <QString>
#include <optional>

namespace velor {

class Database;

// An examinee chosen by the code the user typed: the test start, the lookup window's delete, the
// answer sheet, the file window, the scoring window and the command line all choose this way.
struct ExamineeChoice {
    QString code;                         // the typed text with Persian and Arabic digits made ASCII
    std::optional<ExamineeRecord> record; // the examinee, when one has exactly this code
    std::optional<Message> refusal;       // otherwise what the user is told

    explicit operator bool() const { return record.has_value(); }
};

// How a window words "no examinee has this code".
enum class UnknownCodeWording {
    NoSuchPerson, // "فردي با اين مشخصات وجود ندارد"
    NoSuchCode,   // "فردي با اين کد وجود ندارد" (the lookup window's delete)
};

// Typed text -> normalised code -> refused when empty or unknown -> the examinee's record.
// The typed text is taken as it is (blanks are part of it); a cancelled prompt counts as empty.
ExamineeChoice chooseExaminee(Database& main, const QString& typed,
                              UnknownCodeWording wording = UnknownCodeWording::NoSuchPerson);

// The self-closing message for an empty code box or prompt.
Message enterCodeMessage();

} // namespace velor
