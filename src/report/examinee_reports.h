#pragma once

#include "profile/profile_sources.h"
#include "report/profile_page.h"
#include "report/report_page.h"
#include "scoring/scoring_data.h"
#include "storage/examinee_listing.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velor::report {

// The reports of the examinees of one program folder, made without a window. The databases, the
// scoring data and the clinic are read once, however many reports follow.
class ReportMaker {
public:
    explicit ReportMaker(QString folder);
    ~ReportMaker();
    ReportMaker(const ReportMaker&) = delete;
    ReportMaker& operator=(const ReportMaker&) = delete;

    // False with a Persian reason when the folder's databases cannot be opened.
    bool open(QString* error);
    Database& examinees() { return *m_sources.examinees(); }

    // A scored examinee's profile as quick scoring hands it to the profile window, with the clinic's
    // details and the saved interpretation.
    struct Profile {
        ProfilePage page;
        QString savedInterpretation;
    };
    // Nullopt with a Persian reason when the examinee is not registered or has no final scores.
    std::optional<Profile> profile(const QString& code, QString* error);
    // The profile compared with an earlier testing (its stored final scores): the chart shows both,
    // and the PDF and the Word document carry the comparison as their second page. False with a
    // Persian reason when the earlier code has no final scores.
    bool compareWith(Profile& profile, const QString& earlierCode, QString* error);

    // Each written whole or not at all (the file is private to its owner, as every examinee file).
    bool writePdf(const Profile& profile, const QString& path, QString* error);
    bool writeWordDocument(const Profile& profile, const QString& path, QString* error);

private:
    QString m_folder;
    profile::ProfileSources m_sources;
    std::optional<ScoringData> m_data;
    ClinicDetails m_clinic;
    QString m_headerName;
    QString m_headerAddress;
};

// The test date as stored (yyyy/mm/dd, zero-padded) from a date typed as the program shows it:
// a Jalali year/month/day with Persian, Arabic-Indic or ASCII digits. Nullopt for anything else,
// or a day the calendar does not have.
std::optional<QString> storedTestDate(const QString& typed);

// The file name (without extension) of an examinee's report: code and name, with nothing a file
// system or a reader could take amiss: no separators or characters reserved on other systems, no
// control or direction characters (the zero-width non-joiner of Persian names stays), no leading
// dot, and short enough for any file system.
QString reportFileStem(const QString& code, const QString& name);

// A run of reports into one folder.
struct ReportRun {
    QString outFolder;
    bool pdf = true;
    bool docx = false;
};

struct SkippedExaminee {
    QString code;
    QString name;
    QString reason;
};

struct ReportRunOutcome {
    QStringList written; // the files, in the order they were written
    QList<SkippedExaminee> skipped;
    bool cancelled = false;
    QString failure; // why the run stopped early; empty when it did not
};

// Called after each examinee with the number done and the total; returning false cancels the run.
// A cancel takes effect between examinees, so no file is left half-written.
using ReportProgress = std::function<bool(int done, int total)>;

// Writes the report of each chosen examinee, one file per format, named by reportFileStem();
// examinees without final scores are skipped and listed. A file that cannot be written stops the run.
ReportRunOutcome writeReports(ReportMaker& maker, const QList<ListedExaminee>& examinees, const ReportRun& run,
                              const ReportProgress& progress = {});

} // namespace velor::report
