#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace velor::widgetkit {

// What a screen reader is told of a drop-down. On Linux Qt names a drop-down by its chosen value,
// so once a value was chosen the caption ("جنس", "تحصيلات") was never said again. Here the name
// stays the caption (the accessible name, or the buddy label's text) and the chosen value is the
// value, as for a text box; the rest is Qt's drop-down: its list and text field as children, and
// opening the list as the action a click does.
class AccessibleComboBox : public QAccessibleWidget {
public:
    explicit AccessibleComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = isShowOnly();
        return state;
    }

    QStringList actionNames() const override
    {
        if (isShowOnly())
            return QAccessibleWidget::actionNames();
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // Both open the list, as a click does; the list open, pressing closes it again. A list
        // that only shows a value drops clicks, and so these actions.
        if (action == showMenuAction() || action == pressAction()) {
            if (isShowOnly())
                return;
            if (combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // A drop-down has no read-only mode of its own: a window that drops its clicks and keys to only
    // show a value says so with this property, and the list is then told as read-only.
    static constexpr char kShowOnly[] = "showOnly";

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    bool isShowOnly() const { return combo()->property(kShowOnly).toBool(); }

public:
    static QAccessibleInterface* make(const QString& className, QObject* object)
    {
        auto* combo = qobject_cast<QComboBox*>(object);
        if (className != QLatin1String("QComboBox") || !combo)
            return nullptr;
        return new AccessibleComboBox(combo);
    }
};

// A picture that works as a button (the exit window's confirm and cancel, the main window's
// banner): told as a button, and its press action is the click its window acts on, a left-button
// release on the picture, so a screen reader's press does exactly what a click does. A window marks
// such a picture with the property kPictureButton before it names it (naming makes the interface).
class AccessiblePictureButton : public QAccessibleWidget {
public:
    explicit AccessiblePictureButton(QLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    static constexpr char kPictureButton[] = "pictureButton";

    QStringList actionNames() const override { return QStringList{pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action != pressAction())
            return;
        const QPointF centre = QRectF(widget()->rect()).center();
        QMouseEvent release(QEvent::MouseButtonRelease, centre, widget()->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &release);
    }

    static QAccessibleInterface* make(const QString& className, QObject* object)
    {
        auto* label = qobject_cast<QLabel*>(object);
        if (className != QLatin1String("QLabel") || !label || !label->property(kPictureButton).toBool())
            return nullptr;
        return new AccessiblePictureButton(label);
    }
};

// Installs the interfaces above on the application, once, after it is made.
inline void installAccessibleWidgets()
{
    QAccessible::installFactory(&AccessibleComboBox::make);
    QAccessible::installFactory(&AccessiblePictureButton::make);
}

} // namespace velor::widgetkit
