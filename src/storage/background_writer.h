#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velor {

// Writes final-score rows on a thread of its own, through a connection of its own and in one
// transaction, while the caller goes on reading and scoring the next examinees. Nothing is stored
// unless finish() succeeds; the caller's own statements on the database must be done by then,
// since committing needs the file to itself.
class BackgroundFinalScoreWriter {
public:
    BackgroundFinalScoreWriter(QString databasePath, QStringList columns);
    ~BackgroundFinalScoreWriter();
    BackgroundFinalScoreWriter(const BackgroundFinalScoreWriter&) = delete;
    BackgroundFinalScoreWriter& operator=(const BackgroundFinalScoreWriter&) = delete;

    // Opens the connection and the transaction; false with the reason when it cannot.
    bool start(QString* error);
    // Queues one row; false once the writer has failed (the reason comes with finish()).
    bool save(QString code, QStringList values);
    // Writes what is queued and commits; on any failure nothing is stored.
    bool finish(QString* error);

private:
    enum class Ending { None, Commit, RollBack };
    static constexpr size_t kBatchRows = 512; // rows handed over at once, so the threads rarely meet
    void run();
    bool handOver();

    QString m_path;
    QStringList m_columns;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<QString, QStringList>> m_queue;    // handed over, guarded by m_mutex
    std::vector<std::pair<QString, QStringList>> m_pending; // the caller's rows not yet handed over
    Ending m_ending = Ending::None;
    bool m_started = false;
    bool m_ready = false;
    bool m_done = false;
    bool m_failed = false;
    QString m_error;
};

} // namespace velor
