/*
 * Turns the arguments of the report command into files, either for one examinee or for a span of
 * test days. The presence of --out picks the way, and the argument shape is checked before the
 * program folder is opened. Both ways then share one opened ReportMaker. Texts for the user leave
 * only through the out and err callbacks, and the returned number is the exit status.
 */
#include "cli/report_command.h"

#include "report/examinee_reports.h"
#include "storage/examinee_listing.h"

#include <QDir>

namespace velor::cli {

namespace {

QString optionAfter(const QStringList& args, const QString& name)
{
    // An option followed by another option has no value.
    const qsizetype i = args.indexOf(name);
    // A missing option and one without a value both give an empty string, so callers that must
    // tell them apart also ask args.contains.
    return i >= 0 && i + 1 < args.size() && !args[i + 1].startsWith(QStringLiteral("--")) ? args[i + 1] : QString();
}

// Paths read left to right inside a Persian line.
QString isolated(const QString& path)
{
    return QChar(0x2066) + path + QChar(0x2069);
}

const QString kUsage = QStringLiteral("usage: velor-cli report CODE [--pdf FILE] [--docx FILE] [--compare EARLIER]\n"
                                      "       velor-cli report --since DATE --until DATE --out DIR [--pdf] [--docx]");

// `report --since DATE --until DATE --out DIR [--pdf] [--docx]`: every report of the days in one run.
int dayReports(const QStringList& args, report::ReportMaker& maker, const std::function<void(const QString&)>& out,
               const std::function<void(const QString&)>& err)
{
    // Not empty here: reportCommand has already refused --out without a folder.
    const QString outFolder = optionAfter(args, QStringLiteral("--out"));
    ReportChoice choice;
    for (const auto& [option, stored] : {std::pair{QStringLiteral("--since"), &choice.fromDate},
                                         std::pair{QStringLiteral("--until"), &choice.untilDate}}) {
        // Presence is tested on its own, so an option typed without a date goes to storedTestDate
        // as empty text instead of counting as an open end.
        if (!args.contains(option))
            continue;
        const std::optional<QString> date = report::storedTestDate(optionAfter(args, option));
        if (!date) {
            err(QStringLiteral("تاريخ %1 پذيرفته نيست؛ تاريخ را به صورت سال/ماه/روز شمسي بنويسيد، مانند 1403/05/20.")
                    .arg(isolated(optionAfter(args, option))));
            return 2;
        }
        *stored = *date;
    }
    report::ReportRun run;
    run.outFolder = outFolder;
    run.pdf = args.contains(QStringLiteral("--pdf"));
    run.docx = args.contains(QStringLiteral("--docx"));
    if (!run.pdf && !run.docx)
        run.pdf = true;
    // Made after the dates are checked, so a mistyped date leaves no new folder behind.
    if (!QDir().mkpath(outFolder)) {
        err(QStringLiteral("پوشه %1 ساخته نشد.").arg(isolated(outFolder)));
        return 1;
    }
    ExamineeListing listing(maker.examinees());
    const std::optional<QList<ListedExaminee>> chosen = listing.chosenExaminees(choice);
    if (!chosen) {
        err(listing.lastError());
        return 1;
    }
    const report::ReportRunOutcome outcome = report::writeReports(maker, *chosen, run);
    // Listed before the failure is looked at, so a run that broke off still names what it wrote.
    // Skipped examinees alone leave the status at 0.
    for (const QString& file : outcome.written)
        out(QStringLiteral("written ") + file);
    for (const report::SkippedExaminee& s : outcome.skipped)
        out(QStringLiteral("skipped %1 %2: %3").arg(s.code, s.name, s.reason));
    if (!outcome.failure.isEmpty()) {
        err(outcome.failure);
        return 1;
    }
    out(QStringLiteral("%1 file(s) written, %2 examinee(s) skipped")
            .arg(outcome.written.size())
            .arg(outcome.skipped.size()));
    return 0;
}

} // namespace

int reportCommand(const QStringList& args, const QString& folder, const std::function<void(const QString&)>& out,
                  const std::function<void(const QString&)>& err)
{
    const bool manyReports = args.contains(QStringLiteral("--out"));
    const QString pdfPath = manyReports ? QString() : optionAfter(args, QStringLiteral("--pdf"));
    const QString docxPath = manyReports ? QString() : optionAfter(args, QStringLiteral("--docx"));
    const QString earlierCode = optionAfter(args, QStringLiteral("--compare"));
    const bool oneReport = args.size() >= 3 && !args[2].startsWith(QStringLiteral("--")) &&
                           (!pdfPath.isEmpty() || !docxPath.isEmpty()) &&
                           (!args.contains(QStringLiteral("--compare")) || !earlierCode.isEmpty());
    // The usage test is one choice: with --out, a folder is required and --compare is refused;
    // without it, oneReport must hold. So `report --pdf a.pdf 12` is refused, because the code has
    // to stand at args[2].
    if (manyReports ? optionAfter(args, QStringLiteral("--out")).isEmpty() || args.contains(QStringLiteral("--compare"))
                    : !oneReport) {
        err(kUsage);
        return 2;
    }

    QString error;
    report::ReportMaker maker(folder);
    if (!maker.open(&error)) {
        err(error);
        return 1;
    }
    if (manyReports)
        return dayReports(args, maker, out, err);

    const QString code = args[2];
    std::optional<report::ReportMaker::Profile> profile = maker.profile(code, &error);
    // The comparison is made before either file is written, so an unusable earlier code ends the
    // command with no output.
    if (!profile || (!earlierCode.isEmpty() && !maker.compareWith(*profile, earlierCode, &error))) {
        err(error);
        return 1;
    }
    // The two formats are independent: if the PDF fails and the Word document succeeds, the second
    // is still reported as written and the status is 1.
    int status = 0;
    if (!pdfPath.isEmpty()) {
        if (maker.writePdf(*profile, pdfPath, &error)) {
            out(QStringLiteral("written ") + pdfPath);
        } else {
            err(QStringLiteral("گزارش PDF نوشته نشد: ") + isolated(pdfPath) + u' ' + error);
            status = 1;
        }
    }
    if (!docxPath.isEmpty()) {
        if (maker.writeWordDocument(*profile, docxPath, &error)) {
            out(QStringLiteral("written ") + docxPath);
        } else {
            err(QStringLiteral("فايل Word نوشته نشد: ") + isolated(docxPath) + u' ' + error);
            status = 1;
        }
    }
    return status;
}

} // namespace velor::cli
