#pragma once

#include "storage/answer_encoding.h"
#include "storage/audit_trail.h"
#include "storage/examinee.h"
#include "storage/examinee_scan.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velor {

class Database;

// The examinee tables of the main database (IDE, Answer, B2 and nahaee). Every row is found by its
// code compared as text, and an examinee's row of a table is the first one with that code. Every
// change leaves its entry in the audit trail (audit_trail.h) in the same transaction; a change whose
// entry cannot be written is not stored. Saving what is stored already changes nothing and leaves
// no entry.

// The first IDE row whose Code equals code exactly, with its answers; nullopt when there is none.
std::optional<ExamineeRecord> loadExaminee(Database& main, const QString& code);

// "The examinee with this code is not in the database (perhaps deleted on another workstation);
// nothing was stored": what a save says when its examinee is gone.
QString examineeMissingMessage(const QString& code);

// True when an IDE row has exactly this code.
bool examineeExists(Database& main, const QString& code);
// True when the Answer table holds any row.
bool hasAnswerRows(Database& main);
// The code of the IDE row added last (empty when that row has none); nullopt when IDE is empty.
std::optional<QString> lastAddedCode(Database& main);

// Registers an examinee: the IDE row with every detail, then the Answer row (code only) and the B2
// row (code and group) unless the code already has them. All of it or nothing.
bool createExaminee(Database& main, const Demographics& person, QString* error = nullptr);

// Makes sure the examinee has an Answer row and a B2 row, adding a missing one that holds only the
// code (starting a test, the answer sheet and the file window do this when an examinee is chosen).
bool ensureAnswerRows(Database& main, const QString& code, QString* error = nullptr);

// Writes all 175 answers in one transaction: items 1-100 into the code's Answer row, 101-175 into
// its B2 row, each without blanks at either end; an empty answer clears the item. A missing row is
// added first, holding only the code. All or nothing: on failure nothing changes.
// The audit trail records the way and each changed item; `note` adds to that entry's details.
bool storeAnswers(Database& main, const QString& code, const AnswerSet& set, AnswerWay way, QString* error = nullptr,
                  const QJsonObject& note = {});

// Stores one answer (without blanks at either end) in the examinee's Answer row (items 1-100)
// or B2 row (101-175). False when the row is missing or the write fails.
bool storeAnswer(Database& main, const QString& code, int item, const QString& answer, AnswerWay way,
                 QString* error = nullptr);

// Writes the details a window lets the user correct back to the examinee's IDE row (all but the code
// and the group).
bool saveDemographics(Database& main, const Demographics& person, QString* error = nullptr);

// The saved interpretation (IDE field Taf) of the examinee: empty when there is none, nullopt when
// it cannot be read.
std::optional<QString> savedInterpretation(Database& main, const QString& code);
// Saves the interpretation into the examinee's IDE row. False when there is no such row or the
// database has no Taf column (the start-up adds it).
bool saveInterpretation(Database& main, const QString& code, const QString& text, QString* error = nullptr);

// Deletes the first IDE, Answer and B2 row of the code, in one transaction; the final scores stay.
bool deleteExaminee(Database& main, const QString& code, QString* error = nullptr);

// True when nahaee holds a final-score row for the code.
bool hasFinalScores(Database& main, const QString& code);

// The given columns of the code's final-score row in nahaee, as texts in that order: empty when the
// code has no row, nullopt (with the reason in *error) when the row cannot be read.
std::optional<QStringList> loadFinalScores(Database& main, const QString& code, const QStringList& columns,
                                           QString* error = nullptr);

// The final-score row of a code in nahaee: added when the code has none, otherwise updated.
using FinalScoreRow = QList<QPair<QString, QString>>; // column -> text
bool saveFinalScores(Database& main, const QString& code, const FinalScoreRow& row, QString* error = nullptr);

} // namespace velor
