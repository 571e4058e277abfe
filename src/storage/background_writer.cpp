/*
 * Stores final-score rows while the caller keeps scoring. Rows gather in m_pending, which the
 * caller's thread uses without a lock, then move in batches to m_queue, from which run() saves
 * them on the worker thread. The queue, the ending and the state flags are shared under m_mutex,
 * and m_changed wakes the waiting side. The calls go start(), save() for each row, then finish();
 * destruction without finish() rolls back.
 */
#include "storage/background_writer.h"

#include "storage/database.h"
#include "storage/examinee_store.h"

namespace velor {

BackgroundFinalScoreWriter::BackgroundFinalScoreWriter(QString databasePath, QStringList columns)
    : m_path(std::move(databasePath)), m_columns(std::move(columns))
{}

BackgroundFinalScoreWriter::~BackgroundFinalScoreWriter()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_ending == Ending::None)
            m_ending = Ending::RollBack;
    }
    m_changed.notify_all();
    m_thread.join();
}

// Blocks until run() has its transaction open or has failed, so the caller hears of a missing file
// or a held write lock before it queues a row.
bool BackgroundFinalScoreWriter::start(QString* error)
{
    m_thread = std::thread([this] { run(); });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready || m_done; });
    if (m_failed && error)
        *error = m_error;
    return !m_failed;
}

// Calls 1 to 511 of a batch only append and the 512th hands over, so a failure on the worker shows
// at the next hand-over, not at once.
bool BackgroundFinalScoreWriter::save(QString code, QStringList values)
{
    m_pending.emplace_back(std::move(code), std::move(values));
    return m_pending.size() < kBatchRows || handOver();
}

bool BackgroundFinalScoreWriter::handOver()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return false;
        for (auto& row : m_pending)
            m_queue.push_back(std::move(row));
    }
    m_pending.clear();
    m_changed.notify_all();
    return true;
}

// The last partial batch is queued before the ending is set, so the worker cannot see Commit
// without those rows.
bool BackgroundFinalScoreWriter::finish(QString* error)
{
    handOver();
    {
        std::lock_guard lock(m_mutex);
        m_ending = Ending::Commit;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_failed && error)
        *error = m_error;
    return !m_failed;
}

void BackgroundFinalScoreWriter::run()
{
    // Takes m_mutex itself, so it must not be called with the lock held.
    const auto fail = [this](const QString& reason) {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        m_error = reason;
        m_done = true;
        m_queue.clear();
    };
    QString error;
    // The connection lives and dies on this thread.
    std::unique_ptr<Database> db = Database::open(m_path, &error);
    if (!db) {
        fail(error);
        m_changed.notify_all();
        return;
    }
    // Keep every changed page in memory until the commit: spilling would need the file to itself
    // while the caller is still reading it.
    db->exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    db->exec(QStringLiteral("PRAGMA cache_size = -262144"));
    // Rolled back when it goes, unless every row was written and committed.
    auto transaction = std::make_unique<Transaction>(*db);
    if (!transaction->isOpen()) {
        fail(db->lastError());
        m_changed.notify_all();
        return;
    }
    bool ok = true;
    {
        FinalScoreWriter writer(*db, m_columns, true);
        {
            std::lock_guard lock(m_mutex);
            m_ready = true;
        }
        m_changed.notify_all();
        std::deque<std::pair<QString, QStringList>> batch;
        for (;;) {
            Ending ending;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending != Ending::None; });
                batch.swap(m_queue);
                ending = m_ending;
            }
            for (auto& [code, values] : batch) {
                // After a failed row the loop goes on, dropping rows, until an ending is set.
                if (ok && !writer.save(code, values, &error)) {
                    ok = false;
                    fail(error);
                }
            }
            batch.clear();
            // Rows may have been queued since the swap, so the loop ends only on an empty queue.
            if (ending != Ending::None) {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty()) {
                    ok = ok && ending == Ending::Commit;
                    break;
                }
            }
        }
    }
    if (ok && !transaction->commit()) {
        ok = false;
        fail(db->lastError());
    }
    // The transaction refers to *db, so it must go before the connection does.
    transaction.reset();
    db.reset();
    std::lock_guard lock(m_mutex);
    m_done = true;
}

} // namespace velor
