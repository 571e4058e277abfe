/*
 * Turns typed text into an examinee or a ready refusal. The database is asked only when
 * normalising leaves some text, so each return carries either a record or a refusal, not both.
 */
#include "registry/examinee_selection.h"

#include "common/digits.h"

namespace velor {

Message enterCodeMessage()
{
    return Message::selfClosing(QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد"));
}

ExamineeChoice chooseExaminee(Database& main, const QString& typed, UnknownCodeWording wording)
{
    ExamineeChoice choice;
    choice.code = normalizeDigits(typed);
    if (choice.code.isEmpty()) {
        choice.refusal = enterCodeMessage();
        return choice;
    }
    choice.record = loadExaminee(main, choice.code);
    // The normalised code stays in the choice even when it is refused.
    if (!choice.record) {
        choice.refusal = Message::selfClosing(wording == UnknownCodeWording::NoSuchCode
                                                  ? QStringLiteral("فردي با اين کد وجود ندارد")
                                                  : QStringLiteral("فردي با اين مشخصات وجود ندارد"));
    }
    return choice;
}

} // namespace velor
