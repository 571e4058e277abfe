#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

namespace velor {

enum class ScaleCategory {
    ModifyingIndices,
    ClinicalPersonality,
    SeverePersonality,
    ClinicalSyndromes,
    SevereSyndromes
};

// One of the 27 scales that are converted to base rates and profiled. The position (0..26) is the
// index of the scale in every per-scale vector of the program.
struct Scale {
    QString code;
    int position;
    ScaleCategory category;
    QString englishName;
    QString persianName;
    QString tableCaption; // caption of its row in the scoring window's score table
    QString normColumn;   // column in BRMail / BRFemail
    QString finalColumn;  // column in nahaee
    QString rawField;     // raw-score display field of the scoring window
};

struct CategoryInfo {
    ScaleCategory category;
    QString englishHeading;
    QString persianHeading;
    QList<int> positions;
};

struct StageInfo {
    QString name;          // BRA, BRx, …
    QString columnHeader;  // header of its score-table column
    QString buttonCaption; // caption of the button that computes it
};

namespace catalogue {

inline constexpr int kScaleCount = 27;

// Positions of the scales the rest of the program names directly.
enum Position : int {
    X = 0,
    Y,
    Z,
    P1,
    P2A,
    P2B,
    P3,
    P4,
    P5,
    P6A,
    P6B,
    P7,
    P8A,
    P8B,
    S,
    C,
    P,
    A,
    H,
    N,
    D,
    B,
    T,
    R,
    SS,
    CC,
    PP
};

const std::array<Scale, kScaleCount>& scales();
const Scale& at(int position);
// Exact, case-sensitive lookup: "S" and "SS" are different scales, "s" is neither.
const Scale* find(QStringView code);
int positionOf(QStringView code); // -1 when unknown (V included)

// The validity scale V has a raw score only: no position, no norm column, no final column.
inline const QString kValidityCode = QStringLiteral("V");
QString validityProfileLabel();   // "INVALIDITY (SCALE V) ="
QString validityScoringCaption(); // "  مقياس روايي  "
inline const QString kValidityRawField = QStringLiteral("Lblv");

// None for V (and any unknown code).
std::optional<QString> normColumn(QStringView code);
std::optional<QString> finalColumn(QStringView code);

// The score table's code column shows scale 1 as " 1".
QString scoreTableCode(int position);

// Categories in the order the profile lists them from the top.
const QList<CategoryInfo>& categories();
// The nine stages in order: raw, BRA, BRx, BR12X, BRad, BRI, BRdc, BRdd, BRN.
const QList<StageInfo>& stages();

// Index maps of the windows' per-scale arrays.
inline int stageArrayIndex(int position)
{
    return position + 1;
} // element 0 is the column header
int captionArrayIndex(int position); // the scale captions: rows of D and B swapped
int profileNameIndex(int position);  // the profile's scale names: 1..PP first, then X, Z, Y
int positionOfProfileNameIndex(int index);

} // namespace catalogue
} // namespace velor
