#pragma once

// What every benchmark prints beside its figures: the processor time of this process and the
// machine's load.
#include <QFile>
#include <ctime>
#include <string>

namespace velor::bench {

inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// /proc/loadavg as it stands: the load over one, five and fifteen minutes.
inline std::string load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toStdString() : std::string("?");
}

} // namespace velor::bench
