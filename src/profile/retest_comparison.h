#pragma once

#include "common/scale_catalogue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velor {

class Database;

namespace profile {

using FinalRates = std::array<QString, catalogue::kScaleCount>;

// One scale of a retest: both final base rates as stored texts, and what changed.
struct ComparisonRow {
    int position = 0;
    QString earlier;
    QString current;
    double difference = 0; // current minus earlier, by the leading-number rule
    bool largeChange = false;
    bool crossed75 = false;
    bool crossed85 = false;
    bool marked() const { return largeChange || crossed75 || crossed85; }
};

// A change this large in base-rate points is marked whatever the levels.
inline constexpr double kMarkedChange = 10;

// The 27 rows in scale order. A change of 10 or more points is marked, and so is a move across 75 or
// 85: one value below the line and the other at or above it.
QList<ComparisonRow> compareFinalRates(const FinalRates& earlier, const FinalRates& current);

// The difference as the page and the table print it: "+12", "-3.5", "0".
QString differenceText(double difference);
// What the mark column says of a row: "تغيير زياد" (10 points or more), "گذر 75", "گذر 85", joined;
// empty when unmarked.
QString markText(const ComparisonRow& row);

// The testing a profile is compared with: the same person's earlier examinee code.
struct EarlierTesting {
    QString code;
    QString name; // first name, one space, last name
    QString date; // the test date as stored
    FinalRates finalRates;
};

// The earlier testing's stored final base rates and particulars. Nullopt with a Persian reason when
// the code is not registered or has no final scores (it must be scored first).
std::optional<EarlierTesting> loadEarlierTesting(Database& main, const QString& code, QString* error);

// A name with the Arabic yeh and kaf (ي ك) written as the Persian ones (ی ک), and blanks at either end
// dropped: two spellings of one name compare equal.
QString foldedName(const QString& name);

// Codes of the other examinees registered under the same first and last name (either form of yeh and
// kaf), newest first, at most `limit`: the likely earlier testings of the same person.
QStringList sameNameCodes(Database& main, const QString& firstName, const QString& lastName, const QString& exceptCode,
                          int limit = 50);

} // namespace profile
} // namespace velor
