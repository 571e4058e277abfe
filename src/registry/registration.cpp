#include "registry/registration.h"

#include "common/decimal.h"
#include "common/digits.h"
#include "storage/database.h"
#include "storage/examinee.h"

namespace velor {

namespace {

QString nextNumber(const QString& code)
{
    return (leadingNumber(code).roundHalfEven() + Decimal::fromInt(1)).toString();
}

bool rollbackWith(Database& db, QString* error, const QString& what)
{
    if (error)
        *error = what;
    db.rollback();
    return false;
}

} // namespace

QString suggestNextCode(Database& main)
{
    TableView ide(main, QStringLiteral("IDE"));
    if (!ide.moveLast())
        return QString();
    if (!ide.hasRow())
        return QString();
    QString code = nextNumber(ide.text(QStringLiteral("Code")));
    for (;;) {
        ide.filter(QStringLiteral("Code"), code);
        if (!ide.hasRow())
            return code;
        code = nextNumber(code);
    }
}

bool examineeExists(Database& main, const QString& code)
{
    TableView ide(main, QStringLiteral("IDE"));
    ide.filter(QStringLiteral("Code"), code);
    return ide.hasRow();
}

RegistrationForm asStored(const RegistrationForm& entered)
{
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
    for (const auto& r : required) {
        if (r.value.isEmpty())
            return RegistrationRefusal{Message::selfClosing(QString::fromUtf8(r.text)), r.focus};
        // Text can reach a number box without a key press (a middle-button paste, a drop).
        if (r.number && numberTextOf(r.value).isEmpty())
            return RegistrationRefusal{Message::selfClosing(QStringLiteral("شما بايد عدد وارد كنيد")), r.focus};
    }
    if (form.education == vocab::educations().first()) {
        return RegistrationRefusal{Message::timed(QStringLiteral("مشکل در تحصيلات آزمودني"),
                                                  QStringLiteral("تحصيلات آزمودني نبايد کمتر از 8 كلاس باشد اين "
                                                                 "پرسشنامه براي افراد بالاي 8 كلاس ساخته شده است ")),
                                   F::None};
    }
    if (examineeExists(main, form.code))
        return RegistrationRefusal{Message::selfClosing(QStringLiteral("فردديگري با اين کد ثبت شده")), F::None};
    if (leadingNumber(form.age) < Decimal::fromInt(18)) {
        return RegistrationRefusal{Message::timed(QStringLiteral("مشکل در سن آزمودني"),
                                                  QStringLiteral("سن آزمودني کمتر از 18 سال مي باشد و اين پرسشنامه "
                                                                 "براي افراد بالاي 18 سال ساخته شده است ")),
                                   F::None};
    }
    return std::nullopt;
}

bool saveRegistration(Database& main, const RegistrationForm& entered, QString* error)
{
    const RegistrationForm form = asStored(entered);
    if (numberTextOf(form.code).isEmpty() || numberTextOf(form.age).isEmpty()) {
        if (error)
            *error = QStringLiteral("کد و سن آزمودني بايد عدد باشد.");
        return false;
    }
    if (!main.transaction()) {
        if (error)
            *error = main.lastError();
        return false;
    }
    TableView ide(main, QStringLiteral("IDE"));
    ide.addNew();
    const QList<QPair<QString, QString>> fields = {
        {"Code", form.code},   {"Group", form.group}, {"FName", form.firstName},    {"LName", form.lastName},
        {"Jens", form.gender}, {"Sen", form.age},     {"Taahol", form.marital},     {"Tahsil", form.education},
        {"Date", form.date},   {"Time", form.time},   {"admition", form.inpatient},
    };
    for (const auto& [field, value] : fields)
        ide.setValue(field, value);
    if (!ide.commit())
        return rollbackWith(main, error, ide.lastError());

    TableView answer(main, QStringLiteral("Answer"));
    answer.addNew();
    answer.setValue(QStringLiteral("Code"), form.code);
    if (!answer.commit())
        return rollbackWith(main, error, answer.lastError());

    TableView b2(main, QStringLiteral("B2"));
    b2.addNew();
    b2.setValue(QStringLiteral("Code"), form.code);
    b2.setValue(QStringLiteral("Group"), form.group);
    if (!b2.commit())
        return rollbackWith(main, error, b2.lastError());

    if (!main.commit())
        return rollbackWith(main, error, main.lastError());
    return true;
}

bool deleteExaminee(Database& main, const QString& code, QString* error)
{
    if (!main.transaction()) {
        if (error)
            *error = main.lastError();
        return false;
    }
    for (const char* table : {"IDE", "Answer", "B2"}) {
        TableView view(main, QString::fromLatin1(table));
        view.filter(QStringLiteral("Code"), code);
        if (view.hasRow() && !view.remove())
            return rollbackWith(main, error, view.lastError());
    }
    if (!main.commit())
        return rollbackWith(main, error, main.lastError());
    return true;
}

} // namespace velor
