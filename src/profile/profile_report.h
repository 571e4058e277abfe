#pragma once

#include "profile/profile_page.h"
#include "report/report_page.h"

#include <QImage>
#include <QString>

namespace velor::profile {

// The clinic's details as the main window holds them, for the report's header and footer.
struct ReportClinic {
    QString name;    // Text31
    QString address; // Text30
    QString contact; // Txtmosh: lines ending in CR LF
    QImage logo;     // null unless the show-logo setting is on
};

// FillProfileReport: the report page of a profile. The page is drawn in its print look into the
// picture area; the examinee's particulars, the clinic and the saved interpretation fill the rest.
report::Dr2Record FillProfileReport(const ProfilePage& page, const ReportClinic& clinic,
                                    const QString& savedInterpretation);

} // namespace velor::profile
