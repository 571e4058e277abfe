#pragma once

#include <QString>

namespace velor::report {

// Where the profile's Word document is written: a setting of the program folder (the first line of
// the file word-document.txt beside skin/skin.txt), velor.docx in the user's documents folder when
// it is not set.
QString defaultWordDocumentPath();
QString wordDocumentPath(const QString& folder);
// Stores the path; false with the reason when the setting file cannot be written.
bool setWordDocumentPath(const QString& folder, const QString& path, QString* error = nullptr);

} // namespace velor::report
