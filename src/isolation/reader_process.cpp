#include "isolation/reader_process.h"

#include "storage/regular_file.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

namespace velor::isolation {

namespace {

const QString kStopped = QStringLiteral("خواندن فايل با خطا متوقف شد.");

} // namespace

QString readerProgram()
{
    const QString configured = qEnvironmentVariable("VELOR_READER");
    if (!configured.isEmpty())
        return configured;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/velor-reader");
#ifdef VELOR_READER_DIR
    // An installed program keeps its reader among the system's helper programs, not on the PATH.
    if (!QFileInfo::exists(beside))
        return QStringLiteral(VELOR_READER_DIR "/velor-reader");
#endif
    return beside;
}

ReaderProcess::ReaderProcess(QObject* parent) : QObject(parent)
{
    m_clock.setSingleShot(true);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // The reader's own complaints are of no use to the user; its verdict comes on stdout.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_clock, &QTimer::timeout, this, [this] {
        stop(ReadResult::Outcome::Failed, QStringLiteral("خواندن فايل بيش از زمان مجاز طول كشيد و متوقف شد."),
             QStringLiteral("the reader ran out of time"));
    });
    connect(&m_process, &QProcess::started, this, &ReaderProcess::started);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_output += m_process.readAllStandardOutput();
        if (m_output.size() > m_limits.outputBytes)
            stop(ReadResult::Outcome::Failed, kStopped, QStringLiteral("the reader said too much"));
    });
    connect(&m_process, &QProcess::finished, this, &ReaderProcess::processEnded);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_running) {
            m_running = false;
            m_clock.stop();
            ReadResult result;
            result.reason = QStringLiteral("برنامه خواندن فايل اجرا نشد.");
            result.detail = QStringLiteral("cannot start %1: %2").arg(m_process.program(), m_process.errorString());
            deliver(result);
        }
    });
}

ReaderProcess::~ReaderProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.disconnect(this);
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void ReaderProcess::start(FileKind kind, const QString& path, const ReaderLimits& limits)
{
    if (m_running)
        return;
    m_limits = limits;
    m_output.clear();
    m_stopping = false;
    m_running = true;
    m_clock.start(limits.wallMilliseconds);
    // Only a regular file goes to a reader: a FIFO or a device would hold it until its time ran out.
    const QString irregular = notRegularFileReason(path);
    if (!irregular.isEmpty()) {
        stop(ReadResult::Outcome::Refused, QStringLiteral("فايل انتخاب شده %1.").arg(irregular),
             QStringLiteral("not a regular file"));
        return;
    }
    // The path goes as one argument after "--": no shell and no option parsing touch it.
    m_process.start(readerProgram(), {QStringLiteral("--cpu-seconds"), QString::number(limits.cpuSeconds),
                                      QStringLiteral("--memory-bytes"), QString::number(limits.memoryBytes),
                                      kindName(kind), QStringLiteral("--"), QFileInfo(path).absoluteFilePath()});
}

void ReaderProcess::cancel()
{
    stop(ReadResult::Outcome::Failed, QStringLiteral("خواندن فايل لغو شد."), QStringLiteral("cancelled"));
}

void ReaderProcess::stop(ReadResult::Outcome outcome, const QString& reason, const QString& detail)
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    m_stopped = ReadResult();
    m_stopped.outcome = outcome;
    m_stopped.reason = reason;
    m_stopped.detail = detail;
    m_clock.stop();
    if (m_process.state() == QProcess::NotRunning) {
        m_running = false;
        deliver(m_stopped);
        return;
    }
    m_process.kill(); // processEnded() follows and delivers m_stopped
}

void ReaderProcess::processEnded(int exitCode, QProcess::ExitStatus status)
{
    if (!m_running)
        return;
    m_running = false;
    m_clock.stop();
    if (m_stopping) {
        deliver(m_stopped);
        return;
    }
    m_output += m_process.readAllStandardOutput();
    ReadResult result;
    if (status != QProcess::NormalExit) {
        result.reason = kStopped;
        result.detail = QStringLiteral("the reader crashed or hit a limit");
    } else if (exitCode != 0 || m_output.size() > m_limits.outputBytes || !ReadResult::fromJson(m_output, &result)) {
        result = ReadResult();
        result.reason = kStopped;
        result.detail = QStringLiteral("the reader ended with code %1 and no usable answer").arg(exitCode);
    }
    deliver(result);
}

void ReaderProcess::deliver(const ReadResult& result)
{
    emit finished(result);
}

ReadResult readIsolated(FileKind kind, const QString& path, const ReaderLimits& limits,
                        const std::function<void(ReaderProcess&)>& running)
{
    ReaderProcess reader;
    ReadResult result;
    bool done = false;
    QEventLoop loop;
    QObject::connect(&reader, &ReaderProcess::finished, &loop, [&](const ReadResult& r) {
        result = r;
        done = true;
        loop.quit();
    });
    reader.start(kind, path, limits);
    if (!done && running)
        running(reader);
    if (!done)
        loop.exec();
    return result;
}

} // namespace velor::isolation
