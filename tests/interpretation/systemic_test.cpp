/*
 * Builds score profiles and compares the generated Persian report with expected sentences. A
 * helper supplies a complete valid profile with a few scores overridden, the report is generated
 * from it, and the text is usually split into lines so that whole lines, neighbours and repeats
 * can be checked. The sentences must match character for character, including leading, trailing
 * and doubled spaces.
 */
#include "interpretation/systemic.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace velor;

namespace {

// The place in this list is the index into `finalBR`, so the order must match the profile order.
// The first three entries are X, Y and Z; the other 24 follow from index 3.
const QStringList kCodes = {"X", "Y", "Z", "1", "2A", "2B", "3", "4", "5", "6A", "6B", "7",  "8A", "8B",
                            "S", "C", "P", "A", "H",  "N",  "D", "B", "T", "R",  "SS", "CC", "PP"};

// A valid protocol at BR 60 everywhere unless overridden; paragraphs read "<code> paragraph".
InterpretationInput input(const QMap<QString, QString>& br = {}, const QString& v = "0", const QString& x = "100")
{
    InterpretationInput in;
    in.verdict = "گزارش معتبر مي باشد";
    in.rawV = v;
    in.rawX = x;
    // Scales not named in `br` get 60, which is below the elevation limit of 75, so only the
    // overridden scales can bring paragraphs.
    for (int p = 0; p < 27; ++p)
        in.finalBR[size_t(p)] = br.value(kCodes[p], "60");
    std::array<QString, 24> texts;
    // The code types take the 24 scores without X, Y and Z: "1" moves from index 3 to 0, PP from
    // 26 to 23. This has to run after `finalBR` is filled, or the overrides would not reach the
    // code types.
    for (int i = 0; i < 24; ++i)
        texts[size_t(i)] = in.finalBR[size_t(i + 3)];
    in.codes = computeCodeTypes(texts);
    in.paragraph = [](const QString& code) -> std::optional<QString> { return code + " paragraph"; };
    return in;
}

QStringList lines(const QString& text)
{
    return text.split("\r\n");
}

TEST(SystemicInterpretation, InvalidProtocolGivesOnlyItsNotes)
{
    InterpretationInput in = input();
    in.verdict = "گزارش نامعتبر مي باشد";
    in.notes = "گزارش نامعتبر مي باشد\r\n";
    // Although all 27 scores are present, none of the steps may appear: the output is the notes,
    // which already end in a line break, plus one more line break.
    EXPECT_EQ(BuildSystemicInterpretation(in), "گزارش نامعتبر مي باشد\r\n\r\n");
}

TEST(SystemicInterpretation, FiveStepsWithSummariesForAQuietProfile)
{
    const QString text = BuildSystemicInterpretation(input());
    const QStringList l = lines(text);
    EXPECT_EQ(l[0], "اين يك تفسير سيستمي مي باشد و حتما بايد توسط يك روانشناس مجرب تائيد گردد.");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], " گام اول: بررسي شاخص هاي روايي: ");
    EXPECT_TRUE(l.contains(" گام دوم: وارسي مقياس هاي آسيب شديد شخصيت: "));
    EXPECT_TRUE(l.contains("گام سوم: وارسي مقياس هاي الگوهاي باليني شخصيت"));
    EXPECT_TRUE(l.contains("با توجه به اينكه نمرات مقياسهاي شخصيت كمتر از 75 مي باشد اختلال شخصيت خاصي وجود ندارد"));
    EXPECT_TRUE(l.contains("فرد در هر سه مقياس نشانگان باليني شديد اختلال تفکر ( SS= 60 )، اختلال افسردگي اساسي  ( CC= "
                           "60 )و اختلال هذياني ( PP= 60 )برافراشتگي قابل ملاحظه اي را نشان نمي دهد. "));
    EXPECT_TRUE(l.contains("مقياس هاي نشانگان باليني برافراشتگي قابل ملاحظه اي را نشان نمي دهند. "));
    // With every score at 60 no paragraph may be fetched into the text, and the summary sentences
    // take their place.
    EXPECT_FALSE(text.contains("paragraph"));
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(l.count(" تعامل مقياس هاي روايي: "), 0);
}

