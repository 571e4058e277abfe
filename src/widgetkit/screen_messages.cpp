#include "widgetkit/screen_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace velor::widgetkit {

namespace {

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageAnswer ScreenMessages::show(const Message& message)
{
    QMessageBox box(QApplication::activeWindow());
    // Messages carry names and reasons taken from files: shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(message.caption);
    box.setText(message.text);
    box.setIcon(iconOf(message.icon));
    box.setLayoutDirection(Qt::RightToLeft);
    if (message.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("بله"));
        box.button(QMessageBox::No)->setText(QStringLiteral("خير"));
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("تاييد"));
        box.setDefaultButton(QMessageBox::Ok);
    }
    // The timer looks for a box by its caption, like the user would; a box captioned otherwise
    // stays until it is answered.
    if (message.timerMs > 0)
        QTimer::singleShot(message.timerMs, &box, [] { closeSelfClosingBoxes(); });
    const int result = box.exec();
    if (message.buttons == MessageButtons::YesNo)
        return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    return MessageAnswer::Ok;
}

int ScreenMessages::closeSelfClosingBoxes()
{
    QList<QPointer<QDialog>> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == Message::selfClosingCaption())
            found << dialog;
    }
    int closed = 0;
    for (const QPointer<QDialog>& dialog : found) {
        if (!dialog)
            continue;
        // Enter on the box, as a user would press it: the default button answers.
        dialog->activateWindow();
        auto* box = qobject_cast<QMessageBox*>(dialog.data());
        if (box && box->defaultButton())
            box->defaultButton()->click();
        else
            dialog->accept();
        ++closed;
    }
    return closed;
}

} // namespace velor::widgetkit
