#pragma once

#include <QString>
#include <QStringList>

namespace velor::shell {

// The contact block printed under the clinic name: every non-empty value of T1..T6, in that order,
// each followed by CR LF.
QString contactBlock(const QStringList& values);

// A number box kept inside low..high: an empty box counts as low, a number outside the range is
// replaced by the nearer bound. `text` is what the box must show afterwards (unchanged when the
// number was already in range), `number` the value it stands for.
struct ClampedNumber {
    QString text;
    int number = 0;
    bool changed = false;
};
ClampedNumber clampNumberText(const QString& text, int low, int high);

} // namespace velor::shell
