#include "scoring/batch_scoring.h"

#include "scoring/profile_step.h"
#include "scoring/scoring_session.h"
#include "storage/audit_trail.h"
#include "storage/database.h"
#include "storage/examinee_store.h"

#include <QJsonArray>

namespace velor {

namespace {

// Everything but the examinee's details and answers back to a fresh sheet's state.
void clearScores(ScoreSheet& sheet)
{
    sheet.unanswered = 0;
    sheet.unansweredList.clear();
    sheet.raw.fill(std::nullopt);
    sheet.rawV.reset();
    sheet.xSum.reset();
    sheet.xF.reset();
    sheet.xTotal.reset();
    for (ScoreVector& stage : sheet.stages)
        stage.fill(std::nullopt);
    sheet.excess = Decimal();
    sheet.notes.clear();
}

} // namespace

BatchScoring::BatchScoring(Database& main, const ScoringData& data) : m_main(main), m_data(data) {}

BatchScoring::~BatchScoring() = default;

bool BatchScoring::run(const Visitor& visit, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_recordsTrail && !m_transaction && !prepareAuditTrail(m_main, error))
        return false;
    if (!m_transaction)
        m_transaction.emplace(m_main);
    if (!m_transaction->isOpen())
        return fail(m_main.lastError());

    // The writer outlives the scan: on the server the scan may have a page on the way, which it
    // takes when it goes, before the writer's clean-up uses the connection.
    FinalScoreWriter writer(m_main, scoring::finalScoreColumns());
    ExamineeScan scan(m_main, scoring::finalScoreColumns());
    ScoreSheet sheet;
    RecordingSink sink;
    Utf8Row row;
    while (scan.next(sheet.person, sheet.answers)) {
        clearScores(sheet);
        sink.messages.clear();
        countUnanswered(sheet);
        showUnanswered(sheet, sink);
        runAllCommands(sheet, m_data, sink);

        row.clear();
        for (QString Demographics::*detail : scoring::finalScoreDetails())
            row.append(scan.utf8(detail));
        scoring::appendFinalScores(sheet, row);
        QString writeError;
        if (!writer.save(row, &scan, &writeError))
            return fail(writeError);
        if (visit && !visit(sheet, sink.messages))
            return fail(QStringLiteral("stopped"));
    }
    if (!scan.error().isEmpty())
        return fail(scan.error());
    QString writeError;
    if (!writer.flush(&writeError))
        return fail(writeError);
    if (!m_recordsTrail || writer.writtenCodes().empty())
        return true;
    // One entry for the batch, naming every examinee whose final scores it added or changed.
    QJsonArray codes;
    for (const QByteArray& code : writer.writtenCodes())
        codes.append(QString::fromUtf8(code));
    return appendAuditEntry(m_main, QString(), AuditEvent::FinalScoresWritten,
                            {{QStringLiteral("mode"), QStringLiteral("batch")}, {QStringLiteral("codes"), codes}},
                            error);
}

bool BatchScoring::commit(QString* error)
{
    const bool open = m_transaction && m_transaction->isOpen();
    if (!open || !m_transaction->commit()) {
        if (error)
            *error = open ? m_main.lastError() : QStringLiteral("no batch scoring to keep");
        m_transaction.reset();
        return false;
    }
    m_transaction.reset();
    return true;
}

} // namespace velor
