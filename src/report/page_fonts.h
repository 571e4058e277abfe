#pragma once

#include <QFont>
#include <QString>

namespace velor::report {

// The page names Windows fonts ("B Nazanin", "Arabic Transparent", "Tahoma", "Arial"); here Persian
// text takes the bundled Vazirmatn and Latin text a plain sans, so pages look alike on every machine.
enum class Script { Persian, PersianPrint, Latin };

// PersianPrint: for pages that go to paper and PDF, a face with one glyph per letter, so the text
// stays searchable and copyable there.
// Loads the bundled faces once (also without a QApplication's font set-up, as the command line runs).
QString persianFamily();

// A font whose size is given in twips of the page (points x 20), for painting in page coordinates.
QFont pageFont(Script script, double points, bool bold);

} // namespace velor::report
