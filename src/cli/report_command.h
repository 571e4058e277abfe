#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace velor::cli {

// `report CODE --pdf FILE` and/or `--docx FILE`: the profile's report page as PDF and its Word
// document, for an examinee of the program folder, rendered without a window; `--compare EARLIER`
// adds the comparison with an earlier testing of the same person as a second page.
// `report --since DATE --until DATE --out DIR [--pdf] [--docx]`: the reports of every examinee tested
// in those days (Jalali dates, either end may be left out), one file per examinee and format, in one run;
// examinees without final scores are listed as skipped. Needs a QGuiApplication. Returns the exit
// status: 0 done, 1 no final scores or a file not written, 2 usage.
int reportCommand(const QStringList& args, const QString& folder, const std::function<void(const QString&)>& out,
                  const std::function<void(const QString&)>& err);

} // namespace velor::cli
