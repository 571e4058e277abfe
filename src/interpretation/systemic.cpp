#include "interpretation/systemic.h"

#include "common/decimal.h"
#include "common/scale_catalogue.h"

namespace velor {

namespace {

namespace cat = catalogue;

class Draft {
public:
    explicit Draft(const InterpretationInput& input) : m_in(input) {}

    void line(const QString& text) { m_text += text + QStringLiteral("\r\n"); }
    void lineBreak() { m_text += QStringLiteral("\r\n"); }
    void paragraph(const QString& code)
    {
        if (!m_in.paragraph)
            return;
        // A missing paragraph leaves its line out; the draft goes on.
        if (const std::optional<QString> text = m_in.paragraph(code))
            line(*text);
    }
    Decimal br(int position) const { return leadingNumber(m_in.finalBR[size_t(position)]); }
    bool elevated(int position) const { return br(position) > Decimal::fromInt(74); }
    void elevatedParagraphs(std::initializer_list<int> positions)
    {
        for (int p : positions) {
            if (elevated(p))
                paragraph(cat::at(p).code);
        }
    }
    QString text() const { return m_text; }

private:
    const InterpretationInput& m_in;
    QString m_text;
};

Decimal w(int n)
{
    return Decimal::fromInt(n);
}

void validityStep(Draft& d, const InterpretationInput& in)
{
    d.lineBreak();
    d.line(QStringLiteral(" گام اول: بررسي شاخص هاي روايي: "));

    d.line(QStringLiteral("وارسي نمره مقياس روايي(V):  "));
    const Decimal v = leadingNumber(in.rawV);
    if (v == w(0))
        d.line(QStringLiteral(" باتوجه به نمره صفر در مقياس  V آزمون معتبر است. "));
    else if (v == w(1))
        d.line(QStringLiteral(" باتوجه به نمره يك در مقياس  V نتايج داراي روايي مشكوك هستند. "));
    else if (v > w(1))
        d.line(QStringLiteral(" باتوجه به نمره بالاتر از يك در مقياس  V نتايج آزمون نامعتبرند. "));

    d.line(QStringLiteral("وارسي نمره مقياس افشاء(X):"));
    const Decimal x = leadingNumber(in.rawX);
    if (x < w(34))
        d.line(QStringLiteral("نمره مقياس X كمتر از 34 مي باشد به همين دليل گزارش نامعتبر تلقي مي شود "));
    else if (x > w(178))
        d.line(QStringLiteral("نمره مقياس X بيشتر از 178 مي باشد به همين دليل گزارش نامعتبر تلقي مي شود "));
    else
        d.line(QStringLiteral(
            "نمره مقياس X در اين آزمودني بين نمرات 34 تا 178 قرار دارد بنابراين پروفايل معتبر مي باشد."));

    const Decimal bx = d.br(cat::X), by = d.br(cat::Y), bz = d.br(cat::Z);
    d.line(QStringLiteral("وارسي نمره مقياس مطلوبيت(Y): "));
    if (by < w(75))
        d.line(
            QStringLiteral("نمره اين مقياس برافراشتگي ندارد و پايين تر از  75  مي باشد. بنابراين فرد سعي نکرده خود را "
                           "بهتر از آنچه هست جلوه دهد. "));
    else if (by > w(75) && bz < w(75))
        d.line(QStringLiteral("نمره كمتر از 75 در مقياس Z و نمره بالاتر از 75 در مقياس Y بيانگر تلاش آزمودني براي "
                              "ارائه يك تصوير مطلوب از خود است "));

    d.line(QStringLiteral("وارسي نمره مقياس بدنمايي(Z):"));
    if (bz > w(75) && by < w(75))
        d.line(QStringLiteral(
            "نمره برافراشته در مقياس Z بيانگر اغراق آزمودني درمورد مشكلات و مسائل روانشناختي خويش است "));
    else if (bz < w(75))
        d.line(QStringLiteral("اين شاخص نشان مي دهد که تا چه اندازه فرد خود را با اصطلاحات آسيب شناسي توصيف مي کند و "
                              "چون کمتر از 75 است احتمال نيمرخ ناروا کمتر وجود دارد. "));

    const QString heading = QStringLiteral(" تعامل مقياس هاي روايي: ");
    const struct {
        bool holds;
        const char* text;
    } rules[] = {
        {bx < w(75) && by < w(75) && bz > w(75),
         "از لحاظ تعامل مقياس هاي روايي: بيان كننده مبالغه متوسط درمورد مشكلات عاطفي جاري است. "},
        {bx < w(75) && bz < w(75) && by > w(75),
         "از لحاظ تعامل مقياس هاي روايي: بيان كننده تمركز بر مراقبت از سلامت رواني است. "},
        {by < w(75) && bz > w(75) && bx > w(75),
         "از لحاظ تعامل مقياس هاي روايي: بيانگر اينست كه تاكيد بر مراقبت از نظر روانشناختي، ناسازگارانه شده است. "},
        {bz > w(85) && by < w(40), "از لحاظ تعامل مقياس هاي روايي: بيانگر اغراق در علايم و سيمپتوم هاست. "},
    };
    for (const auto& rule : rules) {
        if (rule.holds) {
            d.line(heading);
            d.line(QString::fromUtf8(rule.text));
        }
    }
}

} // namespace

QString BuildSystemicInterpretation(const InterpretationInput& in)
{
    Draft d(in);
    if (in.verdict == QStringLiteral("گزارش نامعتبر مي باشد")) {
        d.line(in.notes);
        return d.text();
    }
    d.line(QStringLiteral("اين يك تفسير سيستمي مي باشد و حتما بايد توسط يك روانشناس مجرب تائيد گردد."));
    validityStep(d, in);

    d.lineBreak();
    d.line(QStringLiteral(" گام دوم: وارسي مقياس هاي آسيب شديد شخصيت: "));
    if (in.codes.personalitySlots[5] == u"-" && in.codes.personalitySlots[6] == u"-")
        d.line(QStringLiteral("با توجه به اينكه نمرات مقياس هاي آسيب شديد شخصيت كمتر از 75 مي باشد اختلال شديد شخصيتي "
                              "خاصي وجود ندارد"));
    d.elevatedParagraphs({cat::S, cat::C, cat::P});

    d.lineBreak();
    d.line(QStringLiteral("گام سوم: وارسي مقياس هاي الگوهاي باليني شخصيت"));
    if (!in.codes.personalityElevated)
        d.line(QStringLiteral("با توجه به اينكه نمرات مقياسهاي شخصيت كمتر از 75 مي باشد اختلال شخصيت خاصي وجود ندارد"));
    d.elevatedParagraphs(
        {cat::P1, cat::P2A, cat::P2B, cat::P3, cat::P4, cat::P5, cat::P6A, cat::P6B, cat::P7, cat::P8A, cat::P8B});

    d.lineBreak();
    d.line(QStringLiteral(" گام چهارم: وارسي مقياسهاي سندرم هاي شديد باليني "));
    if (d.br(cat::SS) < w(75) && d.br(cat::CC) < w(75) && d.br(cat::PP) < w(75)) {
        d.line(QStringLiteral("فرد در هر سه مقياس نشانگان باليني شديد اختلال تفکر ") + QStringLiteral("( SS= ") +
               in.finalBR[cat::SS] + QStringLiteral(" )") + QStringLiteral("، اختلال افسردگي اساسي  ") +
               QStringLiteral("( CC= ") + in.finalBR[cat::CC] + QStringLiteral(" )") +
               QStringLiteral("و اختلال هذياني ") + QStringLiteral("( PP= ") + in.finalBR[cat::PP] +
               QStringLiteral(" )") + QStringLiteral("برافراشتگي قابل ملاحظه اي را نشان نمي دهد. "));
    }
    d.elevatedParagraphs({cat::SS, cat::CC, cat::PP});

    d.lineBreak();
    d.line(QStringLiteral(" گام پنجم: وارسي مقياسهاي سندرم هاي باليني "));
    if (in.codes.syndromeSlots[0] == u"-" && in.codes.syndromeSlots[1] == u"-")
        d.line(QStringLiteral("مقياس هاي نشانگان باليني برافراشتگي قابل ملاحظه اي را نشان نمي دهند. "));
    d.elevatedParagraphs({cat::A, cat::H, cat::N, cat::D, cat::B, cat::T, cat::R});
    return d.text();
}

} // namespace velor

#include "scoring/profile_step.h"

namespace velor {

InterpretationInput interpretationInputFor(const ProfileRecord& record, const CodeTypes& codes)
{
    InterpretationInput in;
    in.verdict = record.verdict;
    in.notes = record.notes;
    in.rawV = record.details[8];
    in.rawX = record.rawX;
    in.finalBR = record.finalBR;
    in.codes = codes;
    return in;
}

std::array<QString, 24> codeTypeInputFor(const ProfileRecord& record)
{
    std::array<QString, 24> texts;
    for (int i = 0; i < 24; ++i)
        texts[size_t(i)] = record.finalBR[size_t(i + 3)];
    return texts;
}

} // namespace velor
