/*
 * Reads the server connection values from a small text file of "name = value" lines, writes them
 * back in the same form, and builds the texts that name the server in messages. Reading goes line
 * by line and stops at the first line it cannot accept; whether the required names were present is
 * checked only after the last line. "No file" and "bad file" both come back as nullopt, so a
 * caller has to look at the error text to tell them apart.
 */
#include "storage/server_settings.h"

#include "storage/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velor {

QString ServerSettings::describe() const
{
    // The two-argument arg fills %1 and %2 in one pass, then each later arg fills the lowest
    // marker still left, so the order of the calls puts the port after the colon.
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

QString serverUnreachableMessage(const ServerSettings& settings)
{
    return QStringLiteral("سرور پايگاه داده %1 در دسترس نيست.").arg(settings.describe());
}

namespace {

// A host, database or user name with a blank, "=", a quote or a backslash could carry more
// connection options ("db.lan password=..."): such a value is refused, and never shown, since what
// follows the blank may be a password.
bool mayHideOptions(const QString& value)
{
    for (const QChar c : value) {
        // The control category catches characters such as NUL that isSpace does not count as
        // blanks. In "db.lan password=x" the blank after "lan" already ends the search.
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'=' || c == u'\'' || c == u'"' || c == u'\\')
            return true;
    }
    return false;
}

} // namespace

std::optional<ServerSettings> readServerSettings(const QString& programFolder, QString* error)
{
    const QString path = programPath(programFolder, server::kSettingsFile);
    const QString shown = QDir::toNativeSeparators(path);
    // Returns the empty optional itself, so every refusal below is a single return statement; the
    // text is dropped when the caller passed no error string.
    const auto fail = [&](const QString& why) -> std::optional<ServerSettings> {
        if (error)
            *error = QStringLiteral("فايل تنظيم سرور %1 درست نيست: %2").arg(shown, why);
        return std::nullopt;
    };
    // Cleared before the existence test, so text from an earlier call cannot make a missing file
    // look like a faulty one.
    if (error)
        error->clear();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // A settings file is a few lines; anything much larger is not one.
    if (file.size() > 64 * 1024)
        return fail(QStringLiteral("فايل بيش از اندازه بزرگ است"));

    ServerSettings settings;
    bool hasHost = false, hasDatabase = false, hasUser = false;
    int lineNumber = 0;
    // Splitting at "\n" leaves a "\r" on lines with Windows endings, which trimmed() removes.
    // Skipped lines are counted too, so the number in a message is the one an editor shows.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        ++lineNumber;
        const QString line = QString::fromUtf8(raw).trimmed();
        // Section headings are skipped, not interpreted. A comment is recognised only at the start
        // of a line: "port = 5432 # main" keeps the tail in the value and fails as a number.
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        // The first "=" divides the line, so "host = a=b" has the value "a=b", which the check
        // below then refuses.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return fail(QStringLiteral("سطر %1 به شكل نام = مقدار نيست").arg(lineNumber));
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // Runs before anything is stored, and its message gives only the name and the line. The
        // numeric settings need no such check, since toInt accepts nothing but a number.
        if ((key == u"host" || key == u"database" || key == u"dbname" || key == u"user") && mayHideOptions(value))
            return fail(QStringLiteral("مقدار %1 در سطر %2 فاصله، = ، گيومه يا \\ دارد و پذيرفته نيست "
                                       "(مقدار براي حفظ رمزهاي احتمالي نشان داده نمي شود)")
                            .arg(key)
                            .arg(lineNumber));
        if (key == u"host") {
            settings.host = value;
            // An empty value counts as missing. When a name is repeated the last line wins, so a
            // later "host =" undoes an earlier good one.
            hasHost = !value.isEmpty();
        } else if (key == u"port") {
            bool ok = false;
            settings.port = value.toInt(&ok);
            // "70000" converts but fails the range, while "abc" fails the conversion. Without a
            // port line the default of the struct stays.
            if (!ok || settings.port < 1 || settings.port > 65535)
                return fail(QStringLiteral("درگاه (port) بايد عددي از 1 تا 65535 باشد"));
        } else if (key == u"database" || key == u"dbname") {
            settings.database = value;
            hasDatabase = !value.isEmpty();
        } else if (key == u"user") {
            settings.user = value;
            hasUser = !value.isEmpty();
        } else if (key == u"connect_timeout") {
            bool ok = false;
            settings.connectTimeoutSeconds = value.toInt(&ok);
            if (!ok || settings.connectTimeoutSeconds < 1 || settings.connectTimeoutSeconds > 600)
                return fail(QStringLiteral("connect_timeout بايد عددي از 1 تا 600 ثانيه باشد"));
        } else if (key.contains(QStringLiteral("pass"))) {
            // Refused rather than used, so a password typed here is not left lying in the clear.
            return fail(QStringLiteral("رمز عبور در اين فايل نگهداري نمي شود؛ آن را در فايل رمز PostgreSQL "
                                       "(pgpass) يا متغير PGPASSWORD بگذاريد و از اين فايل پاك كنيد"));
        } else {
            // An unknown name stops the reading, so a slip such as "prot = 5433" is reported
            // instead of leaving the port at 5432 unnoticed.
            return fail(QStringLiteral("نام %1 در سطر %2 شناخته نيست").arg(key).arg(lineNumber));
        }
    }
    // "database" and "dbname" set the same flag, so either satisfies the requirement.
    if (!hasHost || !hasDatabase || !hasUser)
        return fail(QStringLiteral("host و database و user هر سه لازم است"));
    return settings;
}

bool writeServerSettings(const QString& programFolder, const ServerSettings& s, QString* error)
{
    // Each field is written, defaults included, under a name readServerSettings accepts.
    const QString text = QStringLiteral("host = %1\nport = %2\ndatabase = %3\nuser = %4\nconnect_timeout = %5\n")
                             .arg(s.host)
                             .arg(s.port)
                             .arg(s.database, s.user)
                             .arg(s.connectTimeoutSeconds);
    QFile file(programPath(programFolder, server::kSettingsFile));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velor
