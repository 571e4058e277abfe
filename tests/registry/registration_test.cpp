/*
 * Exercises registration against real databases in temporary program folders, from the form's
 * check through saving to deletion. Each test starts from a form that passes and changes one or
 * two details, so a refusal can be traced to them. The check reports which box to return to, while
 * the store applies its own limits and reports an error text, so both are called with bad input.
 * Row counts in IDE, Answer and B2 then show whether a save or a delete took effect in the three
 * tables together.
 */
#include "registry/registration.h"
#include "storage/examinee.h"
#include "storage/examinee_store.h"
#include "storage/field_limits.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

using namespace velor;
using velor::testing::ProgramFolder;

namespace {

// A form that passes every check while its code is free. The age is the lowest accepted one, and
// the education is the fourth entry because the first is refused as too little schooling. The
// values are positional, so their order must follow the members of RegistrationForm.
RegistrationForm validForm(const QString& code = "12")
{
    return {code,
            QStringLiteral("علي"),
            QStringLiteral("كريمي"),
            vocab::kMale,
            "18",
            vocab::maritalStatuses().at(0),
            vocab::inpatientStatuses().at(0),
            "C",
            vocab::educations().at(3),
            "1403/09/23",
            "10:15:00"};
}

qint64 rowsOf(Database& db, const QString& table, const QString& code)
{
    TableView view(db, table);
    view.filter("Code", code);
    return view.count();
}

TEST(Registration, SuggestsTheNextFreeCodeAfterTheLastRowAdded)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    EXPECT_EQ(suggestNextCode(*db), ""); // the first examinee gets no suggestion
    // The order matters: 5 is the last row added, so the search starts at 6, passes 6 and 7 as
    // taken and stops at 8.
    for (const char* code : {"6", "7", "5"})
        ASSERT_TRUE(saveRegistration(*db, validForm(code), nullptr));
    EXPECT_EQ(suggestNextCode(*db), "8");
    ASSERT_TRUE(saveRegistration(*db, validForm("007"), nullptr));
    EXPECT_EQ(suggestNextCode(*db), "8"); // 007 + 1 = 8 is free
}

