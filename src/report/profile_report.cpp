/*
 * Turns a profile page into what the report writers need: a record whose picture and optional
 * second sheet are closures painted on demand, and the matching comparison content for the Word
 * document.
 */
#include "report/profile_report.h"

#include "report/comparison_page.h"
#include "report/profile_painter.h"

namespace velor::report {

report::ReportRecord fillProfileReport(const ProfilePage& page, const report::ClinicDetails& clinic,
                                       const QString& savedInterpretation)
{
    // The look is switched on a copy, so the caller's page keeps its own. The closure below holds
    // that copy by value rather than a reference to page, since it is called after this function
    // has returned.
    ProfilePage printed = page;
    printed.setLook(Look::Print);
    const ProfileRecord& r = page.record();

    report::ReportRecord record;
    record.paintPicture = [printed](QPainter& painter, const QRectF& target) {
        paintProfilePage(painter, target, printed);
    };
    record.paintedSize = QSizeF(kPageWidth, kPageHeight);
    report::fillClinic(record, clinic);
    record.testDate = r.details[9];
    record.code = r.details[0];
    record.group = r.details[6];
    record.name = r.details[1];
    record.gender = r.details[4];
    record.age = r.details[2];
    record.marital = r.details[3];
    record.education = r.details[5];
    record.inpatient = r.details[7];
    record.unanswered = QString::number(r.unanswered);
    record.interpretation = savedInterpretation;
    if (page.earlier()) {
        // The comparison is built now and moved into the closure's own storage, because r and page
        // are references that may not outlive this call.
        record.secondPage = [comparison = comparisonPage(r, *page.earlier())](QPainter& painter, const QRectF& sheet) {
            paintComparisonPage(painter, sheet, comparison);
        };
    }
    return record;
}

void addComparisonPage(WordDocumentContent& content, const ProfilePage& page)
{
    if (!page.earlier())
        return;
    const ComparisonPage comparison = comparisonPage(page.record(), *page.earlier());
    content.secondPageTitle = comparisonTitle(comparison);
    content.secondPageLines = comparisonParticulars(comparison);
    content.secondPageTable = comparisonTable(comparison);
}

} // namespace velor::report
