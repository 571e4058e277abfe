/*
 * Runs the scoring steps one by one on sheets built in memory and checks what they write and which
 * step they offer next. Keying turns answers into raw scores, the check forms X and the validity
 * notes, and the later steps pass a score vector along from BRA through BRx, BR12X, BRad, BRI,
 * BRdc and BRdd to BRN. Every step reads what the one before it left in the sheet, so a test fills
 * just the input stage it needs. Expected amounts are mostly read from the shipped tables, and the
 * literal numbers mark limits and rounding. A step that refuses returns no button.
 */
#include "scoring/scoring_fixtures.h"
#include "scoring/stages.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::testing;
namespace cat = velor::catalogue;

namespace {

// The person is a complete adult, so the check passes unless a test spoils a field. The unanswered
// count isn't worked out from the answers here; a test that needs one sets it.
ScoreSheet sheetWithAnswers(const QString& everyAnswer)
{
    ScoreSheet sheet;
    sheet.person = adult();
    sheet.answers.fill(everyAnswer);
    return sheet;
}

// ---------------------------------------------------------------- keying

TEST(Keying, UnansweredProtocolKeysToZeroEverywhere)
{
    // Zero has to be a real score here. An empty value would read as not keyed yet, and a later
    // step would look nothing up for it.
    ScoreSheet sheet = sheetWithAnswers("");
    EXPECT_EQ(scoring::keying(sheet, shippedData()), ScoringButton::Check);
    for (const ScoreValue& v : sheet.raw)
        EXPECT_EQ(v, n(0));
    EXPECT_EQ(sheet.rawV, n(0));
}

TEST(Keying, AddsWeightsOnlyForTheKeyedDirection)
{
    const InventoryContent& content = InventoryContent::builtIn();
    // An item keyed true on one scale and false on another adds to the first only when answered "2".
    int item = 0;
    QString trueScale, falseScale;
    for (const KeyEntry& t : content.key) {
        for (const KeyEntry& f : content.key) {
            // Scale V is passed over because its raw score is kept in rawV and not in the raw
            // vector that is read below. The loops run on after a match, so the last fitting pair
            // is used.
            if (t.item == f.item && t.keyed && !f.keyed && t.scale != "V") {
                item = t.item;
                trueScale = t.scale;
                falseScale = f.scale;
            }
        }
    }
    // Without a match item would stay 0, and item - 1 would index far outside the answers.
    ASSERT_NE(item, 0) << "the key has no item keyed both ways";
    // With the other items empty, the raw score of the true scale can only be the weight of this
    // one entry.
    ScoreSheet sheet = sheetWithAnswers("");
    sheet.answers[size_t(item - 1)] = " 2"; // a leading blank still reads as 2
    scoring::keying(sheet, shippedData());
    int weight = 0;
    for (const KeyEntry& e : content.key) {
        if (e.item == item && e.scale == trueScale)
            weight = e.weight;
    }
    EXPECT_EQ(sheet.raw[size_t(cat::positionOf(trueScale))], n(weight));
    // The same answer "2" is the wrong direction for the second scale, so it gets nothing, not
    // even a deduction.
    EXPECT_EQ(sheet.raw[size_t(cat::positionOf(falseScale))], n(0));
}

TEST(Keying, AllZEntriesGiveThirtyThreeAndKeyingTwiceResetsX)
{
    // Starting from no everywhere and turning only the Z items to yes gives that scale its full
    // raw score of 33.
    ScoreSheet sheet = sheetWithAnswers("1");
    for (const KeyEntry& e : InventoryContent::builtIn().key) {
        if (e.scale == "Z")
            sheet.answers[size_t(e.item - 1)] = "2";
    }
    scoring::keying(sheet, shippedData());
    EXPECT_EQ(sheet.raw[cat::Z], n(33));
    const ScoreVector first = sheet.raw;
    // Plants an X as the check would leave it. Keying has to start from zero: adding to the old
    // scores would double Z to 66, and a kept X would belong to an earlier check.
    sheet.raw[cat::X] = n(120); // as the check would have set it
    scoring::keying(sheet, shippedData());
    EXPECT_EQ(sheet.raw, first);
    EXPECT_EQ(sheet.raw[cat::X], n(0));
}

// ---------------------------------------------------------------- the check

TEST(Check, DemographicRefusalsComeInOrderAndStopBeforeX)
{
    // The pointer to member lets one loop spoil a different field of the person in each case.
    struct Case {
        QString Demographics::*field;
        QString value;
        const char* caption;
    };
    const Case cases[] = {
        {&Demographics::marital, "", "مشکل در ثبت وضعيت تاهل آزمودني"},
        {&Demographics::gender, "", "مشکل در ثبت جنسيت آزمودني"},
        {&Demographics::inpatient, "", "مشکل در ثبت وضعيت بستري آزمودني"},
        {&Demographics::education, "", "مشکل در ثبت تحصيلات آزمودني"},
        {&Demographics::age, "17", "مشکل در سن آزمودني"},
        {&Demographics::age, "", "مشکل در سن آزمودني"},
    };
    for (const Case& c : cases) {
        ScoreSheet sheet = sheetWithAnswers("1");
        // Only this field is wrong, so the caption shows which test of the check refused. Age has
        // two bad values, one below 18 and one empty.
        sheet.person.*c.field = c.value;
        // Keying has to come first: it sets X to 0, and only then does a 0 after the refusal show
        // that the check stopped before forming it.
        scoring::keying(sheet, shippedData());
        RecordingSink sink;
        EXPECT_FALSE(scoring::check(sheet, sink)) << c.caption;
        ASSERT_EQ(sink.messages.size(), 1);
        EXPECT_EQ(sink.messages[0].caption, QString::fromUtf8(c.caption));
        // The message carries a timer value and still waits for the user, so the timer alone
        // doesn't make it self-closing.
        EXPECT_EQ(sink.messages[0].timerMs, 2000);
        EXPECT_FALSE(sink.messages[0].isSelfClosing());
        EXPECT_EQ(sheet.raw[cat::X], n(0));
        EXPECT_TRUE(sheet.notes.isEmpty());
    }
    ScoreSheet eighteen = sheetWithAnswers("1");
    // 18 is the lowest age accepted, next to the refused 17 above.
    eighteen.person.age = "18";
    RecordingSink sink;
    EXPECT_EQ(scoring::check(eighteen, sink), ScoringButton::InitialBR);
}

TEST(Check, FormsXFromTenScalesAndTwoThirdsOfFive)
{
    ScoreSheet sheet = sheetWithAnswers("2");
    // The raw scores are set by hand instead of keyed, so that the sums can be followed: ten
    // scales of 10 make 100.
    sheet.raw.fill(n(0));
    sheet.rawV = n(0);
    for (int p : {cat::P1, cat::P2A, cat::P2B, cat::P3, cat::P4, cat::P6A, cat::P6B, cat::P7, cat::P8A, cat::P8B})
        sheet.raw[size_t(p)] = n(10);
    sheet.raw[cat::P5] = n(20);
    RecordingSink sink;
    scoring::check(sheet, sink);
    EXPECT_EQ(sheet.xSum, n(100));
    // Two thirds is taken as 0.67, not as the exact fraction: 20 times 0.67 is 13.4, where 20 * 2
    // / 3 would give 13.33. The total of 113.4 is then stored as the whole number 113.
    EXPECT_EQ(sheet.xF, n(13.4));
    EXPECT_EQ(sheet.xTotal, n(113.4));
    EXPECT_EQ(sheet.raw[cat::X], n(113));
    // 113 lies between the limits 34 and 178 and no item counts as unanswered, so the check has
    // nothing to report.
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(Check, ValidityFindingsBecomeNotesInStepOrder)
{
    struct Case {
        int unanswered;
        int v;
        int x; // raw 1 alone makes X
        QStringList notes;
    };
    const QString unanswered = " تعداد سوالات بدون جواب آزمودني بيشتر از 12 سوال مي باشد.";
    const QString vMany = "نمره مقياس روايي بيشتر از يک مي باشد به همين دليل گزارش نامعتبر مي باشد ";
    const QString vOne = "نمره مقياس روايي يک مي باشد.";
    const QString xHigh = "نمره مقياس ايکس بيشتر از 178 مي باشد";
    const QString xLow = "نمره مقياس ايکس کمتر از 34 مي باشد.";
    // The cases sit on both sides of each limit: 12 and 13 unanswered, X of 33 and 34, X of 178
    // and 179. The last one breaks three rules at once to fix the order of the notes.
    const Case cases[] = {
        {12, 0, 34, {}},      {13, 0, 34, {unanswered}}, {0, 1, 178, {vOne}},  {0, 2, 100, {vMany}},
        {0, 3, 100, {vMany}}, {0, 0, 33, {xLow}},        {0, 0, 179, {xHigh}}, {13, 1, 33, {unanswered, vOne, xLow}},
    };
    for (const Case& c : cases) {
        ScoreSheet sheet = sheetWithAnswers("2");
        sheet.unanswered = c.unanswered;
        sheet.raw.fill(n(0));
        // P1 counts once in the sum and the other scales are zero, so X comes out as exactly this
        // number.
        sheet.raw[cat::P1] = n(c.x);
        sheet.rawV = n(c.v);
        RecordingSink sink;
        // Validity findings only add notes and messages. Unlike a missing demographic field they
        // don't hold up the chain.
        EXPECT_EQ(scoring::check(sheet, sink), ScoringButton::InitialBR);
        QString expected;
        for (const QString& line : c.notes)
            expected += line + "\r\n";
        EXPECT_EQ(sheet.notes, expected) << c.unanswered << " " << c.v << " " << c.x;
        // Each note comes with one message, so the two counts must agree.
        EXPECT_EQ(sink.messages.size(), c.notes.size());
    }
}

// ---------------------------------------------------------------- initial base rates

TEST(InitialBaseRates, GenderChoosesTheTableExactly)
{
    const ScoringData& data = shippedData();
    // Only the exact male text picks the male table. An empty gender, and even the male text with
    // a trailing blank, falls to the female one.
    for (const auto& [gender, male] :
         {std::pair{QString("مرد"), true}, {QString("زن"), false}, {QString(""), false}, {QString("مرد "), false}}) {
        ScoreSheet sheet;
        sheet.person.gender = gender;
        sheet.raw.fill(n(12));
        scoring::initialBaseRates(sheet, data);
        const NormLookup::Row* row = (male ? data.male : data.female).find(12);
        ASSERT_TRUE(row);
        // Starts at Y because X doesn't come from the gender tables; it has a band table of its
        // own.
        for (int p = cat::Y; p < cat::kScaleCount; ++p)
            EXPECT_EQ(sheet.stage(Stage::BRA)[size_t(p)], (*row)[size_t(p)]) << gender.toStdString() << " " << p;
    }
}

TEST(InitialBaseRates, XRuleAndCeilings)
{
    const ScoringData& data = shippedData();
    // X below the first band, as with 33 or 0, gives 0. From 34 to 252 the bands decide, and above
    // the last one, as with 253, the result is 100.
    const QList<Band>& x = data.tables.xTable;
    const struct {
        int rawX;
        Decimal expected;
    } xCases[] = {{33, n(0)}, {34, x.first().value}, {252, x.last().value}, {253, n(100)}, {0, n(0)}};
    for (const auto& c : xCases) {
        ScoreSheet sheet;
        sheet.raw.fill(n(0));
        sheet.raw[cat::X] = n(c.rawX);
        scoring::initialBaseRates(sheet, data);
        EXPECT_EQ(sheet.stage(Stage::BRA)[cat::X], c.expected) << c.rawX;
    }

    ScoreSheet sheet;
    sheet.raw.fill(n(0));
    // These raw scores lie beyond the female table, so a fixed ceiling replaces the lookup. It
    // depends on the scale: 100 for Z and Y, 115 for A and 121 for P3.
    sheet.raw[cat::Z] = n(33);
    sheet.raw[cat::Y] = n(33);
    sheet.raw[cat::A] = n(33);
    sheet.raw[cat::P3] = n(40);
    sheet.person.gender = "زن";
    scoring::initialBaseRates(sheet, data);
    EXPECT_EQ(sheet.stage(Stage::BRA)[cat::Z], n(100));
    EXPECT_EQ(sheet.stage(Stage::BRA)[cat::Y], n(100)); // above the female limit of 32
    EXPECT_EQ(sheet.stage(Stage::BRA)[cat::A], n(115));
    EXPECT_EQ(sheet.stage(Stage::BRA)[cat::P3], n(121));
    EXPECT_EQ(sheet.stage(Stage::BRA)[cat::P1], (*data.female.find(0))[cat::P1]); // raw 0 is looked up too

    // The same raw scores are looked up as a man's. Only the gender changes, so Y moves from its
    // ceiling to a table value while Z stays at 100.
    sheet.person.gender = "مرد";
    scoring::initialBaseRates(sheet, data);
    EXPECT_EQ(sheet.stage(Stage::BRA)[cat::Y], (*data.male.find(33))[cat::Y]); // the male table goes to 33
    EXPECT_EQ(sheet.stage(Stage::BRA)[cat::Z], n(100));

    // A raw score at the top of its table takes the table's value, not the ceiling.
    const struct {
        QString gender;
        int scale;
        int raw;
    } topOfTable[] = {
        {"زن", cat::P1, 32}, {"زن", cat::Z, 32}, {"مرد", cat::P1, 33}, {"مرد", cat::P2A, 33}, {"مرد", cat::P2B, 33}};
    for (const auto& c : topOfTable) {
        // Clears the scores of the previous case, so that only the scale under test stands at the
        // top of its table.
        sheet.raw.fill(n(0));
        sheet.raw[size_t(c.scale)] = n(c.raw);
        sheet.person.gender = c.gender;
        scoring::initialBaseRates(sheet, data);
        const NormLookup::Row* row = (c.gender == "مرد" ? data.male : data.female).find(c.raw);
        // Stops before the comparison if the table has no row for this raw score, since the row is
        // dereferenced next.
        ASSERT_TRUE(row) << c.raw;
        EXPECT_EQ(sheet.stage(Stage::BRA)[size_t(c.scale)], (*row)[size_t(c.scale)])
            << c.gender.toStdString() << " scale " << c.scale << " raw " << c.raw;
    }

    // After a new selection the raw fields are empty: nothing is looked up.
    sheet.raw.fill(std::nullopt);
    // BRA still holds scores from the loop above. The empty P1 afterwards shows that the stage is
    // overwritten with an empty value and not left as it was.
    scoring::initialBaseRates(sheet, data);
    EXPECT_FALSE(sheet.stage(Stage::BRA)[cat::P1]);
}

// ---------------------------------------------------------------- disclosure

const std::initializer_list<int> kFirstStageScales = {cat::P1,  cat::P2A, cat::P2B, cat::P3,  cat::P4,  cat::P5,
                                                      cat::P6A, cat::P6B, cat::P7,  cat::P8A, cat::P8B, cat::H,
                                                      cat::N,   cat::D,   cat::B,   cat::T,   cat::R};
// The two lists share no scale, so a scale is shifted by one of the disclosure steps at most. X,
// Y, Z and A stand in neither and pass through both steps unchanged.
const std::initializer_list<int> kSecondStageScales = {cat::S, cat::C, cat::P, cat::SS, cat::CC, cat::PP};

TEST(Disclosure, AmountsByBandAndOutOfRangeMessages)
{
    const ScoringData& data = shippedData();
    const auto& d1 = data.tables.disclosure1;
    const auto& d2 = data.tables.disclosure2;
    // Gives the low end of the first band whose amount is zero, or 0 if there is none. The higher
    // of the two low ends is used below as an X that neither table shifts.
    const auto zeroBand = [](const QList<Band>& bands) {
        for (const Band& b : bands) {
            if (b.value == Decimal())
                return b.low;
        }
        return 0;
    };
    // X of 34 and 178 are the ends of the tables. 179 adds nothing and says nothing, while 33 and
    // 180 also add nothing but report the protocol as invalid.
    const struct {
        int x;
        Decimal first, second;
        int messages;
        bool note;
        const char* firstMessage;
    } cases[] = {
        {33, n(0), n(0), 2, true, " گزارش نامعتبر مي باشد چون نمره خام ايکس کمتر 34 مي باشد"},
        {34, d1.first().value, d2.first().value, 0, false, ""},
        {178, d1.last().value, d2.last().value, 0, false, ""},
        {179, n(0), n(0), 0, false, ""},
        {180, n(0), n(0), 2, true, " گزارش نامعتبر مي باشد چون نمره خام ايکس بيشتر 179 مي باشد"},
        {std::max(zeroBand(d1), zeroBand(d2)), n(0), n(0), 0, false, ""}, // inside both zero bands
    };
    for (const auto& c : cases) {
        ScoreSheet sheet = sheetWithStage(Stage::BRA, 60);
        sheet.raw[cat::X] = n(c.x);
        RecordingSink sink;
        // The order matters: the second step works on BRx, which the first one fills from BRA.
        EXPECT_EQ(scoring::disclosureFirst(sheet, data, sink), ScoringButton::BR12X);
        EXPECT_EQ(scoring::disclosureSecond(sheet, data, sink), ScoringButton::BRad);
        for (int p = 0; p < cat::kScaleCount; ++p) {
            const bool first =
                std::find(kFirstStageScales.begin(), kFirstStageScales.end(), p) != kFirstStageScales.end();
            const bool second =
                std::find(kSecondStageScales.begin(), kSecondStageScales.end(), p) != kSecondStageScales.end();
            // BRx shows the first amount alone and BR12X both. With a base of 60, a scale of the
            // first list keeps 60 plus its amount in both stages, and one of the second list
            // changes only in BR12X.
            EXPECT_EQ(sheet.stage(Stage::BRx)[size_t(p)], n(60) + (first ? c.first : Decimal())) << c.x << " " << p;
            EXPECT_EQ(sheet.stage(Stage::BR12X)[size_t(p)],
                      n(60) + (first ? c.first : Decimal()) + (second ? c.second : Decimal()))
                << c.x << " " << p;
        }
        // Both steps have run by now, yet an X out of range leaves two messages and one note in
        // all, not a set from each step.
        ASSERT_EQ(sink.messages.size(), c.messages) << c.x;
        if (c.messages) {
            EXPECT_EQ(sink.messages[0].text, QString::fromUtf8(c.firstMessage));
            EXPECT_EQ(sink.messages[1].text, "گزارش نامعتبر مي باشد");
            EXPECT_TRUE(sink.messages[1].isSelfClosing());
        }
        EXPECT_EQ(sheet.notes, c.note ? QString("گزارش نامعتبر مي باشد\r\n") : QString()) << c.x;
    }
}

TEST(Disclosure, HighXCanDriveValuesBelowZero)
{
    const ScoringData& data = shippedData();
    ScoreSheet sheet = sheetWithStage(Stage::BRA, 10);
    sheet.raw[cat::X] = n(178);
    RecordingSink sink;
    scoring::disclosureFirst(sheet, data, sink);
    // The case means something only if the last band takes off more than 10, so this is checked on
    // the shipped table before the result.
    ASSERT_LT(data.tables.disclosure1.last().value, n(-10));
    EXPECT_EQ(sheet.stage(Stage::BRx)[cat::P2B], n(10) + data.tables.disclosure1.last().value);
    // The result isn't cut off at zero. A negative base rate goes on to the next steps as it is.
    EXPECT_LT(*sheet.stage(Stage::BRx)[cat::P2B], Decimal());
    EXPECT_EQ(sheet.stage(Stage::BRx)[cat::A], n(10));
}

// ---------------------------------------------------------------- anxiety/depression, inpatient

TEST(AnxietyDepression, ReducesFiveScalesByCappedExcess)
{
    const ScoringData& data = shippedData();
    const auto& f = data.tables.adFractions;
    // m is the excess taken for P2A, P2B and P8B, and m2 the one for S and C. They have separate
    // caps, which depend on the inpatient category.
    struct Case {
        double d, a;
        int category;
        double m, m2;
    };
    // The excess counts from 75 on D. D of 80 gives 5 to both groups, and D of 75 gives 0. D of
    // 110 in category 1 is 35 above, but only 25 and 20 are taken.
    const Case cases[] = {
        {80, 74, 0, 5, 5},    {90, 80, 0, 15, 10}, {110, 75, 1, 25, 20},
        {100, 90, 2, 15, 15}, {90, 80, 3, 15, 10}, {75, 60, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ScoreSheet sheet = sheetWithStage(Stage::BR12X, 85);
        sheet.stage(Stage::BR12X)[cat::D] = n(c.d);
        sheet.stage(Stage::BR12X)[cat::A] = n(c.a);
        sheet.person.inpatient = vocab::inpatientStatuses().at(c.category);
        RecordingSink sink;
        EXPECT_EQ(scoring::anxietyDepression(sheet, data, sink), ScoringButton::BRi);
        // The last category has no fractions of its own and uses those of category 0. The cases
        // with D 90 and A 80 give the same amounts for both.
        const int group = c.category == 3 ? 0 : c.category;
        const ScoreVector& out = sheet.stage(Stage::BRad);
        for (int p : {cat::P2A, cat::P2B, cat::P8B})
            EXPECT_EQ(out[size_t(p)], n(85) - f[size_t(group)][0] * n(c.m)) << c.d << " " << c.a;
        for (int p : {cat::S, cat::C})
            EXPECT_EQ(out[size_t(p)], n(85) - f[size_t(group)][1] * n(c.m2)) << c.d << " " << c.a;
        // D decides the amount but isn't reduced itself, and P8A isn't touched although P8B is.
        EXPECT_EQ(out[cat::D], n(c.d));
        EXPECT_EQ(out[cat::P8A], n(85));
        EXPECT_TRUE(sink.messages.isEmpty());
    }
}

TEST(AnxietyDepression, InpatientStatusMattersOnlyFromSeventyFive)
{
    const ScoringData& data = shippedData();
    ScoreSheet low = sheetWithStage(Stage::BR12X, 70);
    low.stage(Stage::BR12X)[cat::D] = n(74);
    // A is far above 75, yet D at 74 decides: nothing is reduced, the missing status isn't asked
    // for, and the stage is copied on.
    low.stage(Stage::BR12X)[cat::A] = n(95);
    low.person.inpatient.clear();
    RecordingSink sink;
    EXPECT_EQ(scoring::anxietyDepression(low, data, sink), ScoringButton::BRi);
    EXPECT_EQ(low.stage(Stage::BRad), low.stage(Stage::BR12X));
    EXPECT_TRUE(sink.messages.isEmpty());

    ScoreSheet high = sheetWithStage(Stage::BR12X, 70);
    // A recognisable old value. After the refusal it must still be there, because the step returns
    // before it writes the stage.
    high.stage(Stage::BRad).fill(n(1)); // left by an earlier run
    high.stage(Stage::BR12X)[cat::D] = n(75);
    high.person.inpatient.clear();
    EXPECT_FALSE(scoring::anxietyDepression(high, data, sink));
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, "مدت بستري مشخص نشده");
    EXPECT_EQ(high.stage(Stage::BRad)[cat::P1], n(1));
    EXPECT_EQ(high.excess, n(0));
}

TEST(Inpatient, IncrementsOnlyTheSevereSyndromesOfRecentAdmissions)
{
    const ScoringData& data = shippedData();
    for (int category = 0; category < 4; ++category) {
        ScoreSheet sheet = sheetWithStage(Stage::BRad, 50);
        sheet.person.inpatient = vocab::inpatientStatuses().at(category);
        RecordingSink sink;
        EXPECT_EQ(scoring::inpatient(sheet, data, sink), ScoringButton::BRdc);
        for (int p = 0; p < cat::kScaleCount; ++p) {
            Decimal expected = n(50);
            // Only the middle two categories raise scores. Category 1 takes row 0 of the
            // increments and category 2 row 1, and the columns count from SS, so SS itself is
            // column 0.
            if ((category == 1 || category == 2) && p >= cat::SS)
                expected += data.tables.inpatientIncrements[size_t(category - 1)][size_t(p - cat::SS)];
            EXPECT_EQ(sheet.stage(Stage::BRI)[size_t(p)], expected) << category << " " << p;
        }
    }
    ScoreSheet missing = sheetWithStage(Stage::BRad, 50);
    missing.person.inpatient.clear();
    RecordingSink sink;
    EXPECT_FALSE(scoring::inpatient(missing, data, sink));
    // The stage was never filled on this sheet, so an empty entry shows that the refusal came
    // before any copying.
    EXPECT_FALSE(missing.stage(Stage::BRI)[cat::SS]);
    EXPECT_EQ(sink.messages.size(), 1);
}

// ---------------------------------------------------------------- denial/complaint, desirability/debasement

TEST(DenialComplaint, TiesAreBrokenByGender)
{
    // v4, v5 and v7 are the scores of P4, P5 and P7, and the last three numbers the scale chosen
    // for a man, a woman and any other gender text. With 85, 85 and 70 a man gets P5 and the
    // others P4. The last case has no tie, so gender plays no part.
    const struct {
        double v4, v5, v7;
        int male, female, other;
    } cases[] = {
        {85, 85, 70, cat::P5, cat::P4, cat::P4}, {85, 70, 85, cat::P7, cat::P4, cat::P4},
        {70, 85, 85, cat::P7, cat::P7, cat::P5}, {85, 85, 85, cat::P7, cat::P4, cat::P4},
        {60, 62, 61, cat::P5, cat::P5, cat::P5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scoring::denialComplaintChoice(n(c.v4), n(c.v5), n(c.v7), "مرد"), c.male);
        EXPECT_EQ(scoring::denialComplaintChoice(n(c.v4), n(c.v5), n(c.v7), "زن"), c.female);
        EXPECT_EQ(scoring::denialComplaintChoice(n(c.v4), n(c.v5), n(c.v7), "x"), c.other);
    }
    ScoreSheet sheet = sheetWithStage(Stage::BRI, 40);
    // P5 at 62 is clearly above P4 and P7 at 40, so the full step must raise P5 alone.
    sheet.stage(Stage::BRI)[cat::P5] = n(62);
    scoring::denialComplaint(sheet, shippedData());
    EXPECT_EQ(sheet.stage(Stage::BRdc)[cat::P5], n(62) + shippedData().tables.denialComplaintIncrement);
    EXPECT_EQ(sheet.stage(Stage::BRdc)[cat::P4], n(40));
}

TEST(DesirabilityDebasement, AmountIsRoundedHalfToEvenAndClamped)
{
    // The quotient is rounded to the even neighbour and held between -10 and 10. 12.5 / 5 is 2.5
    // and gives 2, 7.5 / 5 is 1.5 and also gives 2, and 70 / 5 is 14 and is cut to 10.
    const struct {
        double difference, divisor, amount;
    } cases[] = {{0, 5, 0},      {70, 5, 10}, {-62.5, 5, -10}, {12.5, 5, 2}, {7.5, 5, 2},
                 {-12.5, 5, -2}, {50, 5, 10}, {-51, 5, -10},   {14, 1, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(scoring::desirabilityDebasementAmount(n(c.difference), n(c.divisor)), n(c.amount))
            << c.difference << "/" << c.divisor;
    }
    ScoreSheet sheet = sheetWithStage(Stage::BRdc, 70);
    // Equal Y and Z make the difference 0, so the amount is 0 and the whole stage must pass on
    // unchanged.
    sheet.stage(Stage::BRdc)[cat::Y] = n(70);
    sheet.stage(Stage::BRdc)[cat::Z] = n(70);
    scoring::desirabilityDebasement(sheet, shippedData());
    EXPECT_EQ(sheet.stage(Stage::BRdd), sheet.stage(Stage::BRdc));
}

TEST(FinalBaseRates, RoundHalfToEvenAndKeepEmpties)
{
    ScoreSheet sheet;
    // Halves go to the even neighbour: 84.5 becomes 84 but 85.5 becomes 86, and -2.5 becomes -2.
    // Rounding halves up would give 85 for the first.
    sheet.stage(Stage::BRdd)[0] = n(84.5);
    sheet.stage(Stage::BRdd)[1] = n(85.5);
    sheet.stage(Stage::BRdd)[2] = n(84.49);
    sheet.stage(Stage::BRdd)[3] = n(-2.5);
    EXPECT_EQ(scoring::finalBaseRates(sheet), ScoringButton::Profile);
    EXPECT_EQ(sheet.stage(Stage::BRN)[0], n(84));
    EXPECT_EQ(sheet.stage(Stage::BRN)[1], n(86));
    EXPECT_EQ(sheet.stage(Stage::BRN)[2], n(84));
    EXPECT_EQ(sheet.stage(Stage::BRN)[3], n(-2));
    // Entry 4 was never set. Rounding keeps it empty and doesn't turn it into a zero score.
    EXPECT_FALSE(sheet.stage(Stage::BRN)[4]);
}

} // namespace
