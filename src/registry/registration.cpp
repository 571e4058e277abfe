/*
 * Takes a new examinee from typed form to stored record. A form passes through asStored() first,
 * both when it is checked and when it is saved, so the digits compared with the database are the
 * digits written to it. checkRegistration() stops at the first rule broken and tells the caller
 * which message to show and where the focus goes. saveRegistration() does not repeat all of those
 * checks, so it is meant to follow a check that passed. Between the two calls another workstation
 * can take the code, and the save reports that case separately.
 */
#include "registry/registration.h"

#include "common/decimal.h"
#include "common/digits.h"
#include "storage/database.h"
#include "storage/examinee.h"
#include "storage/examinee_store.h"
#include "storage/field_limits.h"

namespace velor {

namespace {

// Works on the number at the start of the code, so "5001" gives "5002". The rounding comes before
// the addition: a value of 12.5 rounds to the even 12 and gives 13.
QString nextNumber(const QString& code)
{
    return (leadingNumber(code).roundHalfEven() + Decimal::fromInt(1)).toString();
}

} // namespace

QString suggestNextCode(Database& main)
{
    const std::optional<QString> last = lastAddedCode(main);
    if (!last)
        return QString();
    QString code = nextNumber(*last);
    // Asks the database once for each candidate. With 5001 added last and 5002 and 5003 taken, the
    // result is 5004. The code is free only at the moment of the query, since nothing reserves it.
    while (examineeExists(main, code))
        code = nextNumber(code);
    return code;
}

RegistrationForm asStored(const RegistrationForm& entered)
{
    // Works on a copy, so the caller's form keeps the digits as they were typed. The other fields
    // pass through unchanged, spaces included.
    RegistrationForm form = entered;
    form.code = normalizeDigits(entered.code);
    form.age = normalizeDigits(entered.age);
    return form;
}

std::optional<RegistrationRefusal> checkRegistration(const RegistrationForm& entered, Database& main)
{
    using F = RegistrationField;
    // Checked, looked up and stored as ASCII digits, so "۵۰۰۱" is the examinee "5001".
    const RegistrationForm form = asStored(entered);
    // The rows hold references into form, so form has to outlive the table. The number flag marks
    // the boxes whose text must also be numeric.
    const struct {
        const QString& value;
        const char* text;
        F focus;
        bool number;
    } required[] = {
        {form.code, "کد آزمودني را وارد کنيد", F::Code, true},
        {form.firstName, "نام آزمودني را وارد کنيد", F::FirstName, false},
        {form.lastName, "نام خانوادگي آزمودني را وارد کنيد", F::LastName, false},
        {form.gender, "جنسيت آزمودني را مشخص کنيد", F::Gender, false},
        {form.age, "سن آزمودني را وارد کنيد", F::Age, true},
        {form.marital, "وضعيت تاهل آزمودني را مشخص کنيد", F::Marital, false},
        {form.inpatient, "وضعيت بستري را مشخص کنيد", F::Inpatient, false},
        {form.group, "گروه را مشخص کنيد", F::Group, false},
        {form.education, "ميزان تحصيلات آزمودني را وارد کنيد", F::Education, false},
    };
    // The order of the rows decides which refusal comes first. Both tests run on one row before
    // the next row is looked at, so letters in the age box are reported before an empty marital
    // status.
    for (const auto& r : required) {
        if (r.value.isEmpty())
            return RegistrationRefusal{Message::selfClosing(QString::fromUtf8(r.text)), r.focus};
        // Text can reach a number box without a key press (a middle-button paste, a drop).
        if (r.number && numberTextOf(r.value).isEmpty())
            return RegistrationRefusal{Message::selfClosing(QStringLiteral("شما بايد عدد وارد كنيد")), r.focus};
    }
    // Within what the fields hold (storage/field_limits.h): a pasted page of text is no name.
    const struct {
        // Length is counted in QChar units, and a text of exactly the limit passes. Date and time
        // carry F::None, so their refusals send the focus to no field.
        const QString& value;
        int chars;
        const char* what;
        F focus;
    } sized[] = {
        {form.code, limits::kCodeChars, "کد آزمودني", F::Code},
        {form.firstName, limits::kNameChars, "نام آزمودني", F::FirstName},
        {form.lastName, limits::kNameChars, "نام خانوادگي آزمودني", F::LastName},
        {form.gender, limits::kChoiceChars, "جنسيت", F::Gender},
        {form.age, limits::kNumberChars, "سن آزمودني", F::Age},
        {form.marital, limits::kChoiceChars, "وضعيت تاهل", F::Marital},
        {form.inpatient, limits::kChoiceChars, "وضعيت بستري", F::Inpatient},
        {form.group, limits::kNameChars, "گروه", F::Group},
        {form.education, limits::kChoiceChars, "تحصيلات", F::Education},
        {form.date, limits::kDateChars, "تاريخ", F::None},
        {form.time, limits::kDateChars, "ساعت", F::None},
    };
    for (const auto& s : sized) {
        if (s.value.size() > s.chars)
            return RegistrationRefusal{
                Message::selfClosing(
                    QStringLiteral("%1 نبايد بيش از %2 حرف باشد").arg(QString::fromUtf8(s.what)).arg(s.chars)),
                s.focus};
    }
    // The first entry of the education list stands for schooling below the required minimum, so
    // reordering that list changes who is refused.
    if (form.education == vocab::educations().first()) {
        return RegistrationRefusal{Message::timed(QStringLiteral("مشکل در تحصيلات آزمودني"),
                                                  QStringLiteral("تحصيلات آزمودني نبايد کمتر از 8 كلاس باشد اين "
                                                                 "پرسشنامه براي افراد بالاي 8 كلاس ساخته شده است ")),
                                   F::None};
    }
    // The database is asked only after the texts themselves have passed. As this comes before the
    // age limit, a taken code with an age of 17 is reported as a taken code.
    if (examineeExists(main, form.code))
        return RegistrationRefusal{Message::selfClosing(QStringLiteral("فردديگري با اين کد ثبت شده")), F::None};
    // 17 is refused and 18 passes.
    if (leadingNumber(form.age) < Decimal::fromInt(18)) {
        return RegistrationRefusal{Message::timed(QStringLiteral("مشکل در سن آزمودني"),
                                                  QStringLiteral("سن آزمودني کمتر از 18 سال مي باشد و اين پرسشنامه "
                                                                 "براي افراد بالاي 18 سال ساخته شده است ")),
                                   F::None};
    }
    return std::nullopt;
}

QString codeJustTakenMessage(const QString& code)
{
    return QStringLiteral("کد %1 همين الان در ايستگاه ديگري ثبت شد و اين آزمودني ثبت نشد؛ "
                          "کد بعدي پيشنهاد شد، دوباره ثبت کنيد.")
        .arg(code);
}

bool saveRegistration(Database& main, const RegistrationForm& entered, QString* error, bool* codeTaken)
{
    // Set before any return, so the caller reads a definite value on every path.
    if (codeTaken)
        *codeTaken = false;
    const RegistrationForm form = asStored(entered);
    // Repeats only the number test. Lengths, education and the age limit are left to
    // checkRegistration().
    if (numberTextOf(form.code).isEmpty() || numberTextOf(form.age).isEmpty()) {
        if (error)
            *error = QStringLiteral("کد و سن آزمودني بايد عدد باشد.");
        return false;
    }
    Demographics person;
    person.code = form.code;
    person.firstName = form.firstName;
    person.lastName = form.lastName;
    person.gender = form.gender;
    person.age = form.age;
    person.marital = form.marital;
    person.inpatient = form.inpatient;
    person.group = form.group;
    person.education = form.education;
    person.date = form.date;
    person.time = form.time;
    if (createExaminee(main, person, error))
        return true;
    // The server keeps codes unique: a second workstation that saved the same code first wins.
    if (main.lastErrorWasDuplicate()) {
        // Read straight after the failed insert, while the connection's last error is still that
        // of createExaminee(). For other failures codeTaken stays false and error is not replaced
        // here.
        if (codeTaken)
            *codeTaken = true;
        if (error)
            *error = codeJustTakenMessage(person.code);
    }
    return false;
}

} // namespace velor
