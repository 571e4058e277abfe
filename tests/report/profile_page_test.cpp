/*
 * Checks the profile page from score text to painted pixels. barWidthFor turns one score into a
 * bar width, ProfilePage holds the scores, names, language and look, and renderProfilePage paints
 * that state into an image. Bars and codes are worked out on request, so the tests call drawBars
 * or computeCodes after setting scores and before reading or painting them. Positions and widths
 * are in twips, and the painter tests map them to pixels with the same pageTransform for every
 * lookup.
 */
#include "report/profile_page.h"
#include "report/profile_painter.h"
#include "support/profile_fixtures.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::report;

namespace {

TEST(ProfileBars, WidthOfEveryBand)
{
    // The widths lie on straight pieces, each with its own slope: 26.25 a point up to 60, 104 from
    // 61 to 75, 156 from 76 to 85 and 52 from 86 on, with 6537 at 121 as the cap. So 80 gives 3246
    // + 4 * 156 = 3870, and " 80abc" gives the same because the blank and the trailing letters are
    // ignored. Values between two pieces, such as 60.5, and negative ones have no width at all,
    // which is not the same as width 0.
    const struct {
        QString text;
        std::optional<double> width;
    } cases[] = {
        {"0", 0},
        {"30", 787.5},
        {"60", 1575},
        {"61", 1664},
        {"75", 3120},
        {"76", 3246},
        {"85", 4650},
        {"86", 4717},
        {"115", 6225},
        {"121", 6537},
        {"130", 6537},
        {"121.5", 6537},
        {" 80abc", 3870},
        {"60.5", std::nullopt},
        {"75.5", std::nullopt},
        {"85.5", std::nullopt},
        {"-3", std::nullopt},
        // No leading number reads as BR 0.
        {"", 0},
        {"abc", 0},
    };
    for (const auto& c : cases) {
        const std::optional<double> width = barWidthFor(c.text);
        // Compared first and with ASSERT, so that both optionals hold a value when they are read
        // below.
        ASSERT_EQ(width.has_value(), c.width.has_value()) << c.text.toStdString();
        if (width) {
            EXPECT_DOUBLE_EQ(*width, *c.width) << c.text.toStdString();
        }
    }
}

TEST(ProfileBars, ValueBetweenBandsKeepsThePreviousBar)
{
    ProfilePage page;
    page.setRecord(velor::testing::sampleProfileRecord());
    // 60.5 falls between the pieces that end at 60 and start at 61, so it yields no new width.
    page.setFinalText(4, "60.5");
    page.drawBars();
    EXPECT_EQ(page.barWidth(4), 0); // first drawing: nothing to keep
    page.setFinalText(4, "80");
    page.drawBars();
    EXPECT_EQ(page.barWidth(4), 3870);
    // A negative score has no width either, but now there is an earlier bar, and its 3870 stays.
    page.setFinalText(4, "-1");
    page.drawBars();
    EXPECT_EQ(page.barWidth(4), 3870);
    // The other rows are drawn as usual: 72 gives 1664 + 11 * 104 = 2808.
    EXPECT_EQ(page.barWidth(0), barWidthFor("72").value());
}

// A copy of what the language switch may change, so that the page can be compared with its own
// earlier state. The 27 entries are the scale names, the five are column heads and group names,
// and one size serves all the groups.
struct LanguageState {
    std::array<QString, 27> names;
    std::array<double, 27> sizes, tops, lefts;
    std::array<QString, 5> heads, groups;
    std::array<double, 5> headSizes;
    double groupSize;
};

// Reads everything through the page's accessors into values, which later calls to setLanguage
// cannot alter.
LanguageState stateOf(const ProfilePage& page)
{
    LanguageState s;
    for (int j = 0; j < 27; ++j) {
        s.names[size_t(j)] = page.scaleName(j);
        s.sizes[size_t(j)] = page.scaleNameSize(j);
        s.tops[size_t(j)] = page.scaleNameTop(j);
        s.lefts[size_t(j)] = page.scaleNameLeft(j);
    }
    for (int i = 0; i < 5; ++i) {
        s.heads[size_t(i)] = page.columnHead(i);
        s.groups[size_t(i)] = page.groupName(i);
        s.headSizes[size_t(i)] = page.columnHeadSize(i);
    }
    s.groupSize = page.groupNameSize();
    return s;
}

TEST(ProfileLanguage, EnglishAndBackRestoresThePersianPage)
{
    ProfilePage page;
    // Taken before any switch: a new page starts in Persian.
    const LanguageState persian = stateOf(page);
    EXPECT_EQ(persian.names[0], "اسكيزوئيد");
    EXPECT_EQ(persian.names[24], "افشا");
    EXPECT_EQ(persian.groups[0], "   شاخص هاي اصلاح   ");
    EXPECT_EQ(persian.heads[2], "نمره خام");
    EXPECT_EQ(persian.tops[10], 6165);
    EXPECT_EQ(persian.tops[1], 3960);
    EXPECT_EQ(persian.sizes[20], 8);
    EXPECT_EQ(persian.groupSize, 10);

    page.setLanguage(Language::English);
    const LanguageState english = stateOf(page);
    // Longer names get smaller print: 7 is the usual size, 6 is used for ALCOHOL DEPENDENCE and 5
    // for POST-TRAUMATIC STRESS. The tops of entries 0 and 26 are written as a sum to show the 75
    // twips they are raised by.
    const struct {
        int j;
        QString name;
        double size;
        double top;
    } names[] = {
        {0, "SCHIZOID", 7, 3795 - 75},       {1, "AVOIDANT", 7, 3990},
        {10, "MASOCHISTIC", 7, 6195},        {11, "SCHIZOTYPAL", 7, 6495},
        {18, "ALCOHOL DEPENDENCE", 6, 8330}, {20, "POST-TRAUMATIC STRESS", 5, 8870},
        {22, "MAJOR DEPRESSION", 6, 9475},   {26, "DESIRABILITY", 7, 3165 - 75},
    };
    for (const auto& n : names) {
        EXPECT_EQ(english.names[size_t(n.j)], n.name) << n.j;
        EXPECT_EQ(english.sizes[size_t(n.j)], n.size) << n.j;
        EXPECT_EQ(english.tops[size_t(n.j)], n.top) << n.j;
    }
    EXPECT_EQ(english.lefts[22], 9635);
    EXPECT_EQ(english.heads[0], " SCALES");
    EXPECT_EQ(english.heads[1], "");
    EXPECT_EQ(english.headSizes[1], 8); // emptied, keeps its size
    EXPECT_EQ(english.headSizes[2], 7);
    EXPECT_EQ(english.heads[3], "BR");
    EXPECT_EQ(english.groups[4], "CLINICAL PERSONALITY PATTERNS");
    EXPECT_EQ(english.groupSize, 7);

    page.setLanguage(Language::Persian);
    LanguageState back = stateOf(page);
    // The one name the Persian switch does not move back.
    EXPECT_EQ(back.tops[10], 6195);
    // The known difference, 6195 against 6165, is evened out so that the whole arrays can be
    // compared and any other leftover still shows.
    back.tops[10] = persian.tops[10];
    EXPECT_EQ(back.names, persian.names);
    EXPECT_EQ(back.sizes, persian.sizes);
    EXPECT_EQ(back.tops, persian.tops);
    EXPECT_EQ(back.lefts, persian.lefts);
    EXPECT_EQ(back.heads, persian.heads);
    EXPECT_EQ(back.headSizes, persian.headSizes);
    EXPECT_EQ(back.groups, persian.groups);
    EXPECT_EQ(back.groupSize, persian.groupSize);
}

TEST(ProfilePage, CodesFollowTheCurrentFinalScores)
{
    ProfilePage page;
    page.setRecord(velor::testing::sampleProfileRecord());
    page.computeCodes();
    // Kept as a copy, since the codes are computed again below.
    const QString before = page.codes().personalityLine;
    EXPECT_TRUE(before.startsWith("  2A 8A**")) << before.toStdString();
    page.setFinalText(3, "95"); // scale 1 now leads
    // A new score does not reach the codes by itself; they are computed again from the current
    // final scores.
    page.computeCodes();
    EXPECT_TRUE(page.codes().personalityLine.startsWith("  1 2A 8A**")) << page.codes().personalityLine.toStdString();
}

TEST(ProfilePage, WordHeaderLine)
{
    // The code goes in as "007" and must come out with its zeros. The comparison is exact, so the
    // number of blanks after each colon and around each dash is part of what is tested.
    ProfileRecord r = velor::testing::sampleProfileRecord("007");
    EXPECT_EQ(wordHeaderLine(r), "كد آزمودني:  007 -  نام و نام خانوادگي:  مريم احمدي -  جنس:  زن -  سن:  34 -  "
                                 "وضعيت تاهل:   متأهل -  تحصيلات:  ليسانس -  وضعيت بستري:  غير بستري -  "
                                 "تعداد سوالات بدون پاسخ:  2");
}

// The colour under a point of the page, in twips.
QColor at(const QImage& image, double x, double y)
{
    // The transform fits the page to the whole image, so the same twips work at any resolution;
    // the result is rounded to the nearest pixel.
    const QPointF p = pageTransform(QRectF(QPointF(0, 0), QSizeF(image.size()))).map(QPointF(x, y));
    return image.pixelColor(p.toPoint());
}

// One exact match is enough. Pixels blended at an edge do not count, so the colour must cover at
// least one pixel fully. The area has to lie inside the page.
bool hasColour(const QImage& image, const QRectF& twips, const QColor& colour)
{
    const QRect r = pageTransform(QRectF(QPointF(0, 0), QSizeF(image.size()))).mapRect(twips).toRect();
    // The bottom and right of a QRect are its last row and column, hence the comparison with <=.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Every scale name stands on its bar's centre line in both languages, and neighbouring names get
// boxes of their own, with air between them, where bars stand closer than a line of text.
TEST(ProfilePainter, ScaleNamesCentredOnTheirBarsWithoutTouching)
{
    ProfilePage page;
    for (const Language language : {Language::Persian, Language::English}) {
        page.setLanguage(language);
        for (int k = 0; k < 27; ++k) {
            const QRectF box = scaleNameBox(page, k);
            EXPECT_DOUBLE_EQ(box.center().y(), layout::barTop(k) + kBarHeight / 2) << "position " << k;
            // 150 twips are 7.5 points, and the gap of 20 below is one point.
            EXPECT_GE(box.height(), 150) << "position " << k;
            // The last name has no neighbour under it.
            if (k + 1 < 27) {
                EXPECT_GE(scaleNameBox(page, k + 1).top() - box.bottom(), 20) << "positions " << k << ", " << k + 1;
            }
        }
    }
}

TEST(ProfilePainter, ScreenAndPrintLooks)
{
    ProfilePage page;
    page.setRecord(velor::testing::sampleProfileRecord());
    page.setClinic("مركز مشاوره آرامش", "تهران");
    QImage logo(40, 40, QImage::Format_RGB32);
    // A flat magenta, so that finding this exact colour in the logo's place shows that the logo
    // was drawn.
    logo.fill(QColor(0xFF, 0x00, 0xFF));
    page.setLogo(logo, true);
    // Bars and codes have to be ready before the page is painted.
    page.drawBars();
    page.computeCodes();

    const QImage screen = renderProfilePage(page, 150);
    // Row 4, at half the bar's height; 200 twips in from the left edge is well inside the bar.
    const double barMiddle = layout::barTop(4) + kBarHeight / 2;
    EXPECT_EQ(at(screen, kBarLeft + 200, barMiddle), QColor(0x00, 0x80, 0x80));
    EXPECT_EQ(at(screen, 600, 700), QColor(0x00, 0x80, 0x80));    // title band
    EXPECT_EQ(at(screen, 600, 3000), QColor(0xC0, 0xFF, 0xC0));   // left panel
    EXPECT_EQ(at(screen, 10100, 9000), QColor(0xC0, 0xFF, 0xC0)); // right panel
    EXPECT_TRUE(hasColour(screen, {9645, 225, 975, 840}, QColor(0xFF, 0x00, 0xFF)));
    EXPECT_TRUE(hasColour(screen, {495, 240, 10920, 390}, QColor(0x00, 0x00, 0xFF))); // clinic name

    // The same page is painted again with nothing but the look changed, so each difference below
    // comes from the look.
    page.setLook(Look::Print);
    const QImage print = renderProfilePage(page, 150);
    EXPECT_EQ(at(print, kBarLeft + 200, barMiddle), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(at(print, 600, 700), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(at(print, 600, 3000), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(at(print, 3360, 2480), QColor(0xC0, 0xC0, 0xC0)); // axis caption "0"
    // Print drops the logo, and the blue of the clinic name is gone from its place.
    EXPECT_FALSE(hasColour(print, {9645, 225, 975, 840}, QColor(0xFF, 0x00, 0xFF)));
    EXPECT_FALSE(hasColour(print, {495, 240, 10920, 390}, QColor(0x00, 0x00, 0xFF)));
    // The verdict stays in the bottom bar, in dark text on the light bar.
    EXPECT_TRUE(hasColour(print, {7400, 10050, 4000, 450}, QColor(0x00, 0x00, 0x00)));

    // For looking at the page while working on it.
    if (const QString dir = qEnvironmentVariable("VELOR_SHOT_DIR"); !dir.isEmpty()) {
        screen.save(QDir(dir).filePath("page-screen-fa.png"));
        print.save(QDir(dir).filePath("page-print-fa.png"));
        // Changes the page after all checks are done, so the extra picture cannot influence them.
        page.setLook(Look::Screen);
        page.setLanguage(Language::English);
        renderProfilePage(page, 150).save(QDir(dir).filePath("page-screen-en.png"));
    }
}

} // namespace