TEST(Registration, ChecksRunInOrderAndTheFirstFailureWins)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    // Code 12 is taken before the table runs, so every case that leaves the code alone is also a
    // duplicate. A different refusal in such a case shows that its check comes before the one for
    // duplicates.
    ASSERT_TRUE(saveRegistration(*db, validForm("12"), nullptr));
    using F = RegistrationField;
    const struct {
        const char* what;
        std::function<void(RegistrationForm&)> change;
        const char* caption;
        const char* text; // start of the text
        F focus;
    } cases[] = {
        {"no code",
         [](RegistrationForm& f) {
             // Two details are missing at once, and the code's refusal must be the one returned.
             // The group case below does the same with the education.
             f.code.clear();
             f.firstName.clear();
         },
         "پيام", "کد آزمودني را وارد کنيد", F::Code},
        {"no first name", [](RegistrationForm& f) { f.firstName.clear(); }, "پيام", "نام آزمودني را وارد کنيد",
         F::FirstName},
        {"no group",
         [](RegistrationForm& f) {
             f.group.clear();
             f.education.clear();
         },
         "پيام", "گروه را مشخص کنيد", F::Group},
        {"little schooling, also a duplicate", [](RegistrationForm& f) { f.education = vocab::educations().first(); },
         "مشکل در تحصيلات آزمودني", "تحصيلات آزمودني نبايد", F::None},
        {"duplicate code", [](RegistrationForm&) {}, "پيام", "فردديگري با اين کد ثبت شده", F::None},
        {"letters pasted into the code", [](RegistrationForm& f) { f.code = "12' OR 1"; }, "پيام",
         "شما بايد عدد وارد كنيد", F::Code},
        {"letters in the age", [](RegistrationForm& f) { f.age = "3O"; }, "پيام", "شما بايد عدد وارد كنيد", F::Age},
        {"Persian digits of a taken code", [](RegistrationForm& f) { f.code = QStringLiteral("١٢"); }, "پيام",
         "فردديگري با اين کد ثبت شده", F::None},
        {"age 17",
         [](RegistrationForm& f) {
             // A free code is needed here, or the form would be a duplicate as well and would not
             // single out the age.
             f.code = "13";
             f.age = "17";
         },
         "مشکل در سن آزمودني", "سن آزمودني کمتر از 18", F::None},
    };
    for (const auto& c : cases) {
        RegistrationForm form = validForm("12");
        c.change(form);
        const auto refusal = checkRegistration(form, *db);
        ASSERT_TRUE(refusal) << c.what;
        EXPECT_EQ(refusal->message.caption, QString::fromUtf8(c.caption)) << c.what;
        EXPECT_TRUE(refusal->message.text.startsWith(QString::fromUtf8(c.text))) << c.what;
        EXPECT_EQ(refusal->focus, c.focus) << c.what;
        // The two refusals with their own captions wait for the user.
        EXPECT_EQ(refusal->message.isSelfClosing(), QString::fromUtf8(c.caption) == "پيام") << c.what;
    }
    RegistrationForm blanks = validForm("13");
    blanks.firstName = "  ";
    blanks.lastName = " ";
    EXPECT_FALSE(checkRegistration(blanks, *db)); // blanks are content; 18 is old enough
    // Digits from a Persian keyboard must be read as numbers in both the code and the age.
    RegistrationForm persian = validForm(QStringLiteral("۱۳"));
    persian.age = QStringLiteral("۳۰");
    EXPECT_FALSE(checkRegistration(persian, *db)); // thirty, not "under 18"

    // The store holds to the same rule when asked directly.
    QString error;
    EXPECT_FALSE(saveRegistration(*db, validForm("14a"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rowsOf(*db, "IDE", "14a"), 0);
    // The code was typed in Persian digits but is found under 13, so the store writes it in ASCII
    // digits and one examinee cannot be registered twice in two scripts.
    ASSERT_TRUE(saveRegistration(*db, persian, nullptr));
    EXPECT_EQ(rowsOf(*db, "IDE", "13"), 1);
}

// Each detail is held within its field's length (storage/field_limits.h): the panel's check names
// the box, and the store itself refuses what would be longer, whoever calls it.
TEST(Registration, DetailsLongerThanTheirFieldsAreRefused)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    const struct {
        // A pointer to member lets one loop body set a different field of the form in each case.
        QString RegistrationForm::*member;
        int chars;
        RegistrationField focus;
    } cases[] = {
        {&RegistrationForm::firstName, limits::kNameChars, RegistrationField::FirstName},
        {&RegistrationForm::lastName, limits::kNameChars, RegistrationField::LastName},
        {&RegistrationForm::group, limits::kNameChars, RegistrationField::Group},
        {&RegistrationForm::code, limits::kCodeChars, RegistrationField::Code},
    };
    for (const auto& c : cases) {
        RegistrationForm form = validForm("31");
        // The code has to be filled with digits, since letters would be refused for not being a
        // number before the length mattered. The names use a letter that takes two bytes in UTF-8,
        // so a limit counted in bytes would already fail at the exact length.
        const QChar fill = c.member == &RegistrationForm::code ? QChar(u'7') : QChar(u'ب');
        form.*c.member = QString(c.chars, fill);
        EXPECT_FALSE(checkRegistration(form, *db)) << c.chars; // exactly at the limit is fine
        form.*c.member = QString(300'000, fill);
        const std::optional<RegistrationRefusal> refusal = checkRegistration(form, *db);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->focus, c.focus);
        // The message must state the limit itself, so the user knows how much to shorten.
        EXPECT_TRUE(refusal->message.text.contains(QString::number(c.chars))) << refusal->message.text.toStdString();
        QString error;
        EXPECT_FALSE(saveRegistration(*db, form, &error));
        EXPECT_TRUE(error.contains(QString::number(c.chars))) << error.toStdString();
        // For the three name cases this looks for code 31, which is still free because the
        // accepted form above was checked but not saved.
        EXPECT_EQ(rowsOf(*db, "IDE", form.code), 0);
    }
    // The interpretation and a correction of the details: the same limits.
    ASSERT_TRUE(saveRegistration(*db, validForm("32"), nullptr));
    QString error;
    EXPECT_TRUE(saveInterpretation(*db, "32", QString(limits::kInterpretationChars, u'ت'), &error))
        << error.toStdString();
    EXPECT_FALSE(saveInterpretation(*db, "32", QString(limits::kInterpretationChars + 1, u'ت'), &error));
    // The refused text, one character too long, must leave the earlier one whole: neither replaced
    // nor cut to fit.
    EXPECT_EQ(savedInterpretation(*db, "32")->size(), limits::kInterpretationChars);
    std::optional<ExamineeRecord> record = loadExaminee(*db, "32");
    ASSERT_TRUE(record);
    record->person.lastName = QString(limits::kNameChars + 1, u'ك');
    EXPECT_FALSE(saveDemographics(*db, record->person, &error));
    // Read again from the database, because the record in memory already holds the refused name.
    EXPECT_EQ(loadExaminee(*db, "32")->person.lastName, QStringLiteral("كريمي"));
}

