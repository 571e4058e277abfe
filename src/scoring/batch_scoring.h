#pragma once

#include "common/messages.h"
#include "scoring/score_sheet.h"
#include "scoring/scoring_data.h"
#include "storage/database.h"

#include <QList>
#include <functional>
#include <optional>

namespace velor {

// Scores every examinee of the main database as a fresh quick scoring would and stores each
// final-score row, in one transaction on the caller's connection. Reading, scoring and writing go
// examinee by examinee with buffers kept from row to row, so memory stays the same however many
// examinees there are. Nothing is stored unless commit() succeeds.
class BatchScoring {
public:
    BatchScoring(Database& main, const ScoringData& data);
    ~BatchScoring();
    BatchScoring(const BatchScoring&) = delete;
    BatchScoring& operator=(const BatchScoring&) = delete;

    // Sees each examinee once scored and stored: the sheet, and the messages the scoring showed.
    // Returning false stops the run.
    using Visitor = std::function<bool(const ScoreSheet&, const QList<Message>&)>;
    // False with the reason when the run failed or was stopped.
    bool run(const Visitor& visit, QString* error);
    // Keeps what run() stored.
    bool commit(QString* error);
    // Whether the run leaves its entry in the audit trail (it does); only the benchmark that measures
    // what the entry costs turns it off.
    void setRecordsTrail(bool records) { m_recordsTrail = records; }

private:
    Database& m_main;
    const ScoringData& m_data;
    bool m_recordsTrail = true;
    std::optional<Transaction> m_transaction; // rolls back unless commit() kept the run
};

} // namespace velor
