/*
 * Makes the PDF and Word reports of scored examinees, one at a time or as a run over a list.
 * open() has to succeed first, since it fills the scoring data and clinic details the other
 * methods draw on. profile() loads an examinee's record into a fresh score sheet, runs the scoring
 * commands on it and puts the result on a page; compareWith() may then add an earlier testing
 * before a writer takes the page. writeReports() repeats this per examinee: one whose profile
 * cannot be made is noted and passed over, while a file that cannot be written ends the run.
 */
#include "report/examinee_reports.h"

#include "content/inventory_content.h"
#include "registry/persian_calendar.h"
#include "report/profile_painter.h"
#include "report/profile_report.h"
#include "report/word_document.h"
#include "scoring/scoring_session.h"
#include "shell/shell_rules.h"
#include "storage/database.h"
#include "storage/examinee_store.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QDir>
#include <QFileInfo>

namespace velor::report {

namespace {

// What a file name of a report may hold at most, in UTF-8 bytes, before its extension: well under
// the 255 bytes of common file systems.
constexpr int kMostStemBytes = 150;

bool unsafeInFileName(QChar c)
{
    // The zero-width non-joiner belongs to Persian spelling; every other format character
    // (direction marks, embeddings, overrides, isolates) could turn the name around on screen.
    if (c == QChar(0x200C))
        return false;
    // Each QChar is judged alone, so a character stored as a surrogate pair counts as two unsafe
    // units and becomes two underscores.
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate ||
           category == QChar::Other_NotAssigned || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || QStringView(u"/\\:*?\"<>|").contains(c);
}

} // namespace

// The initialisation order matters: m_folder is declared before m_sources, which is built from the
// member because the parameter has been moved from by then.
ReportMaker::ReportMaker(QString folder) : m_folder(std::move(folder)), m_sources(m_folder) {}

ReportMaker::~ReportMaker() = default;

bool ReportMaker::open(QString* error)
{
    // The norms database is a local: it is needed until the scoring data has been built from it
    // and goes out of scope when open() returns.
    auto norms = Database::open(programPath(m_folder, schema::fileName(DbFile::Norms)), error);
    if (!norms || !m_sources.connect(error))
        return false;
    const std::optional<profile::ProfileSources::StoredClinic> clinic = m_sources.storedClinic(error);
    if (!clinic)
        return false;
    // An empty m_data is also how profile() recognises a maker that has not been opened.
    m_data = ScoringData::fromNormsDatabase(InventoryContent::builtIn(), *norms, error);
    if (!m_data)
        return false;
    // Asked for a picture that is not there, Qt still loads every image plugin looking for a reader.
    const QString logoPath = programPath(m_folder, schema::kLogoPicture);
    const QImage logo = clinic->showLogo && QFileInfo::exists(logoPath) ? QImage(logoPath) : QImage();
    m_clinic =
        ClinicDetails{clinic->name, clinic->address, shell::contactBlock(clinic->contacts), logo, clinic->showLogo};
    // An installation leaves the main database's clinic row empty; the clinic's own details then stand in.
    const profile::ProfileSources::ClinicHeader header = m_sources.clinicHeader();
    // Name and address fall back separately, so a header with a name but no address keeps its name
    // and takes the clinic's address. These two go on the profile page; m_clinic keeps the
    // clinic's own details for the PDF.
    m_headerName = header.name.isEmpty() ? clinic->name : header.name;
    m_headerAddress = header.address.isEmpty() ? clinic->address : header.address;
    return true;
}

std::optional<ReportMaker::Profile> ReportMaker::profile(const QString& code, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!m_data)
        return fail(QStringLiteral("پرونده هاي برنامه باز نشده است."));
    // Scores are checked before registration, so a code with neither gets the reason about missing
    // scores.
    if (!m_sources.hasFinalScores(code))
        return fail(QStringLiteral("آزمودني با كد %1 نمره نهايي ندارد؛ گزارش او ساخته نمي شود. ابتدا آزمون او را "
                                   "نمره گذاري كنيد.")
                        .arg(code));
    const std::optional<ExamineeRecord> examinee = loadExaminee(examinees(), code);
    if (!examinee)
        return fail(QStringLiteral("آزمودني با كد %1 در پرونده آزمودني ها نيست.").arg(code));

    // The profile exactly as quick scoring hands it to the profile window.
    ScoreSheet sheet;
    RecordingSink sink;
    loadIntoSheet(sheet, *examinee);
    showUnanswered(sheet, sink);
    // The commands need the loaded answers and the scoring data, and must run before
    // profileRecord() reads the sheet below. What the sink collects is not used here.
    runAllCommands(sheet, *m_data, sink);
    Profile made;
    made.page.setRecord(scoring::profileRecord(sheet));
    made.page.setClinic(m_headerName, m_headerAddress);
    made.page.setLogo(m_clinic.logo, m_clinic.showLogo);
    made.page.drawBars();
    made.page.computeCodes();
    // A missing interpretation is no failure; the report is made with an empty one.
    made.savedInterpretation = m_sources.savedInterpretation(code).value_or(QString());
    return made;
}

