#pragma once

#include "storage/answer_encoding.h"
#include "storage/examinee.h"

#include <QByteArrayView>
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
// code compared as text, and an examinee's row of a table is the first one with that code.

// One IDE column and the detail of Demographics it holds.
struct IdeField {
    QString column;
    QString Demographics::*member;
};
// Every IDE column of an examinee's details, in the table's column order. Taf, the saved
// interpretation, is not a detail: it is read and written on its own.
const QList<IdeField>& ideFields();

// One examinee as the scoring reads it: the IDE row and the stored answers (a missing Answer or
// B2 row reads as all unanswered).
struct ExamineeRecord {
    Demographics person;
    AnswerSet answers;
};

// The first IDE row whose Code equals code exactly, with its answers; nullopt when there is none.
std::optional<ExamineeRecord> loadExaminee(Database& main, const QString& code);

// Visits every examinee in table order, reading IDE, Answer and B2 in one pass.
// The visitor returns false to stop.
bool forEachExaminee(Database& main, const std::function<bool(const ExamineeRecord&)>& visit, QString* error);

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
bool storeAnswers(Database& main, const QString& code, const AnswerSet& set, QString* error = nullptr);

// Stores one answer (without blanks at either end) in the examinee's Answer row (items 1-100)
// or B2 row (101-175). False when the row is missing or the write fails.
bool storeAnswer(Database& main, const QString& code, int item, const QString& answer, QString* error = nullptr);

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

// Every examinee in table order, read one at a time into fields the caller keeps from row to row:
// batch scoring reads a hundred thousand examinees, and a new string per field and row would cost
// more than the scoring itself.
class ExamineeScan {
public:
    // With the final-score columns, each examinee's stored nahaee row comes with the examinee, for
    // FinalScoreWriter to compare against without a lookup of its own. On the server such a scan
    // reads ahead: between rows the connection is used only by a FinalScoreWriter given this scan.
    explicit ExamineeScan(Database& main, const QStringList& finalScoreColumns = {});
    ~ExamineeScan();
    ExamineeScan(const ExamineeScan&) = delete;
    ExamineeScan& operator=(const ExamineeScan&) = delete;

    // Reads the next examinee over the given fields; false at the end, or on a failure (see error()).
    bool next(Demographics& person, AnswerSet& answers);
    // A detail of the examinee just read as UTF-8: the very bytes QString::toUtf8() gives for it.
    QByteArrayView utf8(QString Demographics::*field) const;
    // Empty unless the scan failed.
    QString error() const;

private:
    friend class FinalScoreWriter;
    bool nextFromServer(Demographics& person, AnswerSet& answers);
    // Takes the page read ahead, if one was asked for, so the connection is free for a write.
    void settle() const;
    struct State;
    std::unique_ptr<State> d;
};

// The texts of one row as UTF-8, appended value by value to buffers that are kept from row to row.
class Utf8Row {
public:
    void clear()
    {
        m_bytes.clear();
        m_ends.clear();
    }
    void append(QByteArrayView text)
    {
        m_bytes.append(text.data(), size_t(text.size()));
        m_ends.push_back(m_bytes.size());
    }
    int size() const { return int(m_ends.size()); }
    QByteArrayView at(int i) const
    {
        const size_t start = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return QByteArrayView(m_bytes.data() + start, qsizetype(m_ends[size_t(i)] - start));
    }

private:
    std::string m_bytes;
    std::vector<size_t> m_ends;
};

// The final-score row of a code in nahaee: added when the code has none, otherwise updated.
using FinalScoreRow = QList<QPair<QString, QString>>; // column -> text
bool saveFinalScores(Database& main, const QString& code, const FinalScoreRow& row, QString* error = nullptr);

// The same for many rows of one shape, with the statements prepared once (batch scoring). A code's
// row is found through the index on Code; a stored row that already holds the same texts is left
// as it is, so scoring again writes only what changed. On the server the rows are sent in streams
// (COPY), so flush() before the commit.
class FinalScoreWriter {
public:
    FinalScoreWriter(Database& main, const QStringList& columns);
    ~FinalScoreWriter();
    bool save(const QString& code, const QStringList& values, QString* error = nullptr);
    // The values in column order as UTF-8; the code is the value of the Code column.
    bool save(const Utf8Row& values, QString* error = nullptr);
    // The same for the examinee the scan has just read; the scan must hold the stored rows of this
    // writer's columns, in the same order.
    bool save(const Utf8Row& values, const ExamineeScan* scan, QString* error = nullptr);
    // On the server, saved rows travel in streams of many rows: this sends what is still waiting,
    // and must come before the transaction's commit. Nothing to do on a file.
    bool flush(QString* error = nullptr);
    static constexpr int kRowsPerFlush = 2000;

private:
    struct Statements;
    std::unique_ptr<Statements> m_statements;
    int m_codeColumn = -1;
};

} // namespace velor
