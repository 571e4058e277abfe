#include "cli/report_command.h"

#include "content/inventory_content.h"
#include "profile/profile_sources.h"
#include "report/profile_page.h"
#include "report/profile_painter.h"
#include "report/profile_report.h"
#include "report/report_page.h"
#include "report/word_document.h"
#include "scoring/scoring_data.h"
#include "scoring/scoring_session.h"
#include "shell/shell_rules.h"
#include "storage/database.h"
#include "storage/examinee_store.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QImage>

namespace velor::cli {

namespace {

QString optionAfter(const QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// Paths read left to right inside a Persian line.
QString isolated(const QString& path)
{
    return QChar(0x2066) + path + QChar(0x2069);
}

} // namespace

int reportCommand(const QStringList& args, const QString& folder, const std::function<void(const QString&)>& out,
                  const std::function<void(const QString&)>& err)
{
    const QString pdfPath = optionAfter(args, QStringLiteral("--pdf"));
    const QString docxPath = optionAfter(args, QStringLiteral("--docx"));
    if (args.size() < 3 || args[2].startsWith(QStringLiteral("--")) || (pdfPath.isEmpty() && docxPath.isEmpty())) {
        err(QStringLiteral("usage: velor-cli report CODE [--pdf FILE] [--docx FILE]"));
        return 2;
    }
    const QString code = args[2];

    QString error;
    auto norms = Database::open(programPath(folder, schema::fileName(DbFile::Norms)), &error);
    profile::ProfileSources sources(folder);
    const std::optional<profile::ProfileSources::StoredClinic> clinic =
        norms && sources.connect(&error) ? sources.storedClinic(&error) : std::nullopt;
    if (!clinic) {
        err(error);
        return 1;
    }
    Database& main = *sources.examinees();
    if (!sources.hasFinalScores(code)) {
        err(QStringLiteral("آزمودني با كد %1 نمره نهايي ندارد؛ گزارش او ساخته نمي شود. ابتدا آزمون او را نمره "
                           "گذاري كنيد.")
                .arg(code));
        return 1;
    }
    const std::optional<ExamineeRecord> examinee = loadExaminee(main, code);
    const std::optional<ScoringData> data = ScoringData::fromNormsDatabase(InventoryContent::builtIn(), *norms, &error);
    if (!examinee || !data) {
        err(examinee ? error : QStringLiteral("آزمودني با كد %1 در پرونده آزمودني ها نيست.").arg(code));
        return 1;
    }

    // The profile exactly as quick scoring hands it to the profile window.
    ScoreSheet sheet;
    RecordingSink sink;
    loadIntoSheet(sheet, *examinee);
    showUnanswered(sheet, sink);
    runAllCommands(sheet, *data, sink);
    report::ProfilePage page;
    page.setRecord(scoring::profileRecord(sheet));

    profile::ProfileSources::ClinicHeader header = sources.clinicHeader();
    page.setClinic(header.name.isEmpty() ? clinic->name : header.name,
                   header.address.isEmpty() ? clinic->address : header.address);
    const QImage logo = clinic->showLogo ? QImage(programPath(folder, schema::kLogoPicture)) : QImage();
    page.setLogo(logo, clinic->showLogo);
    page.drawBars();
    page.computeCodes();
    const QString saved = sources.savedInterpretation(code).value_or(QString());

    int status = 0;
    if (!pdfPath.isEmpty()) {
        const report::ClinicDetails reportClinic{clinic->name, clinic->address, shell::contactBlock(clinic->contacts),
                                                 logo, clinic->showLogo};
        if (report::writeReportPdf(pdfPath, report::fillProfileReport(page, reportClinic, saved), &error)) {
            out(QStringLiteral("written ") + pdfPath);
        } else {
            err(QStringLiteral("گزارش PDF نوشته نشد: ") + isolated(pdfPath) + u' ' + error);
            status = 1;
        }
    }
    if (!docxPath.isEmpty()) {
        page.setLook(report::Look::Print);
        report::WordDocumentContent content;
        content.pictureDpi = report::wordPictureDpi(report::kPageWidth);
        content.picture = report::renderProfilePage(page, content.pictureDpi);
        content.headerLine = report::wordHeaderLine(page.record());
        content.interpretation = saved;
        if (report::saveWordDocument(docxPath, content, &error)) {
            out(QStringLiteral("written ") + docxPath);
        } else {
            err(QStringLiteral("فايل Word نوشته نشد: ") + isolated(docxPath) + u' ' + error);
            status = 1;
        }
    }
    return status;
}

} // namespace velor::cli