bool ReportMaker::compareWith(Profile& profile, const QString& earlierCode, QString* error)
{
    // The page is changed after loading has succeeded, so on failure the profile stays as it was.
    std::optional<profile::EarlierTesting> earlier = profile::loadEarlierTesting(examinees(), earlierCode, error);
    if (!earlier)
        return false;
    profile.page.setEarlier(std::move(earlier));
    return true;
}

bool ReportMaker::writePdf(const Profile& profile, const QString& path, QString* error)
{
    return writeReportPdf(path, fillProfileReport(profile.page, m_clinic, profile.savedInterpretation), error);
}

bool ReportMaker::writeWordDocument(const Profile& profile, const QString& path, QString* error)
{
    // Works on a copy, because the print look must not reach the caller's profile, which may still
    // be shown or written elsewhere.
    ProfilePage printed = profile.page;
    printed.setLook(Look::Print);
    WordDocumentContent content;
    // The picture is rendered at the same dpi the document is told, so the two must be set
    // together.
    content.pictureDpi = wordPictureDpi(kPageWidth);
    content.picture = renderProfilePage(printed, content.pictureDpi);
    content.headerLine = wordHeaderLine(printed.record());
    content.interpretation = profile.savedInterpretation;
    addComparisonPage(content, printed);
    return saveWordDocument(path, content, error);
}

std::optional<QString> storedTestDate(const QString& typed)
{
    const std::optional<PersianDate> date = persian::parseDate(typed);
    if (!date)
        return std::nullopt;
    // Rebuilt from the parsed numbers, not from the typed text: year 1402, month 5, day 7 gives
    // "1402/05/07".
    return QStringLiteral("%1/%2/%3")
        .arg(date->year, 4, 10, QChar(u'0'))
        .arg(date->month, 2, 10, QChar(u'0'))
        .arg(date->day, 2, 10, QChar(u'0'));
}

QString reportFileStem(const QString& code, const QString& name)
{
    QString stem;
    // Whitespace in the name is collapsed before unsafe characters are replaced, so a tab becomes
    // a space and not an underscore. Code " 12 " with name "A/B  C" gives "12-A_B C".
    const QString whole = code.trimmed() + u'-' + name.simplified();
    for (QChar c : whole)
        stem += unsafeInFileName(c) ? QChar(u'_') : c;
    while (stem.startsWith(u'.') || stem.startsWith(u' '))
        stem.remove(0, 1);
    // Cut on a whole character, never inside a surrogate pair.
    while (stem.toUtf8().size() > kMostStemBytes)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    // The cut above can leave a space at the end.
    stem = stem.trimmed();
    return stem.isEmpty() ? QStringLiteral("report") : stem;
}

ReportRunOutcome writeReports(ReportMaker& maker, const QList<ListedExaminee>& examinees, const ReportRun& run,
                              const ReportProgress& progress)
{
    ReportRunOutcome outcome;
    const int total = int(examinees.size());
    for (int i = 0; i < total; ++i) {
        const ListedExaminee& e = examinees[i];
        const QString name = e.firstName + u' ' + e.lastName;
        QString why;
        const std::optional<ReportMaker::Profile> profile = maker.profile(e.code, &why);
        if (!profile) {
            // Whatever reason profile() gives, the examinee is listed with it and the run goes on.
            outcome.skipped.append({e.code, name.trimmed(), why});
        } else {
            const QString stem = QDir(run.outFolder).filePath(reportFileStem(e.code, name));
            const QString pdf = stem + QStringLiteral(".pdf"), docx = stem + QStringLiteral(".docx");
            if (run.pdf && !maker.writePdf(*profile, pdf, &why)) {
                // Files finished earlier stay in outcome.written, including this examinee's PDF
                // when the Word document is the one that fails. Progress is not reported for the
                // examinee that failed.
                outcome.failure = why;
                return outcome;
            }
            if (run.pdf)
                outcome.written << pdf;
            if (run.docx && !maker.writeWordDocument(*profile, docx, &why)) {
                outcome.failure = why;
                return outcome;
            }
            if (run.docx)
                outcome.written << docx;
        }
        if (progress && !progress(i + 1, total)) {
            // Refusing after the last examinee is not a cancel, as nothing was left out: of 3, a
            // refusal after the second gives 2 < 3, true; after the third, 3 < 3, false.
            outcome.cancelled = i + 1 < total;
            return outcome;
        }
    }
    return outcome;
}

} // namespace velor::report
