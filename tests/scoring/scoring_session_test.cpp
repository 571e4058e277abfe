/*
 * Scores stored examinees end to end, through ScoringSession one at a time and through
 * BatchScoring, and checks the sheet, the messages and the rows of the nahaee table. An examinee
 * is written to the main database first, because both scorers find answers by code there, while
 * the norms come once from the norms database into ScoringData. One session keeps one sheet across
 * its selections, so several tests plant or compare values that an earlier run could leave behind.
 * The ProfileStep tests need no database: they hand notes or a prepared sheet straight to the last
 * step.
 */
#include "interpretation/systemic.h"
#include "scoring/batch_scoring.h"
#include "scoring/profile_step.h"
#include "scoring/scoring_fixtures.h"
#include "scoring/scoring_session.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

using namespace velor;
using namespace velor::testing;
namespace cat = velor::catalogue;

namespace {

// Registers an examinee with its three rows, answers given as 175 stored texts.
void registerExaminee(Database& db, const Demographics& p, const std::array<QString, 175>& answers)
{
    // The 175 items are split over two tables: Answer holds items 1 to 100 and B2 items 101 to
    // 175. All three rows carry the same Code, which is what joins them.
    TableView ide(db, "IDE"), answer(db, "Answer"), b2(db, "B2");
    ide.addNew();
    const QList<QPair<QString, QString>> fields = {
        {"Code", p.code},        {"FName", p.firstName},    {"LName", p.lastName},
        {"Sen", p.age},          {"Jens", p.gender},        {"Taahol", p.marital},
        {"Tahsil", p.education}, {"admition", p.inpatient}, {"Group", p.group}};
    for (const auto& [f, v] : fields)
        ide.setValue(f, v);
    // An ASSERT in a helper leaves only the helper. The calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(ide.commit());
    answer.addNew();
    answer.setValue("Code", p.code);
    b2.addNew();
    b2.setValue("Code", p.code);
    // Columns are named by item number, from 1, while the array counts from 0: item 100 is
    // answers[99] in Answer and item 101 is answers[100] in B2.
    for (int i = 1; i <= 175; ++i)
        (i <= 100 ? answer : b2).setValue(QString::number(i), answers[size_t(i - 1)]);
    ASSERT_TRUE(answer.commit());
    ASSERT_TRUE(b2.commit());
}

std::array<QString, 175> allAnswers(const QString& text)
{
    std::array<QString, 175> a;
    a.fill(text);
    return a;
}

// Yes to every item keyed true on the given scales, no to everything else.
std::array<QString, 175> endorsing(const QStringList& scales)
{
    // "1" is the no and "2" the yes. An item keyed false on a wanted scale is left at "1", which
    // is already its keyed answer.
    std::array<QString, 175> a = allAnswers("1");
    for (const KeyEntry& e : InventoryContent::builtIn().key) {
        if (scales.contains(e.scale) && e.keyed)
            a[size_t(e.item - 1)] = "2";
    }
    return a;
}

class ScoringSessionTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The databases need the folder,
    // data needs norms, and session is given main, data and sink, so it has to stay last.
    ProgramFolder folder;
    std::unique_ptr<Database> main = folder.open(DbFile::Main);
    std::unique_ptr<Database> norms = folder.open(DbFile::Norms);
    ScoringData data = *ScoringData::fromNormsDatabase(InventoryContent::builtIn(), *norms, nullptr);
    RecordingSink sink;
    ScoringSession session{*main, data, sink};
};

TEST_F(ScoringSessionTest, SelectionByExactCodeListsUnansweredItems)
{
    Demographics p = adult();
    p.code = "007";
    std::array<QString, 175> answers = allAnswers("2");
    // Indexes 4 and 8 are items 5 and 9. With the blank in item 10 counted as an answer, two items
    // are unanswered.
    answers[4] = "";
    answers[8] = "";
    answers[9] = " "; // a blank is an answer
    registerExaminee(*main, p, answers);

    // Codes are compared as text, so "7" doesn't find the stored "007".
    EXPECT_FALSE(session.select("7"));
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, "فردي با اين مشخصات وجود ندارد");
    EXPECT_TRUE(sink.messages[0].isSelfClosing());

    session.sheet.stage(Stage::BRA).fill(n(50)); // from an earlier examinee
    session.sheet.rawV = n(2);
    EXPECT_EQ(session.select("007"), ScoringButton::Keying);
    EXPECT_EQ(session.sheet.unanswered, 2);
    // An item is listed as a blank, its number and two blanks, so " 5  " and " 9  " join with
    // three blanks between the numbers.
    EXPECT_EQ(session.sheet.unansweredList, " 5   9  ");
    ASSERT_EQ(sink.messages.size(), 2);
    EXPECT_EQ(sink.messages[1].text, "شما به سوالات زير پاسخ نداده ايد\r\n\r\n 5   9  ");
    EXPECT_EQ(sink.messages[1].icon, MessageIcon::Exclamation);
    EXPECT_FALSE(sink.messages[1].isSelfClosing());
    // Raw scores are cleared; raw V and the stages keep what they held.
    EXPECT_FALSE(session.sheet.raw[cat::P1]);
    EXPECT_EQ(session.sheet.rawV, n(2));
    EXPECT_EQ(session.sheet.stage(Stage::BRA)[0], n(50));

    EXPECT_FALSE(session.select(""));
    EXPECT_EQ(sink.messages.last().text, "شما بايد شماره آزمودني مورد نظر را وارد كنيد");
}

