#pragma once

#include <QByteArray>

namespace velor::report {

// Qt's PDF writer tells a reader which letters a glyph stands for by looking the glyph up in the
// font's character map, where Arabic-script joined shapes are listed under their presentation
// forms and the space glyph under TAB. Copied or searched, Persian text then came out as shapes no
// one types, with words run together. This rewrites the writer's character maps (ToUnicode) so
// every shape gives its letter (a ligature its letters) and the space a space; the pages themselves
// are left byte for byte. A document without such maps, or one it cannot read, is returned as it is.
QByteArray withLettersInTextLayer(const QByteArray& pdf);

} // namespace velor::report
