#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace velor::report {

// What the Word document of a profile holds: the captured page, the header line and the saved
// interpretation, right to left and justified.
struct WordDocumentContent {
    QImage picture;         // the page in its print look
    double pictureDpi = 0;  // its resolution, so the document shows it at its printed size
    QString headerLine;     // the examinee strip without group and date
    QString interpretation; // the saved text; lines end in CR LF
    // A second page after a page break (the retest comparison): its title, lines of text, and a table
    // whose first row holds the heads. No second page when the table is empty.
    QString secondPageTitle;
    QStringList secondPageLines;
    QList<QStringList> secondPageTable;
};

// The resolution, in dots per inch of the picture's own size, at which a picture `pictureWidthTwips`
// wide prints at 300 dpi where the document shows it (the width between the margins).
double wordPictureDpi(double pictureWidthTwips);

// Writes the complete .docx (WordprocessingML in a zip package) to `out`. False, with a description
// in `error`, when it could not be built or written.
bool writeWordDocument(QIODevice& out, const WordDocumentContent& content, QString* error = nullptr);

// Writes the document to `path` in one piece: the file is replaced only once it is complete.
bool saveWordDocument(const QString& path, const WordDocumentContent& content, QString* error = nullptr);

} // namespace velor::report