TEST(Registration, SavesThreeRowsOrNone)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    ASSERT_TRUE(saveRegistration(*db, validForm("21"), nullptr));
    EXPECT_EQ(rowsOf(*db, "IDE", "21"), 1);
    EXPECT_EQ(rowsOf(*db, "Answer", "21"), 1);
    EXPECT_EQ(rowsOf(*db, "B2", "21"), 1);
    TableView b2(*db, "B2");
    b2.filter("Code", "21");
    EXPECT_EQ(b2.text("Group"), "C");
    TableView ide(*db, "IDE");
    ide.filter("Code", "21");
    EXPECT_EQ(ide.text("Tahsil"), vocab::educations().at(3));
    EXPECT_EQ(ide.text("Date"), "1403/09/23");

    // A database that cannot take the Answer or the B2 row keeps nothing of the registration.
    for (const QString missing : {"Answer", "B2"}) {
        SCOPED_TRACE(missing.toStdString());
        // Each round gets its own folder, so the table dropped in one round is present again in
        // the next and the first database stays intact.
        ProgramFolder broken;
        auto other = broken.open(DbFile::Main);
        ASSERT_TRUE(other->exec("DROP TABLE " + missing));
        // The table was dropped by a direct statement, so what the Database object remembers of
        // the schema has to be discarded before the save.
        other->forgetSchema();
        QString error;
        EXPECT_FALSE(saveRegistration(*other, validForm("22"), &error));
        EXPECT_FALSE(error.isEmpty());
        for (const QString table : {"IDE", "Answer", "B2"}) {
            // The dropped table cannot be counted. The other two must be empty, which shows that
            // rows written before the failure were rolled back.
            if (table != missing) {
                EXPECT_EQ(rowsOf(*other, table, "22"), 0) << table.toStdString();
            }
        }
    }
}

TEST(Registration, DeletingRemovesOneRowOfEachTableAndKeepsFinalScores)
{
    ProgramFolder folder;
    auto db = folder.open(DbFile::Main);
    ASSERT_TRUE(saveRegistration(*db, validForm("31"), nullptr));
    // A second examinee shows that the delete is confined to the given code.
    ASSERT_TRUE(saveRegistration(*db, validForm("32"), nullptr));
    // The final scores live in nahaee, which is filled by hand here so that there is a row for the
    // delete to leave behind.
    ASSERT_TRUE(db->exec("INSERT INTO nahaee (Code) VALUES ('31')"));
    ASSERT_TRUE(deleteExaminee(*db, "31", nullptr));
    for (const char* table : {"IDE", "Answer", "B2"}) {
        EXPECT_EQ(rowsOf(*db, table, "31"), 0) << table;
        EXPECT_EQ(rowsOf(*db, table, "32"), 1) << table;
    }
    EXPECT_EQ(rowsOf(*db, "nahaee", "31"), 1);

    // An examinee without answer rows is deleted all the same.
    ASSERT_TRUE(db->exec("DELETE FROM Answer WHERE Code = '32'"));
    ASSERT_TRUE(db->exec("DELETE FROM B2 WHERE Code = '32'"));
    // Finding nothing to delete in Answer and B2 must not count as a failure, or such an examinee
    // could not be removed.
    EXPECT_TRUE(deleteExaminee(*db, "32", nullptr));
    EXPECT_FALSE(examineeExists(*db, "32"));
}

} // namespace
