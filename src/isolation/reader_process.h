#pragma once

#include "isolation/outside_file.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <functional>

namespace velor::isolation {

// The reader program: the environment variable VELOR_READER when set, otherwise velor-reader
// beside this executable.
QString readerProgram();

// One reader process for one outside file, on the event loop: the file is read by a separate,
// short-lived process under CPU, memory and write limits, so a crash, a hang or a hostile file
// costs a refusal and never this process. finished() comes exactly once per start().
class ReaderProcess : public QObject {
    Q_OBJECT
public:
    explicit ReaderProcess(QObject* parent = nullptr);
    ~ReaderProcess() override;

    void start(FileKind kind, const QString& path, const ReaderLimits& limits);
    void start(FileKind kind, const QString& path) { start(kind, path, ReaderLimits::forKind(kind)); }
    // Ends a running reader; finished() then reports the read as cancelled.
    void cancel();
    bool isRunning() const { return m_running; }
    qint64 processId() const { return m_process.processId(); }

signals:
    void started();
    void finished(const velor::isolation::ReadResult& result);

private:
    void stop(ReadResult::Outcome outcome, const QString& reason, const QString& detail);
    void processEnded(int exitCode, QProcess::ExitStatus status);
    void deliver(const ReadResult& result);

    QProcess m_process;
    QTimer m_clock;
    QByteArray m_output;
    ReaderLimits m_limits;
    bool m_running = false;
    bool m_stopping = false;
    ReadResult m_stopped;
};

// Reads a file in a reader process and waits for the result while the event loop goes on, so
// windows keep painting. `running` is called once the process is under way (windows offer
// cancelling there; tests kill it).
ReadResult readIsolated(FileKind kind, const QString& path, const ReaderLimits& limits,
                        const std::function<void(ReaderProcess&)>& running = {});
inline ReadResult readIsolated(FileKind kind, const QString& path)
{
    return readIsolated(kind, path, ReaderLimits::forKind(kind));
}

} // namespace velor::isolation
