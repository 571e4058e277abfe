/*
 * Computes base rates from stored answers through a fixed chain. Keying sums the raw scores, the
 * check forms X from them, and then each step reads one stage vector and writes the next, from BRA
 * to BRN. Several steps also go back to raw X, the gender or the inpatient status. A step returns
 * the button it enables, or nothing when it refuses. Validity problems do not stop the chain as
 * such; they collect as notes in the sheet, from which the verdict is later drawn.
 */
#include "scoring/stages.h"

#include "storage/examinee.h"

#include <algorithm>
#include <cstring>

namespace velor::scoring {

namespace cat = catalogue;

namespace {

Decimal whole(int n)
{
    return Decimal::fromInt(n);
}

// The leading-number reading of a stored answer, fast for the usual one-digit texts.
int answerNumber(const QString& text)
{
    // The result indexes the three rows of the key, so it must stay within 0 to 2. Anything that
    // reads as neither 1 nor 2, such as "3", takes the zero row and counts for no scale.
    if (text.size() == 1) {
        const char16_t c = text[0].unicode();
        return c == u'2' ? 2 : c == u'1' ? 1 : 0;
    }
    const Decimal v = leadingNumber(text);
    return v == whole(2) ? 2 : v == whole(1) ? 1 : 0;
}

const Band* bandOf(const QList<Band>& bands, Decimal x)
{
    // Both limits belong to the band, and the first match wins if bands overlap. The limits are
    // whole numbers, and so is raw X as keying() and check() leave it, so it cannot fall between
    // 60 and 61. The pointer refers into the list passed in.
    for (const Band& b : bands) {
        if (x >= whole(b.low) && x <= whole(b.high))
            return &b;
    }
    return nullptr;
}

// Copies the input vector and adds amount to the listed scales, read as numbers.
void adjust(const ScoreVector& in, ScoreVector& out, std::initializer_list<int> positions, Decimal amount)
{
    // The copy carries the unlisted scales over unchanged. A listed scale that was empty becomes a
    // number even when the amount is 0.
    out = in;
    for (int p : positions)
        out[size_t(p)] = numberOf(in[size_t(p)]) + amount;
}

void addNote(ScoreSheet& sheet, const QString& line)
{
    sheet.notes += line + kCrLf;
}

const QString& inpatientMissing()
{
    static const QString text = QStringLiteral("مدت بستري مشخص نشده");
    return text;
}

} // namespace

Enables keying(ScoreSheet& sheet, const ScoringData& data)
{
    // Every scale in its own lane; the row is chosen by the answer, so nothing branches on it.
    int answer[175];
    // Texts are read before the summing loop, which then only picks rows and adds.
    for (int i = 0; i < 175; ++i)
        answer[i] = answerNumber(sheet.answers[size_t(i)]);
    // Four scales to a register, all 28 sums held in registers for the whole sheet.
    using Lanes = std::int32_t __attribute__((vector_size(16)));
    // With 27 scales and V a row is 28 numbers or 112 bytes, which makes 7 groups. One more scale
    // would give 116 bytes, and the assertion below would stop the build until the row is padded.
    constexpr int kGroups = int(sizeof(ScoringData::KeyRow) / sizeof(Lanes));
    static_assert(sizeof(ScoringData::KeyRow) % sizeof(Lanes) == 0);
    Lanes sum[kGroups] = {};
    const std::array<ScoringData::KeyRow, 3>* rows = data.key.data();
    // A key with fewer items, even an empty one, is summed as far as it goes; a longer one would
    // run past the answer array.
    const size_t items = std::min(data.key.size(), size_t(175));
    for (size_t i = 0; i < items; ++i) {
        const char* row = reinterpret_cast<const char*>(rows[i][size_t(answer[i])].data());
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g) {
            Lanes v;
            // Copied rather than cast, since a key row is only sure to be aligned for 32-bit
            // numbers, not for a 16-byte vector.
            std::memcpy(&v, row + g * sizeof(Lanes), sizeof(Lanes));
            sum[g] += v;
        }
    }
    ScoringData::KeyRow raw;
    std::memcpy(raw.data(), sum, sizeof raw);
    for (int p = 0; p < cat::kScaleCount; ++p)
        sheet.raw[size_t(p)] = whole(raw[size_t(p)]);
    // X is a composite that check() forms later. Until then it stands at 0, which the later steps
    // read as a score below 34.
    sheet.raw[cat::X] = whole(0);
    sheet.rawV = whole(raw[ScoringData::kValiditySlot]);
    return ScoringButton::Check;
}

