#pragma once

#include "profile/retest_comparison.h"
#include "scoring/profile_step.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace velor::report {

// The retest comparison as the second page of a report shows it: both testings and the 27 rows.
struct ComparisonPage {
    QString currentCode;
    QString currentName;
    QString currentDate;
    profile::EarlierTesting earlier;
    QList<profile::ComparisonRow> rows;
};

ComparisonPage comparisonPage(const ProfileRecord& current, const profile::EarlierTesting& earlier);

// The page's title line.
QString comparisonTitle(const ComparisonPage& page);
// The lines under the title that name both testings.
QStringList comparisonParticulars(const ComparisonPage& page);
// The table as text: the column heads, then one row per scale (code, name, earlier, current,
// difference, mark); the difference between left-to-right marks, so its sign stays before it.
QList<QStringList> comparisonTable(const ComparisonPage& page);

// Draws the comparison on the A4 sheet `page` stands for (as the report page is drawn): title, both
// testings, and the table with paired bars, the earlier testing's as an outline. Marked rows are set
// in bold on a shaded band.
void paintComparisonPage(QPainter& painter, const QRectF& page, const ComparisonPage& comparison);

} // namespace velor::report