TEST(SystemicInterpretation, ValiditySentences)
{
    // `x` is the raw X score and separate from the BR value of scale X in `br`. The raw limits are
    // inclusive: 34 and 178 are valid, 33 and 179 are not.
    const struct {
        QString v, x;
        QMap<QString, QString> br;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"1", "100", {}, {" باتوجه به نمره يك در مقياس  V نتايج داراي روايي مشكوك هستند. "}, {}},
        {"0", "33", {}, {"نمره مقياس X كمتر از 34 مي باشد به همين دليل گزارش نامعتبر تلقي مي شود "}, {}},
        {"0",
         "34",
         {},
         {"نمره مقياس X در اين آزمودني بين نمرات 34 تا 178 قرار دارد بنابراين پروفايل معتبر مي باشد."},
         {}},
        {"0",
         "178",
         {},
         {"نمره مقياس X در اين آزمودني بين نمرات 34 تا 178 قرار دارد بنابراين پروفايل معتبر مي باشد."},
         {}},
        {"0", "179", {}, {"نمره مقياس X بيشتر از 178 مي باشد به همين دليل گزارش نامعتبر تلقي مي شود "}, {}},
        // Y exactly 75: no sentence under its heading; Z below 75 has its own.
        {"0",
         "100",
         {{"Y", "75"}, {"Z", "60"}},
         {"وارسي نمره مقياس مطلوبيت(Y): ", "اين شاخص نشان مي دهد که تا چه اندازه فرد خود را با اصطلاحات آسيب شناسي "
                                           "توصيف مي کند و چون کمتر از 75 است احتمال نيمرخ ناروا کمتر وجود دارد. "},
         {"نمره اين مقياس برافراشتگي ندارد و پايين تر از  75  مي باشد. بنابراين فرد سعي نکرده خود را بهتر از آنچه هست "
          "جلوه دهد. "}},
    };
    for (const auto& c : cases) {
        const QStringList l = lines(BuildSystemicInterpretation(input(c.br, c.v, c.x)));
        for (const QString& s : c.present)
            EXPECT_TRUE(l.contains(s)) << c.v.toStdString() << "/" << c.x.toStdString() << ": " << s.toStdString();
        for (const QString& s : c.absent)
            EXPECT_FALSE(l.contains(s)) << s.toStdString();
    }
    const QString yHeading = "وارسي نمره مقياس مطلوبيت(Y): ";
    const QStringList y75 = lines(BuildSystemicInterpretation(input({{"Y", "75"}, {"Z", "60"}})));
    EXPECT_EQ(y75[y75.indexOf(yHeading) + 1], "وارسي نمره مقياس بدنمايي(Z):");
}

TEST(SystemicInterpretation, InteractionRulesCanStack)
{
    const QString heading = " تعامل مقياس هاي روايي: ";
    const QString c =
        "از لحاظ تعامل مقياس هاي روايي: بيانگر اينست كه تاكيد بر مراقبت از نظر روانشناختي، ناسازگارانه شده است. ";
    const QString d = "از لحاظ تعامل مقياس هاي روايي: بيانگر اغراق در علايم و سيمپتوم هاست. ";
    // X at 80 and Z at 90 stay fixed while Y varies. The first sentence appears in all three
    // cases; Y at 35 adds the exaggeration sentence under a heading of its own, hence two
    // headings. At 40 the second rule no longer applies.
    const struct {
        QString y;
        int headings;
        bool exaggeration;
    } cases[] = {
        {"60", 1, false}, {"35", 2, true}, {"40", 1, false}, // debasement needs Y below 40
    };
    for (const auto& k : cases) {
        const QStringList l = lines(BuildSystemicInterpretation(input({{"X", "80"}, {"Y", k.y}, {"Z", "90"}})));
        EXPECT_EQ(l.count(heading), k.headings) << "Y=" << k.y.toStdString();
        EXPECT_TRUE(l.contains(c)) << "Y=" << k.y.toStdString();
        EXPECT_EQ(l.contains(d), k.exaggeration) << "Y=" << k.y.toStdString();
    }
}

TEST(SystemicInterpretation, ElevatedScalesBringTheirParagraphsInProfileOrder)
{
    // One elevated scale brings its paragraph and silences its step's "nothing marked" sentence.
    const QString noSevereDisorder = "با توجه به اينكه نمرات مقياس هاي آسيب شديد شخصيت كمتر از 75 مي باشد اختلال شديد "
                                     "شخصيتي خاصي وجود ندارد";
    const QString noDisorder = "با توجه به اينكه نمرات مقياسهاي شخصيت كمتر از 75 مي باشد اختلال شخصيت خاصي وجود ندارد";
    // Only the beginning of the sentence, because the rest contains the three scores. For this
    // reason the check below searches the whole text and not complete lines.
    const QString noSevereSyndrome = "فرد در هر سه مقياس";
    // A score of exactly 75 already counts as elevated here. SS and PP are tried separately to
    // show that one of the severe syndrome scales is enough to remove the sentence about all
    // three.
    const struct {
        QString scale, br, silenced;
    } elevatedOnes[] = {
        {"S", "75", noSevereDisorder},
        {"2A", "80", noDisorder}, // 75..84 is elevated, though below the top band
        {"SS", "75", noSevereSyndrome},
        {"PP", "75", noSevereSyndrome},
    };
    for (const auto& e : elevatedOnes) {
        const QString text = BuildSystemicInterpretation(input({{e.scale, e.br}}));
        EXPECT_TRUE(lines(text).contains(e.scale + " paragraph")) << e.scale.toStdString();
        EXPECT_FALSE(text.contains(e.silenced)) << e.scale.toStdString();
    }

    // The listing order has no effect, since QMap sorts by key and the helper looks scores up by
    // code. 2B stays at the default 60 and so must bring no paragraph.
    const QString many = BuildSystemicInterpretation(input({{"8B", "90"}, {"2A", "80"}, {"D", "76"}, {"A", "95"}}));
    EXPECT_LT(many.indexOf("2A paragraph"), many.indexOf("8B paragraph"));
    EXPECT_LT(many.indexOf("A paragraph"), many.indexOf("D paragraph"));
    EXPECT_FALSE(many.contains("2B paragraph"));

    // A paragraph missing from the library leaves its line out.
    InterpretationInput in = input({{"2A", "80"}});
    // An empty optional means that the library has no text for the code. The Latin word
    // "paragraph" comes only from the helper's texts, so its absence shows that nothing was
    // printed in their place.
    in.paragraph = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    EXPECT_FALSE(BuildSystemicInterpretation(in).contains("paragraph"));
}

} // namespace
