#pragma once

// Stand-ins for the system's installers: small shell scripts in a temporary folder that is the whole
// PATH while the object lives, so the real pkexec, apt-get or xdg-open of the machine never run.
// Each script records its arguments and exits with the code it was given; a held one waits first
// until the test releases it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velor::testing {

class SystemTools {
public:
    SystemTools() : m_path(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(m_dir.path())); }
    ~SystemTools() { qputenv("PATH", m_path); }
    SystemTools(const SystemTools&) = delete;
    SystemTools& operator=(const SystemTools&) = delete;

    // A program named `name` on the PATH; what it writes to its error output is `errorText`.
    void add(const QString& name, int exitCode = 0, const QByteArray& errorText = QByteArray())
    {
        QFile script(program(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Shell built-ins only: the PATH holds nothing else.
        script.write("#!/bin/sh\n"
                     "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done >> \"$0.calls\"\n"
                     "printf '%s\\n' '--' >> \"$0.calls\"\n"
                     "[ -p \"$0.go\" ] && read -r go < \"$0.go\"\n");
        if (!errorText.isEmpty())
            script.write("printf '%s\\n' '" + errorText + "' >&2\n");
        script.write("exit " + QByteArray::number(exitCode) + "\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The next run of `name` waits after recording its arguments, until release().
    void hold(const QString& name)
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(program(name) + QStringLiteral(".go")).constData(), 0600), 0);
    }
    void release(const QString& name)
    {
        QFile go(program(name) + QStringLiteral(".go"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        go.write("go\n");
    }
    void remove(const QString& name) { QFile::remove(program(name)); }

    QString program(const QString& name) const { return m_dir.filePath(name); }
    // Every run of `name`, oldest first, each as its list of arguments.
    QList<QStringList> calls(const QString& name) const
    {
        QFile file(program(name) + QStringLiteral(".calls"));
        QList<QStringList> runs;
        if (!file.open(QIODevice::ReadOnly))
            return runs;
        QStringList arguments;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line == "--") {
                runs << arguments;
                arguments.clear();
            } else if (!line.isEmpty()) {
                arguments << QString::fromUtf8(line);
            }
        }
        return runs;
    }
    // Whether any of the stand-ins ran at all.
    bool anyRan() const
    {
        for (const char* name : {"pkexec", "apt-get", "xdg-open"}) {
            if (!calls(QLatin1String(name)).isEmpty())
                return true;
        }
        return false;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace velor::testing
