// velor-cli: the program's logic from the command line, on the same program folder as the windows.
#include "content/inventory_content.h"
#include "registry/persian_calendar.h"
#include "storage/installer.h"
#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

using namespace velor;

namespace {

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void out(const QString& line) { print(stdout, line + u'\n'); }
void err(const QString& line) { print(stderr, line + u'\n'); }

const char* kUsage = R"(usage: velor-cli [--program-folder DIR] COMMAND [options]

commands:
  jalali YYYY-MM-DD [--format N]   Persian date text of a Gregorian date (formats 0-4, default 0)
  install                          create whatever is missing of the program folder
  refresh-content                  replace item texts, norms and paragraphs of an installation
                                   with the built-in content; examinee rows are not touched

The program folder is the folder of velor-cli unless --program-folder or VELOR_HOME says otherwise.
)";

int usage()
{
    print(stderr, QString::fromUtf8(kUsage));
    return 2;
}

// The value after `name` in args, or fallback.
QString option(const QStringList& args, const QString& name, const QString& fallback = QString())
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

int jalali(const QStringList& args)
{
    if (args.size() < 3)
        return usage();
    const QDate date = QDate::fromString(args[2], Qt::ISODate);
    bool formatOk = false;
    const int format = option(args, "--format", "0").toInt(&formatOk);
    if (!date.isValid() || !formatOk) {
        err(QStringLiteral("velor-cli: expected a date YYYY-MM-DD and a whole format number"));
        return 2;
    }
    out(persian::dateText(date, format));
    return 0;
}

int report(const InstallReport& r, const QString& doneWord)
{
    for (const QString& path : r.created)
        out(doneWord + u' ' + path);
    for (const QString& error : r.errors)
        err(QStringLiteral("error: ") + error);
    return r.ok() ? 0 : 1;
}

int install(const QString& folder)
{
    const InstallReport r = installMissing(folder, InventoryContent::builtIn());
    out(QStringLiteral("program folder %1: %2 created, %3 kept").arg(folder).arg(r.created.size()).arg(r.kept.size()));
    return report(r, QStringLiteral("created"));
}

int refresh(const QString& folder)
{
    return report(refreshContent(folder, InventoryContent::builtIn()), QStringLiteral("refreshed"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList all = QCoreApplication::arguments();
    const QString folder = resolveProgramFolder(all);
    const QStringList args = withoutProgramFolderOption(all);
    if (args.size() < 2)
        return usage();
    const QString command = args[1];
    if (command == u"jalali")
        return jalali(args);
    if (command == u"install")
        return install(folder);
    if (command == u"refresh-content")
        return refresh(folder);
    return usage();
}
