#pragma once

#include "storage/examinee.h"

#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace velor {

class Database;

// One examinee as the scoring reads it: the IDE row and the 175 stored answers (a missing
// Answer or B2 row reads as all unanswered).
struct ExamineeRecord {
    Demographics person;
    std::array<QString, 175> answers;
};

// The first IDE row whose Code equals code exactly, with its answers; nullopt when there is none.
std::optional<ExamineeRecord> loadExaminee(Database& main, const QString& code);

// Visits every examinee in table order, reading IDE, Answer and B2 in one pass.
// The visitor returns false to stop.
bool forEachExaminee(Database& main, const std::function<bool(const ExamineeRecord&)>& visit, QString* error);

// The final-score row of a code in nahaee: added when the code has none, otherwise updated.
using FinalScoreRow = QList<QPair<QString, QString>>; // column -> text
bool saveFinalScores(Database& main, const QString& code, const FinalScoreRow& row, QString* error = nullptr);

// The same for many rows of one shape, with the statements prepared once (batch scoring).
// With `knowAllCodes`, the codes already in nahaee are read once up front instead of row by row;
// only this writer may then add rows while it lives.
class FinalScoreWriter {
public:
    FinalScoreWriter(Database& main, const QStringList& columns, bool knowAllCodes = false);
    ~FinalScoreWriter();
    bool save(const QString& code, const QStringList& values, QString* error = nullptr);

private:
    struct Statements;
    std::unique_ptr<Statements> m_statements;
    int m_codeColumn = -1;
};

// Stores one answer (without blanks at either end) in the examinee's Answer row (items 1-100)
// or B2 row (101-175). False when the row is missing or the write fails.
bool storeAnswer(Database& main, const QString& code, int item, const QString& answer, QString* error = nullptr);

// Writes the demographic fields the scoring window lets the user correct back to IDE.
bool saveDemographics(Database& main, const Demographics& person, QString* error = nullptr);

} // namespace velor
