/*
 * Holds the fixed table of the 27 scales and the lookups built on it. Lookups by code go through
 * one search and report an unknown code as null, -1 or an empty optional, while lookups by
 * position index the table directly and need a position of 0 to 26. The tables are built on first
 * use and then shared unchanged, so references and pointers into them stay valid while the program
 * runs. Separate index maps translate a position for windows whose arrays are ordered differently.
 */
#include "common/scale_catalogue.h"

namespace velor::catalogue {

namespace {

using Cat = ScaleCategory;

// Persian texts are decoded as UTF-8, the codes, English names and column names as Latin-1. A null
// caption means the table row shows the Persian name; one is passed only where the two spellings
// differ, as for scale 5.
Scale make(const char* code, int position, Cat category, const char* english, const char* persian, const char* caption,
           const char* norm, const char* final, const char* raw)
{
    const QString persianName = QString::fromUtf8(persian);
    return Scale{QString::fromLatin1(code),
                 position,
                 category,
                 QString::fromLatin1(english),
                 persianName,
                 caption ? QString::fromUtf8(caption) : persianName,
                 QString::fromLatin1(norm),
                 QString::fromLatin1(final),
                 QString::fromLatin1(raw)};
}

std::array<Scale, kScaleCount> buildScales()
{
    // Each row must stand at the index given by its own position and by the Position enum, because
    // at() takes the row by index while positionOf() returns the stored number. Moving A from 17,
    // say, would make the two disagree.
    return {{
        make("X", 0, Cat::ModifyingIndices, "DISCLOSURE", "افشا", "افشاء", "X", "x", "Lblx"),
        make("Y", 1, Cat::ModifyingIndices, "DESIRABILITY", "مطلوبيت", nullptr, "y", "Y", "Lbly"),
        make("Z", 2, Cat::ModifyingIndices, "DEBASEMENT", "بد نمايي", "بدنمايي", "z", "Z", "Lblz"),
        make("1", 3, Cat::ClinicalPersonality, "SCHIZOID", "اسكيزوئيد", "اسکيزوئيد", "1", "1", "lbL1"),
        make("2A", 4, Cat::ClinicalPersonality, "AVOIDANT", "دوري گزين", nullptr, "2a", "2A", "lbl2a"),
        make("2B", 5, Cat::ClinicalPersonality, "DEPRESSIVE", "افسرده", nullptr, "2b", "2B", "lbl2b"),
        make("3", 6, Cat::ClinicalPersonality, "DEPENDENT", "وابسته", nullptr, "3", "3", "lbL3"),
        make("4", 7, Cat::ClinicalPersonality, "HISTRIONIC", "نمايشي", nullptr, "4", "4", "lbL4"),
        make("5", 8, Cat::ClinicalPersonality, "NARCISSISTIC", "خود شيفته", "خودشيفته", "5", "5", "lbL5"),
        make("6A", 9, Cat::ClinicalPersonality, "ANTISOCIAL", "ضداجتماعي", nullptr, "6a", "6A", "lbL6A"),
        make("6B", 10, Cat::ClinicalPersonality, "SADISTIC", "ديگر آزار", "ديگرآزار", "6b", "6B", "lbL6B"),
        make("7", 11, Cat::ClinicalPersonality, "COMPULSIVE", "وسواسي", "وسو اسي", "7", "7", "lbL7"),
        make("8A", 12, Cat::ClinicalPersonality, "NEGATIVISTIC", "منفي گرا", nullptr, "8a", "8A", "lbL8A"),
        make("8B", 13, Cat::ClinicalPersonality, "MASOCHISTIC", "خودآزار", nullptr, "8b", "8B", "lbL8B"),
        make("S", 14, Cat::SeverePersonality, "SCHIZOTYPAL", "اسکيزوتايپال", nullptr, "s", "S", "LBLS"),
        make("C", 15, Cat::SeverePersonality, "BORDERLINE", "مرزي", nullptr, "c", "C", "LBLC"),
        make("P", 16, Cat::SeverePersonality, "PARANOID", "پارانوئيد", nullptr, "p", "P", "LBLP"),
        make("A", 17, Cat::ClinicalSyndromes, "ANXIETY", "اختلال اضطراب", nullptr, "a", "A", "LBLA"),
        make("H", 18, Cat::ClinicalSyndromes, "SOMATOFORM", "شبه جسمي", "شبه جسماني", "h", "H", "LBLH"),
        make("N", 19, Cat::ClinicalSyndromes, "BIPOLAR: MANIC", "مانيک", nullptr, "n", "N", "LBLN"),
        make("D", 20, Cat::ClinicalSyndromes, "DYSTHYMIA", "افسرده خويي", nullptr, "d", "D", "LBLD"),
        make("B", 21, Cat::ClinicalSyndromes, "ALCOHOL DEPENDENCE", "وابستگي به الکل", nullptr, "b", "B", "LBLB"),
        make("T", 22, Cat::ClinicalSyndromes, "DRUG DEPENDENCE", "وابستگي به مواد", nullptr, "t", "T", "LBLT"),
        make("R", 23, Cat::ClinicalSyndromes, "POST-TRAUMATIC STRESS", "استرس پس ازضربه", "استرس پس از ضربه", "r", "R",
             "LBLR"),
        make("SS", 24, Cat::SevereSyndromes, "THOUGHT DISORDER", "اختلال تفکر", nullptr, "ss", "SS", "LBLSS"),
        make("CC", 25, Cat::SevereSyndromes, "MAJOR DEPRESSION", "افسردگي اساسي", nullptr, "cc", "CC", "LBLCC"),
        make("PP", 26, Cat::SevereSyndromes, "DELUSIONAL DISORDER", "اختلال هذياني", nullptr, "pp", "PP", "LBLPP"),
    }};
}

} // namespace

const std::array<Scale, kScaleCount>& scales()
{
    static const std::array<Scale, kScaleCount> table = buildScales();
    return table;
}

const Scale& at(int position)
{
    // A position outside 0..26 throws std::out_of_range. The -1 that positionOf() gives for an
    // unknown code does too, as the cast turns it into a huge index.
    return scales().at(size_t(position));
}

const Scale* find(QStringView code)
{
    for (const Scale& s : scales()) {
        if (s.code == code)
            return &s;
    }
    return nullptr;
}

int positionOf(QStringView code)
{
    const Scale* s = find(code);
    return s ? s->position : -1;
}

QString validityProfileLabel()
{
    return QStringLiteral("INVALIDITY (SCALE V) =");
}

QString validityScoringCaption()
{
    return QStringLiteral("  مقياس روايي  ");
}

std::optional<QString> normColumn(QStringView code)
{
    const Scale* s = find(code);
    return s ? std::optional<QString>(s->normColumn) : std::nullopt;
}

std::optional<QString> finalColumn(QStringView code)
{
    const Scale* s = find(code);
    return s ? std::optional<QString>(s->finalColumn) : std::nullopt;
}

QString scoreTableCode(int position)
{
    return position == P1 ? QStringLiteral(" 1") : at(position).code;
}

const QList<CategoryInfo>& categories()
{
    // The position lists cover all 27 scales once and must agree with the category stored in each
    // table row; nothing here derives one from the other.
    static const QList<CategoryInfo> list = {
        {Cat::ModifyingIndices, "MODIFYING INDICES", QStringLiteral("   شاخص هاي اصلاح   "), {X, Y, Z}},
        {Cat::ClinicalPersonality,
         "CLINICAL PERSONALITY PATTERNS",
         QStringLiteral("الگوهاي  باليني  شخصيت  "),
         {P1, P2A, P2B, P3, P4, P5, P6A, P6B, P7, P8A, P8B}},
        {Cat::SeverePersonality, "SEVERE PERSONALITY PATHOLOGY", QStringLiteral(" آسيبهاي  شديد شخصيتي   "), {S, C, P}},
        {Cat::ClinicalSyndromes, "CLINICAL SYNDROMES", QStringLiteral(" سندرمهاي  باليني   "), {A, H, N, D, B, T, R}},
        {Cat::SevereSyndromes, "SEVERE CLINICAL SYNDROMES", QStringLiteral(" سندرمهاي شديد باليني "), {SS, CC, PP}},
    };
    return list;
}

const QList<StageInfo>& stages()
{
    static const QList<StageInfo> list = {
        {"raw", QStringLiteral("نمره خام"), QStringLiteral("کليد گذاري")},
        {"BRA", "BR", QStringLiteral("BR اوليه")},
        {"BRx", "BR/x", "BR/x"},
        {"BR12X", "BR/1.2X", "BR/1.2x"},
        {"BRad", "BRad", "BRad"},
        {"BRI", "BRI", "BRi"},
        {"BRdc", "BRdc", "BRdc"},
        {"BRdd", "BRdd", "BRdd"},
        {"BRN", QStringLiteral("BR نهايي"), QStringLiteral("BR نهايي")},
    };
    return list;
}

int captionArrayIndex(int position)
{
    // D is at 20 and B at 21, so the plain rule would give 21 and 22; the captions stand the other
    // way round, B in 21 and D in 22.
    if (position == D)
        return 22;
    if (position == B)
        return 21;
    return position + 1;
}

int profileNameIndex(int position)
{
    // The names start with scale 1: P1 (3) gives 0 and PP (26) gives 23. The three modifying
    // indices follow from 24, with Z before Y, and need their own cases because the default would
    // give X -3.
    switch (position) {
    case X:
        return 24;
    case Z:
        return 25;
    case Y:
        return 26;
    default:
        return position - 3;
    }
}

int positionOfProfileNameIndex(int index)
{
    // Exact inverse of profileNameIndex() for 0..26: 0 gives 3 (P1), 23 gives 26 (PP). A change to
    // the order in one switch must be made in the other.
    switch (index) {
    case 24:
        return X;
    case 25:
        return Z;
    case 26:
        return Y;
    default:
        return index + 3;
    }
}

} // namespace velor::catalogue
