// velor-reader: reads one file from outside under limits and prints the verdict as one JSON line.
// The program starts it for every workbook, answer file and backup it is given, so that a parser
// bug or a hostile file ends this short-lived process and never the program.
#include "reader/outside_reading.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace velor::isolation;
using namespace velor::reader;

int main(int argc, char** argv)
{
    // Limits come first, before Qt or any reader allocates or opens anything.
    int cpuSeconds = 0;
    qint64 memoryBytes = 0;
    int at = 1;
    for (; at + 1 < argc; at += 2) {
        const QByteArray option = argv[at];
        if (option == "--cpu-seconds")
            cpuSeconds = QByteArray(argv[at + 1]).toInt();
        else if (option == "--memory-bytes")
            memoryBytes = QByteArray(argv[at + 1]).toLongLong();
        else
            break;
    }
    confineReader(cpuSeconds, memoryBytes);

    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(at);
    FileKind kind;
    if (args.size() != 3 || args[1] != u"--" || !kindFromName(args[0], &kind)) {
        std::fputs("usage: velor-reader [--cpu-seconds N] [--memory-bytes N] workbook|answer-file|backup -- FILE\n",
                   stderr);
        return 2;
    }
    const QByteArray json = readOutsideFile(kind, args[2]).toJson();
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
