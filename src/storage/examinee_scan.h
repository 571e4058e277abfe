#pragma once

#include "storage/answer_encoding.h"
#include "storage/examinee.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velor {

class Database;

// Reading examinees in bulk and writing their final scores in bulk (batch scoring, the move to a
// server): straight through the engines' own client libraries where Qt's driver would cost more
// than the scoring itself.

// Visits every examinee in table order, reading IDE, Answer and B2 in one pass.
// The visitor returns false to stop.
bool forEachExaminee(Database& main, const std::function<bool(const ExamineeRecord&)>& visit, QString* error);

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
    // The codes whose rows were added or changed so far (after flush() on the server), in the order
    // they were written: what the audit trail records of a batch.
    const std::vector<QByteArray>& writtenCodes() const { return m_written; }

private:
    struct Statements;
    std::unique_ptr<Statements> m_statements;
    int m_codeColumn = -1;
    std::vector<QByteArray> m_written;
};

// IDE joined with the first Answer and B2 row of each code, the person fields then the 175 answers,
// in table order; `where` (with its leading blank) narrows it. The single read of one examinee uses
// the same statement.
QString examineeSelectSql(Database& db, const QString& where);

} // namespace velor
