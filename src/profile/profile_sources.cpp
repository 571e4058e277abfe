#include "profile/profile_sources.h"

#include "storage/content_store.h"
#include "storage/database.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "storage/settings_store.h"

namespace velor::profile {

ProfileSources::ProfileSources(QString folder) : m_folder(std::move(folder)) {}

ProfileSources::~ProfileSources() = default;

bool ProfileSources::connect(QString* error)
{
    m_databases = ProgramDatabases();
    return m_databases.open(m_folder,
                            ProgramDatabases::Main | ProgramDatabases::Paragraphs | ProgramDatabases::Examinees, error);
}

ProfileSources::ClinicHeader ProfileSources::clinicHeader()
{
    ClinicHeader header;
    if (!m_databases.main)
        return header;
    const ClinicDetails stored = readClinicDetails(*m_databases.main);
    header.name = stored.name;
    header.address = stored.address;
    return header;
}

std::optional<QString> ProfileSources::savedInterpretation(const QString& code)
{
    if (!examinees())
        return std::nullopt;
    return velor::savedInterpretation(*examinees(), code);
}

bool ProfileSources::saveInterpretation(const QString& code, const QString& text, QString* error)
{
    return examinees() && velor::saveInterpretation(*examinees(), code, text, error);
}

bool ProfileSources::hasFinalScores(const QString& code)
{
    return examinees() && velor::hasFinalScores(*examinees(), code);
}

std::optional<ProfileSources::StoredClinic> ProfileSources::storedClinic(QString* error)
{
    ProgramDatabases files;
    if (!files.open(m_folder, ProgramDatabases::Settings | ProgramDatabases::Norms, error))
        return std::nullopt;
    const ClinicDetails stored = readClinicDetails(*files.settings);
    StoredClinic clinic;
    clinic.name = stored.name;
    clinic.address = stored.address;
    clinic.contacts = stored.contacts();
    clinic.showLogo = readShowLogo(*files.norms);
    return clinic;
}

std::function<std::optional<QString>(const QString&)> ProfileSources::paragraphs()
{
    Database* library = m_databases.paragraphs.get();
    return [library](const QString& code) -> std::optional<QString> {
        return library ? paragraph(*library, code) : std::nullopt;
    };
}

} // namespace velor::profile
