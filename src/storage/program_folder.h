#pragma once

#include <QString>
#include <QStringList>

namespace velor {

// Where a copy of the program keeps its program folder when nothing on the command line or in the
// environment names one.
struct ProgramFolderPlaces {
    QString executableFolder;
    // True for a program installed under the system's prefix (/usr/bin), whose own folder no
    // clinician may write: its folder is then the clinic's, or one per user.
    bool installed = false;
    QString clinicConfig; // /etc/velor/velor.conf: `program-folder = DIR` names the clinic's folder
    QString dataHome;     // the XDG data home: the per-user folder is its "velor"

    // The places of the running program.
    static ProgramFolderPlaces ofThisProgram();
};

// The program folder holds the databases, skins and backups, and how it was chosen.
struct ProgramFolderChoice {
    QString path;
    enum class Source { Option, Environment, ExecutableFolder, Clinic, PerUser };
    Source source = Source::ExecutableFolder;
    // The clinic's folder is shared by the clinicians of a `velor` group: what the program creates
    // there is readable and writable by the group, never by others. Everywhere else by the owner only.
    bool sharedWithGroup() const { return source == Source::Clinic; }
    // An installed program lays out its clinic or per-user folder itself on first use.
    bool laidOutOnFirstUse() const { return source == Source::Clinic || source == Source::PerUser; }
};

// `--program-folder DIR` (or `--program-folder=DIR`), else the environment variable VELOR_HOME; else,
// for a program built from source, the folder of the executable; for an installed program the folder
// the clinic's configuration names, else the user's own under the XDG data home.
ProgramFolderChoice chooseProgramFolder(const QStringList& arguments,
                                        const ProgramFolderPlaces& places = ProgramFolderPlaces::ofThisProgram());
inline QString resolveProgramFolder(const QStringList& arguments)
{
    return chooseProgramFolder(arguments).path;
}

// Files the program creates from now on (databases, backups, reports, exports) are readable by
// their owner only, or by the owner and the clinic's group in a shared folder, whatever the umask
// the program was started with.
void keepNewFilesPrivate(const ProgramFolderChoice& folder);

// Creates a clinic or per-user folder that does not exist yet, private as above. False with a
// Persian message when it cannot be made.
bool makeProgramFolder(const ProgramFolderChoice& folder, QString* error);

// The arguments without the program-folder option, for commands that read their own.
QStringList withoutProgramFolderOption(const QStringList& arguments);

// A file of the program folder, given as relative path with "/" separators.
inline QString programPath(const QString& folder, const QString& relative)
{
    return folder + u'/' + relative;
}

} // namespace velor