Enables check(ScoreSheet& sheet, MessageSink& sink)
{
    // The refusals come before X is formed. When the commands run on regardless, X therefore still
    // has the 0 from keying(), and no validity note is added here.
    const Demographics& p = sheet.person;
    const auto refuse = [&](const char* caption, const char* text) {
        sink.show(Message::timed(QString::fromUtf8(caption), QString::fromUtf8(text)));
        return Enables();
    };
    if (p.marital.isEmpty())
        return refuse("مشکل در ثبت وضعيت تاهل آزمودني", "وضعيت تاهل آزمودني مشخص نشده ");
    if (p.gender.isEmpty())
        return refuse("مشکل در ثبت جنسيت آزمودني", "جنسيت آزمودني مشخص نشده ");
    if (p.inpatient.isEmpty())
        return refuse("مشکل در ثبت وضعيت بستري آزمودني", "وضعيت بستري آزمودني مشخص نشده ");
    if (p.education.isEmpty())
        return refuse("مشکل در ثبت تحصيلات آزمودني", "تحصيلات آزمودني مشخص نشده ");
    // An age that is not a number cannot be checked against 18, so it stops the check as well.
    if (!Decimal::hasLeadingNumber(p.age))
        return refuse("مشکل در سن آزمودني", "سن آزمودني مشخص نشده ");
    // An age of exactly 18 passes.
    if (leadingNumber(p.age) < whole(18))
        return refuse("مشکل در سن آزمودني", "سن آزمودني کمتر از 18 سال مي باشد و اين پرسشنامه براي افراد بالاي 18 سال "
                                            "ساخته شده است ");

    const QString validityCaption = QStringLiteral("مقياس روايي");
    // Twelve gaps are still accepted, 13 are not. Despite its wording the message does not end the
    // check: X is still formed, and the note makes the verdict invalid.
    if (sheet.unanswered > 12) {
        sink.show(Message::timed(QStringLiteral("مشکل در تعداد سوالات بدون جواب آزمودني"),
                                 QStringLiteral("تعداد سوالات بدون جواب آزمودني بيشتر از 12 سوال مي باشد و بايد نمره "
                                                "گذاري متوقف شود ")));
        addNote(sheet, QStringLiteral(" تعداد سوالات بدون جواب آزمودني بيشتر از 12 سوال مي باشد."));
    }
    // A missing V reads as 0 and adds no note.
    const Decimal v = numberOf(sheet.rawV);
    if (v > whole(1)) {
        const QString text = QStringLiteral("نمره مقياس روايي بيشتر از يک مي باشد به همين دليل گزارش نامعتبر مي باشد ");
        sink.show(Message::timed(validityCaption, text));
        addNote(sheet, text);
    } else if (v == whole(1)) {
        sink.show(Message::timed(validityCaption, QStringLiteral("نمره مقياس روايي يک مي باشد به نمره گذاري ادامه "
                                                                 "دهيد اما روايي مورد سوال خواهد بود ")));
        // verdictOf() looks for this exact text. As the only note it gives the milder verdict;
        // together with another note the report is invalid.
        addNote(sheet, QStringLiteral("نمره مقياس روايي يک مي باشد."));
    }

    Decimal sum;
    for (int pos : {cat::P1, cat::P2A, cat::P2B, cat::P3, cat::P4, cat::P6A, cat::P6B, cat::P7, cat::P8A, cat::P8B})
        sum += numberOf(sheet.raw[size_t(pos)]);
    // P5 is left out of the plain sum because it enters X with a weight of its own.
    const Decimal f = Decimal::fromUnits(670'000) * numberOf(sheet.raw[cat::P5]);
    sheet.xSum = sum;
    sheet.xF = f;
    sheet.xTotal = sum + f;
    // Only the stored raw score is rounded; the intermediate values keep their fractions. Halves
    // go to the even neighbour, which matters at the limits below: 178.5 becomes 178 and 33.5
    // becomes 34, and neither raises a note.
    const Decimal x = (sum + f).roundHalfEven();
    sheet.raw[cat::X] = x;

    if (x > whole(178)) {
        sink.show(Message::timed(validityCaption, QStringLiteral("نمره مقياس ايکس بيشتر از 178 مي باشد به همين دليل "
                                                                 "گزارش نامعتبر تلقي مي شود ")));
        addNote(sheet, QStringLiteral("نمره مقياس ايکس بيشتر از 178 مي باشد"));
    } else if (x < whole(34)) {
        sink.show(Message::timed(validityCaption, QStringLiteral("نمره مقياس ايکس کمتر از 34 مي باشد به همين دليل "
                                                                 "گزارش نامعتبر تلقي مي شود ")));
        addNote(sheet, QStringLiteral("نمره مقياس ايکس کمتر از 34 مي باشد."));
    }
    return ScoringButton::InitialBR;
}

Enables initialBaseRates(ScoreSheet& sheet, const ScoringData& data)
{
    // Any gender text other than kMale takes the female norms.
    const bool male = sheet.person.gender == vocab::kMale;
    const NormLookup& norms = male ? data.male : data.female;
    ScoreVector& out = sheet.stage(Stage::BRA);
    // Clears results of an earlier run, so that an X without a band shows as empty instead of
    // keeping an old value.
    out.fill(std::nullopt);

    // The band table is asked before the test against 252, so a band reaching higher would win. An
    // X from 34 to 252 that no band covers stays empty.
    const Decimal x = numberOf(sheet.raw[cat::X]);
    if (x < whole(34))
        out[cat::X] = whole(0);
    else if (const Band* band = bandOf(data.tables.xTable, x))
        out[cat::X] = band->value;
    else if (x > whole(252))
        out[cat::X] = whole(100);

    for (int p = cat::Y; p < cat::kScaleCount; ++p) {
        const ScoreValue& raw = sheet.raw[size_t(p)];
        const NormLookup::Row* row = nullptr;
        // Whole scores from 0 up are found by index. Others are sought by their text, which finds
        // a row only if its code is written the same way.
        if (raw && raw->isWhole() && *raw >= Decimal())
            row = norms.find(raw->wholePart());
        else if (raw)
            row = norms.find(raw->toString());
        // A missing row and an empty cell both end as an empty base rate.
        out[size_t(p)] = row ? (*row)[size_t(p)] : std::nullopt;

        // Above the limit the ceiling replaces whatever the norms gave, even an empty result. A
        // raw score of 33 on P1 takes the ceiling for a woman, while a man's is still read from
        // the table.
        const bool higherMaleLimit = male && (p == cat::Y || p == cat::P1 || p == cat::P2A || p == cat::P2B);
        const int limit = higherMaleLimit ? 33 : 32;
        // Chosen by position in the catalogue, so moving a scale there can change its ceiling. Raw
        // scores of 33 give 100 for Z and 121 for P.
        const int ceiling = p <= cat::Z ? 100 : p <= cat::P ? 121 : 115;
        if (numberOf(raw) > whole(limit))
            out[size_t(p)] = whole(ceiling);
    }
    return ScoringButton::BRx;
}

Enables disclosureFirst(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink)
{
    const Decimal x = numberOf(sheet.raw[cat::X]);
    // Stays 0 when X is out of range or in no band. BRx is written all the same, so the next step
    // has its input.
    Decimal amount;
    if (x < whole(34)) {
        sink.show(Message::selfClosing(QStringLiteral(" گزارش نامعتبر مي باشد چون نمره خام ايکس کمتر 34 مي باشد")));
    } else if (const Band* band = bandOf(data.tables.disclosure1, x)) {
        amount = band->value;
    } else if (x > whole(179)) {
        sink.show(Message::selfClosing(QStringLiteral(" گزارش نامعتبر مي باشد چون نمره خام ايکس بيشتر 179 مي باشد")));
    }
    // S, C, P, SS, CC and PP are left out, as disclosureSecond() adjusts them with a table of its
    // own.
    adjust(sheet.stage(Stage::BRA), sheet.stage(Stage::BRx),
           {cat::P1, cat::P2A, cat::P2B, cat::P3, cat::P4, cat::P5, cat::P6A, cat::P6B, cat::P7, cat::P8A, cat::P8B,
            cat::H, cat::N, cat::D, cat::B, cat::T, cat::R},
           amount);
    return ScoringButton::BR12X;
}

Enables disclosureSecond(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink)
{
    const Decimal x = numberOf(sheet.raw[cat::X]);
    Decimal amount;
    // The range is tested before the bands here, so no band applies outside 34 to 179. Unlike the
    // first disclosure step, this one also leaves a note, which makes the verdict invalid.
    if (x < whole(34) || x > whole(179)) {
        const QString text = QStringLiteral("گزارش نامعتبر مي باشد");
        sink.show(Message::selfClosing(text));
        addNote(sheet, text);
    } else if (const Band* band = bandOf(data.tables.disclosure2, x)) {
        amount = band->value;
    }
    adjust(sheet.stage(Stage::BRx), sheet.stage(Stage::BR12X), {cat::S, cat::C, cat::P, cat::SS, cat::CC, cat::PP},
           amount);
    return ScoringButton::BRad;
}

Enables anxietyDepression(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink)
{
    const ScoreVector& in = sheet.stage(Stage::BR12X);
    ScoreVector& out = sheet.stage(Stage::BRad);
    const Decimal d = numberOf(in[cat::D]);
    const Decimal a = numberOf(in[cat::A]);
    const Decimal threshold = whole(75);
    // D alone decides: with D at 70 and A at 90 nothing is adjusted, and the inpatient status is
    // not needed. The excess keeps its former value in that case.
    if (d < threshold) {
        out = in;
        return ScoringButton::BRi;
    }
    // A counts only for what it has above 75. D 80 with A 70 gives 5; D 80 with A 85 gives 10 + 5
    // = 15.
    sheet.excess = a < threshold ? d - threshold : (a - threshold) + (d - threshold);

    // A status that is none of the four texts cannot say how long the stay was: treated as missing.
    const int category = vocab::inpatientCategory(sheet.person.inpatient);
    // Returns before BRad is written, so that stage keeps what it held, while the excess is
    // already updated.
    if (category < 0) {
        sink.show(Message::selfClosing(inpatientMissing()));
        return std::nullopt;
    }
    // Categories 0 and 3 share the first row of fractions as well as the caps 15 and 10.
    const int group = category == 3 ? 0 : category;
    const Decimal firstCap = whole(category == 1 ? 25 : 15);
    const std::optional<Decimal> secondCap =
        category == 2 ? std::nullopt : std::optional<Decimal>(whole(category == 1 ? 20 : 10));
    // The second cap only tightens the first. An excess of 18 gives 15 and 10 for category 0, 18
    // and 18 for category 1, and 15 and 15 for category 2, which has no second cap.
    const Decimal m = std::min(sheet.excess, firstCap);
    const Decimal m2 = secondCap ? std::min(m, *secondCap) : m;

    out = in;
    // The first fraction of the group serves these three scales with the first cap; S and C take
    // the second fraction and the tighter cap.
    for (int p : {cat::P2A, cat::P2B, cat::P8B})
        out[size_t(p)] = numberOf(in[size_t(p)]) - data.tables.adFractions[size_t(group)][0] * m;
    for (int p : {cat::S, cat::C})
        out[size_t(p)] = numberOf(in[size_t(p)]) - data.tables.adFractions[size_t(group)][1] * m2;
    return ScoringButton::BRi;
}

Enables inpatient(ScoreSheet& sheet, const ScoringData& data, MessageSink& sink)
{
    const int category = vocab::inpatientCategory(sheet.person.inpatient);
    // BRI is not written on a refusal. Unlike the step before, this one needs the status whatever
    // the scores are.
    if (category < 0) {
        sink.show(Message::selfClosing(inpatientMissing()));
        return std::nullopt;
    }
    const ScoreVector& in = sheet.stage(Stage::BRad);
    ScoreVector& out = sheet.stage(Stage::BRI);
    out = in;
    // Categories 0 and 3 pass the scores through unchanged.
    if (category == 1 || category == 2) {
        const auto& increments = data.tables.inpatientIncrements[size_t(category - 1)];
        // Must keep the order of the increments in the table, as both are read with the same
        // index.
        const int positions[] = {cat::SS, cat::CC, cat::PP};
        for (int i = 0; i < 3; ++i)
            out[size_t(positions[i])] = numberOf(in[size_t(positions[i])]) + increments[size_t(i)];
    }
    return ScoringButton::BRdc;
}

int denialComplaintChoice(Decimal v4, Decimal v5, Decimal v7, const QString& gender)
{
    const Decimal highest = std::max({v4, v5, v7});
    const bool is4 = v4 == highest, is5 = v5 == highest, is7 = v7 == highest;
    const int count = int(is4) + int(is5) + int(is7);
    // First and last follow the order P4, P5, P7 among the scales that share the highest score.
    const int first = is4 ? cat::P4 : is5 ? cat::P5 : cat::P7;
    const int last = is7 ? cat::P7 : is5 ? cat::P5 : cat::P4;
    if (count == 1)
        return first;
    // Reached only on a tie. With P4 and P5 both at 80 and P7 at 70, a man gets P5 and a woman P4.
    // With P5 and P7 tied, both get P7.
    if (gender == vocab::kMale)
        return last;
    if (gender == vocab::kFemale)
        return is4 ? int(cat::P4) : int(cat::P7);
    return first;
}

Enables denialComplaint(ScoreSheet& sheet, const ScoringData& data)
{
    const ScoreVector& in = sheet.stage(Stage::BRI);
    ScoreVector& out = sheet.stage(Stage::BRdc);
    out = in;
    const int chosen =
        denialComplaintChoice(numberOf(in[cat::P4]), numberOf(in[cat::P5]), numberOf(in[cat::P7]), sheet.person.gender);
    // Exactly one scale is raised. If all three are empty they tie at 0, and the chosen one still
    // becomes a number.
    out[size_t(chosen)] = numberOf(in[size_t(chosen)]) + data.tables.denialComplaintIncrement;
    return ScoringButton::BRdd;
}

Decimal desirabilityDebasementAmount(Decimal difference, Decimal divisor)
{
    // A zero divisor means no adjustment and avoids the division.
    if (divisor == Decimal())
        return Decimal();
    const Decimal amount = Decimal::divideRoundHalfEven(difference, divisor);
    // The limit holds in both directions: a quotient of 14 counts as 10, one of -14 as -10.
    return std::clamp(amount, whole(-10), whole(10));
}

Enables desirabilityDebasement(ScoreSheet& sheet, const ScoringData& data)
{
    const ScoreVector& in = sheet.stage(Stage::BRdc);
    // None of the steps between BRA and BRdc adjusts Y or Z, so the difference is that of their
    // initial base rates.
    const Decimal amount = desirabilityDebasementAmount(numberOf(in[cat::Y]) - numberOf(in[cat::Z]),
                                                        data.tables.desirabilityDebasementDivisor);
    adjust(in, sheet.stage(Stage::BRdd), {cat::S, cat::C, cat::A, cat::H, cat::D}, amount);
    return ScoringButton::FinalBR;
}

Enables finalBaseRates(ScoreSheet& sheet)
{
    const ScoreVector& in = sheet.stage(Stage::BRdd);
    ScoreVector& out = sheet.stage(Stage::BRN);
    // Halves go to the even neighbour: 74.5 becomes 74 and 75.5 becomes 76. Empty entries stay
    // empty rather than turning into 0, so the saved row shows them as blank.
    for (size_t p = 0; p < in.size(); ++p)
        out[p] = in[p] ? std::optional<Decimal>(in[p]->roundHalfEven()) : std::nullopt;
    return ScoringButton::Profile;
}

} // namespace velor::scoring

namespace velor {

QString stageName(Stage stage)
{
    // Indexed by the enum value, so the names must follow the order of Stage.
    static const char* names[] = {"BRA", "BRx", "BR12X", "BRad", "BRI", "BRdc", "BRdd", "BRN"};
    return QString::fromLatin1(names[int(stage)]);
}

} // namespace velor
