#pragma once

#include "report/profile_page.h"
#include "report/report_page.h"
#include "report/word_document.h"

#include <QImage>
#include <QString>

namespace velor::report {

// The report page of a profile. The page is drawn in its print look into the
// picture area; the examinee's particulars, the clinic and the saved interpretation fill the rest.
report::ReportRecord fillProfileReport(const ProfilePage& page, const report::ClinicDetails& clinic,
                                       const QString& savedInterpretation);

// The retest comparison, when the page has one, as the Word document's second page.
void addComparisonPage(WordDocumentContent& content, const ProfilePage& page);

} // namespace velor::report
