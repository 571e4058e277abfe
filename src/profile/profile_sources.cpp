#include "profile/profile_sources.h"

#include "shell/shell_rules.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace velor::profile {

namespace {

std::optional<QString> firstText(Database& db, const QString& sql, const QString& value)
{
    QSqlQuery q(db.handle());
    q.prepare(sql);
    if (!value.isNull())
        q.addBindValue(value);
    if (!q.exec())
        return std::nullopt;
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

ProfileSources::ProfileSources(QString folder) : m_folder(std::move(folder)) {}

ProfileSources::~ProfileSources() = default;

bool ProfileSources::connect(QString* error)
{
    m_main = Database::open(programPath(m_folder, schema::fileName(DbFile::Main)), error);
    m_library = Database::open(programPath(m_folder, schema::fileName(DbFile::Library)), error);
    return m_main && m_library;
}

ProfileSources::ClinicHeader ProfileSources::clinicHeader()
{
    ClinicHeader header;
    if (!m_main)
        return header;
    QSqlQuery q(m_main->handle());
    if (q.exec(QStringLiteral("SELECT Name, Adress FROM Theme ORDER BY rowid LIMIT 1")) && q.next()) {
        header.name = q.value(0).toString();
        header.address = q.value(1).toString();
    }
    return header;
}

std::optional<QString> ProfileSources::savedInterpretation(const QString& code)
{
    if (!m_main)
        return std::nullopt;
    return firstText(*m_main, QStringLiteral("SELECT Taf FROM IDE WHERE Code = ? ORDER BY rowid LIMIT 1"), code);
}

bool ProfileSources::saveInterpretation(const QString& code, const QString& text, QString* error)
{
    if (!m_main)
        return false;
    QSqlQuery q(m_main->handle());
    q.prepare(QStringLiteral(
        "UPDATE IDE SET Taf = ? WHERE rowid = (SELECT rowid FROM IDE WHERE Code = ? ORDER BY rowid LIMIT 1)"));
    q.addBindValue(text);
    q.addBindValue(code);
    const bool ok = q.exec() && q.numRowsAffected() == 1;
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

bool ProfileSources::hasFinalScores(const QString& code)
{
    if (!m_main)
        return false;
    QSqlQuery q(m_main->handle());
    q.prepare(QStringLiteral("SELECT 1 FROM nahaee WHERE Code = ? LIMIT 1"));
    q.addBindValue(code);
    return q.exec() && q.next();
}

std::optional<ProfileSources::StoredClinic> ProfileSources::storedClinic(QString* error)
{
    auto settings = Database::open(programPath(m_folder, schema::fileName(DbFile::Settings)), error);
    auto norms = settings ? Database::open(programPath(m_folder, schema::fileName(DbFile::Norms)), error) : nullptr;
    if (!settings || !norms)
        return std::nullopt;
    StoredClinic clinic;
    QSqlQuery theme(settings->handle());
    if (theme.exec(QStringLiteral("SELECT Name, Adress, T1, T2, T3, T4, T5, T6 FROM Theme ORDER BY rowid LIMIT 1")) &&
        theme.next()) {
        clinic.name = theme.value(0).toString();
        clinic.address = theme.value(1).toString();
        for (int i = 2; i < 8; ++i)
            clinic.contacts << theme.value(i).toString();
    }
    QSqlQuery flag(norms->handle());
    if (flag.exec(QStringLiteral("SELECT Ch2 FROM Test ORDER BY rowid LIMIT 1")) && flag.next())
        clinic.showLogo = shell::flagIsSet(flag.value(0).toString());
    return clinic;
}

std::function<std::optional<QString>(const QString&)> ProfileSources::paragraphs()
{
    Database* library = m_library.get();
    return [library](const QString& code) -> std::optional<QString> {
        if (!library)
            return std::nullopt;
        QSqlQuery q(library->handle());
        q.prepare(QStringLiteral("SELECT Topp FROM Taff WHERE code = ? ORDER BY rowid LIMIT 1"));
        q.addBindValue(code);
        if (!q.exec() || !q.next())
            return std::nullopt;
        return q.value(0).toString();
    };
}

} // namespace velor::profile
