#pragma once

#include <QAccessible>
#include <QObject>
#include <QStringList>
#include <QWidget>

namespace velor::testing {

// The controls a screen reader stops at, by role, in `iface` and below, that it could not name or
// describe: no name, or only the value they hold (a drop-down said as its chosen value, not as what
// it asks); no description, or one that only repeats the name. Table cells and pictures are named
// only: a cell's header says what it holds, a picture only decorates. Hidden controls are left out:
// a walk reaches them by opening their page first.
inline void collectUnspoken(QAccessibleInterface* iface, const QString& path, QStringList& problems)
{
    static const QList<QAccessible::Role> controls = {
        QAccessible::PushButton,   QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::SpinBox,  QAccessible::ProgressBar, QAccessible::Slider,
        QAccessible::Table,        QAccessible::List,     QAccessible::Tree,        QAccessible::Graphic,
        QAccessible::Link,         QAccessible::Cell,     QAccessible::ButtonMenu,  QAccessible::ButtonDropDown,
    };
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child || child->state().invisible)
            continue;
        const QString here = path + u'/' + (child->object() ? child->object()->objectName() : QString());
        const QAccessible::Role role = child->role();
        if (controls.contains(role)) {
            const QString name = child->text(QAccessible::Name).trimmed();
            const QString description = child->text(QAccessible::Description).trimmed();
            if (name.isEmpty() || (role == QAccessible::ComboBox && name == child->text(QAccessible::Value)))
                problems << here + QStringLiteral(" (role %1): no name but \"%2\"").arg(int(role)).arg(name);
            else if (role != QAccessible::Cell && role != QAccessible::Graphic &&
                     (description.isEmpty() || description == name))
                problems << here + QStringLiteral(" (role %1, \"%2\"): no description").arg(int(role)).arg(name);
        }
        collectUnspoken(child, here, problems);
    }
}

// The problems of every control shown in `window`, each on a line of its own.
inline QString unspokenControls(QWidget* window)
{
    QStringList problems;
    collectUnspoken(QAccessible::queryAccessibleInterface(window), window->objectName(), problems);
    return problems.join(u'\n');
}

} // namespace velor::testing
