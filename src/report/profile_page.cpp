/*
 * Holds the state behind the profile page and turns scores into bar widths, captions and positions
 * in twips. Setting a record or a final text only stores it; drawBars and computeCodes derive the
 * bars and code lines from it, so they must run again after a change. Switching the language
 * rewrites captions, type sizes and name positions but leaves scores and bars alone. Bars and
 * scores are indexed by scale position, names by name index, and the catalogue converts between
 * the two.
 */
#include "report/profile_page.h"

#include "common/bidi.h"
#include "common/decimal.h"
#include "common/scale_catalogue.h"
#include "interpretation/systemic.h"

namespace velor::report {

namespace {

namespace cat = catalogue;

// Bar tops by scale position, in twips.
constexpr std::array<double, 27> kBarTops = {2850, 3165, 3420, 3795, 4035, 4275, 4515, 4755, 5040,
                                             5235, 5475, 5715, 5955, 6195, 6555, 6840, 7080, 7350,
                                             7620, 7875, 8115, 8355, 8640, 8865, 9255, 9495, 9765};

struct ScaleNames {
    const char* persian;
    const char* english;
};

// The scale names by name index j: scales 1..PP, then X, Z, Y.
const ScaleNames kScaleNames[27] = {
    {"اسكيزوئيد", "SCHIZOID"},
    {"دوري گزين", "AVOIDANT"},
    {"افسرده", "DEPRESSIVE"},
    {"وابسته", "DEPENDENT"},
    {"نمايشي", "HISTRIONIC"},
    {"خود شيفته", "NARCISSISTIC"},
    {"ضداجتماعي", "ANTISOCIAL"},
    {"ديگر آزار", "SADISTIC"},
    {"وسواسي", "COMPULSIVE"},
    {"منفي گرا", "NEGATIVISTIC"},
    {"خودآزار", "MASOCHISTIC"},
    {"اسکيزوتايپال", "SCHIZOTYPAL"},
    {"مرزي", "BORDERLINE"},
    {"پارانوئيد", "PARANOID"},
    {"اختلال اضطراب", "ANXIETY"},
    {"شبه جسمي", "SOMATOFORM"},
    {"مانيک", "BIPOLAR: MANIC"},
    {"افسرده خويي", "DYSTHYMIA"},
    {"وابستگي به الکل", "ALCOHOL DEPENDENCE"},
    {"وابستگي به مواد", "DRUG DEPENDENCE"},
    {"استرس پس ازضربه", "POST-TRAUMATIC STRESS"},
    {"اختلال تفکر", "THOUGHT DISORDER"},
    {"افسردگي اساسي", "MAJOR DEPRESSION"},
    {"اختلال هذياني", "DELUSIONAL DISORDER"},
    {"افشا", "DISCLOSURE"},
    {"بد نمايي", "DEBASEMENT"},
    {"مطلوبيت", "DESIRABILITY"},
};

// Indexed in step with kGroupRows in the painter: reordering one without the other would put a
// name beside the wrong rows. The outer spaces are trimmed before drawing.
const ScaleNames kGroupNames[5] = {
    {"   شاخص هاي اصلاح   ", "MODIFYING INDICES"},
    {" آسيبهاي  شديد شخصيتي   ", "SEVERE PERSONALITY PATHOLOGY"},
    {" سندرمهاي  باليني   ", "CLINICAL SYNDROMES"},
    {" سندرمهاي شديد باليني ", "SEVERE CLINICAL SYNDROMES"},
    {"الگوهاي  باليني  شخصيت  ", "CLINICAL PERSONALITY PATTERNS"},
};

const ScaleNames kColumnHeads[5] = {
    {"مقياسها", " SCALES"}, {"نشانه", ""}, {"نمره خام", "RAW"}, {"BR", "BR"}, {"نشانگان", "CATEGORY"},
};

// Tops of the names the language switch moves: name index, Persian top, English top.
struct MovedName {
    int j;
    double persian;
    double english;
};
// These tops are absolute, so a change to kBarTops does not reach them and needs a matching change
// here. Names not listed keep the constructor's top, except name 10, which has its own constants.
constexpr MovedName kMovedNames[] = {
    {1, 3960, 3990},  {2, 4200, 4200},  {3, 4440, 4440},  {5, 4965, 4965},  {8, 5640, 5640},  {11, 6435, 6495},
    {12, 6720, 6760}, {13, 7005, 7005}, {14, 7305, 7305}, {15, 7545, 7585}, {18, 8310, 8330}, {19, 8550, 8600},
    {20, 8790, 8870}, {21, 9150, 9180}, {22, 9435, 9475}, {23, 9735, 9775},
};
// The English names that need a smaller type to fit their column.
constexpr double kEnglishNameSize = 7;
double englishNameSize(int j)
{
    if (j == 20)
        return 5;
    if (j == 18 || j == 19 || j == 21 || j == 22 || j == 23)
        return 6;
    return kEnglishNameSize;
}
constexpr double kNameLeft = 9675;
constexpr double kEnglishLeftOf22 = 9635;
constexpr int kNameMovedOnlyInEnglish = 10;
constexpr double kEnglishTopOf10 = 6195;

} // namespace

// Each band has its own straight line: 75 gives 1560 + 15 * 104 = 3120, and 85 gives 3090 + 10 *
// 156 = 4650. Band limits are compared as decimals; only the width is computed in double. Text
// without a number falls in the first band as 0 and so empties the bar, whereas nullopt leaves it
// standing.
std::optional<double> barWidthFor(const QString& finalText)
{
    const Decimal b = leadingNumber(finalText);
    const auto w = [](int n) { return Decimal::fromInt(n); };
    const double v = b.toDouble();
    if (b >= w(0) && b <= w(60))
        return v * 26.25;
    if (b >= w(61) && b <= w(75))
        return 1560 + (v - 60) * 104;
    if (b >= w(76) && b <= w(85))
        return 3090 + (v - 75) * 156;
    if (b >= w(86) && b <= w(121))
        return 4665 + (v - 85) * 52;
    // The last band ends at 4665 + 36 * 52 = 6537, so higher values continue at that width without
    // a jump.
    if (b > w(121))
        return 6537;
    return std::nullopt;
}

QString wordHeaderLine(const ProfileRecord& r)
{
    const QString sep = QStringLiteral(" -  ");
    // The line is one paragraph: a typed value with direction controls is isolated, so an override
    // in it cannot turn the fields after it around.
    const auto typed = [&r](int i) { return bidiIsolatedLines(r.details[size_t(i)]); };
    return QStringLiteral("كد آزمودني:  ") + typed(0) + sep + QStringLiteral("نام و نام خانوادگي:  ") + typed(1) + sep +
           QStringLiteral("جنس:  ") + typed(4) + sep + QStringLiteral("سن:  ") + typed(2) + sep +
           QStringLiteral("وضعيت تاهل:   ") + typed(3) + sep + QStringLiteral("تحصيلات:  ") + typed(5) + sep +
           QStringLiteral("وضعيت بستري:  ") + typed(7) + sep + QStringLiteral("تعداد سوالات بدون پاسخ:  ") +
           QString::number(r.unanswered);
}

ProfilePage::ProfilePage()
{
    for (int j = 0; j < 27; ++j) {
        // Names stand a little above their bar, so the text centres on it.
        m_scaleTop[size_t(j)] = kBarTops[size_t(cat::positionOfProfileNameIndex(j))] - 75;
        m_scaleLeft[size_t(j)] = kNameLeft;
    }
    m_scaleTop[size_t(kNameMovedOnlyInEnglish)] = 6165;
    m_headSize.fill(8);
    // Comes after the loop because it replaces the tops of the moved names, which the loop would
    // otherwise overwrite. It also fills the captions and the name sizes.
    setLanguage(Language::Persian);
}

void ProfilePage::setRecord(const ProfileRecord& record)
{
    m_record = record;
}

void ProfilePage::setClinic(const QString& name, const QString& address)
{
    m_clinicName = name;
    m_clinicAddress = address;
}

void ProfilePage::setLogo(const QImage& logo, bool visible)
{
    m_logo = logo;
    m_logoVisible = visible;
}

// A value between bands, such as 60.5, leaves the width of the previous drawing, so a caller that
// wants no trace of an older record must call clearBars first.
void ProfilePage::drawBars()
{
    for (int k = 0; k < 27; ++k) {
        if (const std::optional<double> width = barWidthFor(m_record.finalBR[size_t(k)]))
            m_bars[size_t(k)] = *width;
    }
}

// Worked out afresh at each call with nothing remembered: where drawBars would keep an older
// width, this gives 0 and the painter draws no outline.
double ProfilePage::earlierBarWidth(int position) const
{
    return m_earlier ? barWidthFor(m_earlier->finalRates[size_t(position)]).value_or(0) : 0;
}

void ProfilePage::computeCodes()
{
    m_codes = computeCodeTypes(codeTypeInputFor(m_record));
}

void ProfilePage::setLanguage(Language language)
{
    m_language = language;
    const bool persian = language == Language::Persian;
    for (int j = 0; j < 27; ++j) {
        m_scaleCaption[size_t(j)] = QString::fromUtf8(persian ? kScaleNames[j].persian : kScaleNames[j].english);
        m_scaleSize[size_t(j)] = persian ? 8 : englishNameSize(j);
    }
    for (const MovedName& moved : kMovedNames)
        m_scaleTop[size_t(moved.j)] = persian ? moved.persian : moved.english;
    // The English switch moves this name and the Persian one leaves it where it is.
    if (!persian)
        m_scaleTop[size_t(kNameMovedOnlyInEnglish)] = kEnglishTopOf10;
    m_scaleLeft[22] = persian ? kNameLeft : kEnglishLeftOf22;

    for (int i : {0, 1, 2, 4}) {
        m_headCaption[size_t(i)] = QString::fromUtf8(persian ? kColumnHeads[i].persian : kColumnHeads[i].english);
        // The emptied code head keeps its size.
        if (persian || i != 1)
            m_headSize[size_t(i)] = persian ? 8 : 7;
    }
    m_headCaption[3] = QStringLiteral("BR");
    for (int i = 0; i < 5; ++i)
        m_groupCaption[size_t(i)] = QString::fromUtf8(persian ? kGroupNames[i].persian : kGroupNames[i].english);
    m_groupSize = persian ? 10 : 7;
}

namespace layout {

QRectF bottomBar()
{
    return {490, 10050, 10915, 450};
}

// A step of 1110 with a width of 1050 leaves gaps of 60. Index 5 runs from 6130 to 7180, short of
// the verdict text, whose box the painter starts at 7400.
QRectF command(int index)
{
    return {580.0 + index * 1110.0, 10105, 1050, 340};
}

QRectF interpretationPanel()
{
    return {1095, 2460, 8685, 7200};
}

double barTop(int position)
{
    return kBarTops[size_t(position)];
}

} // namespace layout

} // namespace velor::report
