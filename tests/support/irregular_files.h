#pragma once

// Files from outside that are not regular files: a FIFO (opening it for reading waits for a
// writer), and a watchdog that frees a reader stuck on one, so a test of code that wrongly opens
// the FIFO fails in seconds instead of hanging.

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velor::testing {

inline bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// While it lives, a reader blocked on the FIFO at path is released after `patience` by opening
// and closing the write end (the reader then sees an empty file); fired() tells whether that was
// needed.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& path, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this, patience] {
            std::unique_lock lock(m_mutex);
            const auto until = std::chrono::steady_clock::now() + patience;
            if (m_done.wait_until(lock, until, [this] { return m_stopping; }))
                return;
            // A writer that does not wait: it fails when nobody reads, and then nobody is stuck.
            for (int tries = 0; tries < 50 && !m_stopping; ++tries) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_fired = true;
                    ::close(fd);
                }
                m_done.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stopping; });
            }
        });
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopping = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

} // namespace velor::testing