TEST_F(ScoringSessionTest, ProfilingTwiceKeepsOneFinalScoreRow)
{
    Demographics p = adult();
    p.code = "12";
    registerExaminee(*main, p, endorsing({"2B", "D", "CC"}));
    bool stored = false;
    // The same code is scored twice in one session. The second run has to replace the stored row,
    // and the count below is taken before any filter, so a duplicate would show as 2.
    ASSERT_TRUE(session.quickScore("12", &stored));
    EXPECT_TRUE(stored);
    ASSERT_TRUE(session.quickScore("12", &stored));
    TableView scores(*main, "nahaee");
    EXPECT_EQ(scores.count(), 1);
    scores.filter("Code", "12");
    EXPECT_EQ(scores.text("2B"), textOf(session.sheet.stage(Stage::BRN)[cat::P2B]));
    EXPECT_EQ(scores.text("JENS"), p.gender);
    EXPECT_EQ(scores.text("BEDONEPASOKH"), "0");
}

TEST_F(ScoringSessionTest, QuickScoringGoesOnAfterACheckThatStops)
{
    Demographics p = adult();
    p.code = "5";
    // An empty gender makes the check refuse. Step by step that would end the chain, but quick
    // scoring still has to deliver a record.
    p.gender = "";
    registerExaminee(*main, p, endorsing({"6A"}));
    const std::optional<ProfileRecord> record = session.quickScore("5");
    ASSERT_TRUE(record);
    EXPECT_EQ(session.sheet.raw[cat::X], n(0)); // the check stopped before forming X
    EXPECT_EQ(sink.messages.first().caption, "مشکل در ثبت جنسيت آزمودني");
    EXPECT_EQ(record->verdict, verdicts::kInvalid);
    // Female norms for a missing gender.
    const NormLookup::Row* female = data.female.find(session.sheet.raw[cat::P6A]->wholePart());
    EXPECT_EQ(session.sheet.stage(Stage::BRA)[cat::P6A], (*female)[cat::P6A]);
}

// A stage that refuses leaves nothing of the examinee scored before: what the batch stores for an
// examinee without an inpatient status is what the examinee gets when scored alone.
TEST_F(ScoringSessionTest, BatchScoringAfterARefusedStageOwesNothingToThePreviousExaminee)
{
    Demographics first = adult();
    first.code = "1";
    registerExaminee(*main, first, endorsing({"2B", "D", "CC"}));
    Demographics second = adult();
    second.code = "2";
    second.inpatient = "";
    registerExaminee(*main, second, endorsing({"6A"}));
    // Joins the columns as name=value, so that a mismatch shows which score differs. The filter
    // uses EXPECT because ASSERT can't be used in a function that returns a value.
    const auto storedScores = [&](const QString& code) {
        TableView scores(*main, "nahaee");
        EXPECT_TRUE(scores.filter("Code", code));
        QStringList values;
        for (const QString& column : scoring::finalScoreColumns())
            values << column + u'=' + scores.text(column);
        return values.join(u' ').toStdString();
    };

    QString error;
    BatchScoring batch(*main, data);
    ASSERT_TRUE(batch.run({}, &error)) << error.toStdString();
    ASSERT_TRUE(batch.commit(&error)) << error.toStdString();
    // Read before the session scores the same code, since that run writes its own final scores for
    // it.
    const std::string fromBatch = storedScores("2");

    bool stored = false;
    ASSERT_TRUE(session.quickScore("2", &stored));
    ASSERT_TRUE(stored);
    // This session has scored nobody else, so an empty stage here means that the step wrote
    // nothing.
    EXPECT_FALSE(session.sheet.stage(Stage::BRI)[cat::P1]) << "the inpatient stage refused";
    EXPECT_EQ(fromBatch, storedScores("2"));
}

TEST(ProfileStep, VerdictsFromTheNotes)
{
    const QString one = "نمره مقياس روايي يک مي باشد.\r\n";
    // The verdict follows from the note text alone. No note is valid, the single validity-one note
    // has its own verdict even with blanks around it, and a further invalid note outweighs it.
    EXPECT_EQ(scoring::verdictOf(""), verdicts::kValid);
    EXPECT_EQ(scoring::verdictOf(one), verdicts::kValidityOne);
    EXPECT_EQ(scoring::verdictOf("  " + one + " "), verdicts::kValidityOne);
    EXPECT_EQ(scoring::verdictOf(one + "گزارش نامعتبر مي باشد\r\n"), verdicts::kInvalid);
    EXPECT_EQ(scoring::verdictOf("گزارش نامعتبر مي باشد\r\n"), verdicts::kInvalid);
}

TEST(ProfileStep, PersonalityWarningBelowSixty)
{
    // The other scales stay at 40, so P8B alone decides: a highest score of 60 passes and 59
    // warns.
    for (const auto& [highest, warns] : {std::pair{60.0, false}, {59.0, true}}) {
        ScoreSheet sheet = sheetWithStage(Stage::BRN, 40);
        sheet.stage(Stage::BRN)[cat::P8B] = n(highest);
        sheet.notes = "نمره مقياس روايي يک مي باشد.\r\n";
        RecordingSink sink;
        scoring::warnIfNoPersonalityPattern(sheet, sink);
        // The record must be taken after the warning step, because that step adds the note which
        // turns the verdict from validity one into invalid.
        const ProfileRecord record = scoring::profileRecord(sheet);
        EXPECT_EQ(sink.messages.size(), warns ? 1 : 0);
        if (warns) {
            EXPECT_EQ(sink.messages[0].caption, "هشدار");
            EXPECT_FALSE(sink.messages[0].isSelfClosing());
            EXPECT_EQ(record.verdict, verdicts::kInvalid);
            EXPECT_EQ(record.notes, sheet.notes);
            EXPECT_TRUE(sheet.notes.endsWith("تلقي مي شود\r\n"));
        } else {
            EXPECT_EQ(record.verdict, verdicts::kValidityOne);
            EXPECT_TRUE(record.notes.isEmpty()); // notes go on only with the invalid verdict
        }
    }
}

// Three answering styles, scored end to end on the shipped content.
TEST_F(ScoringSessionTest, ArchetypalProtocolsRaiseTheExpectedScales)
{
    struct Case {
        QString code;
        std::array<QString, 175> answers;
        QStringList highest; // must all rank among the top of the 24 clinical scales
    };
    // Answers the Y items in their keyed direction, "2" for true and "1" for false, and no to the
    // rest.
    std::array<QString, 175> defensive = allAnswers("1");
    for (const KeyEntry& e : InventoryContent::builtIn().key) {
        if (e.scale == "Y")
            defensive[size_t(e.item - 1)] = e.keyed ? "2" : "1";
    }
    const Case cases[] = {
        {"101", endorsing({"2B", "D", "CC"}), {"2B", "D", "CC"}},
        {"102", endorsing({"6A", "6B", "T"}), {"6A", "6B", "T"}},
    };
    for (const Case& c : cases) {
        Demographics p = adult(vocab::kMale);
        p.code = c.code;
        registerExaminee(*main, p, c.answers);
        ASSERT_TRUE(session.quickScore(c.code));
        QList<std::pair<Decimal, QString>> ranked;
        for (int pos = cat::P1; pos < cat::kScaleCount; ++pos)
            ranked.append({numberOf(session.sheet.stage(Stage::BRN)[size_t(pos)]), cat::at(pos).code});
        // The order is descending and stable, so equal scores keep their catalogue order and a tie
        // at the cut goes to the earlier scale.
        std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
        QStringList top;
        // The cut is as long as the expected list: three expected scales must fill the first three
        // places, in whatever order.
        for (int i = 0; i < c.highest.size(); ++i)
            top << ranked[i].second;
        for (const QString& scale : c.highest)
            EXPECT_TRUE(top.contains(scale)) << c.code.toStdString() << ": top " << top.join(' ').toStdString();
        EXPECT_GE(ranked.first().first, n(85));
    }

    Demographics p = adult(vocab::kFemale);
    p.code = "103";
    registerExaminee(*main, p, defensive);
    ASSERT_TRUE(session.quickScore("103"));
    EXPECT_GE(numberOf(session.sheet.stage(Stage::BRN)[cat::Y]), n(85));
    EXPECT_LT(numberOf(session.sheet.stage(Stage::BRN)[cat::Z]), n(35));
}

} // namespace
