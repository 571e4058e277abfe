/*
 * Shows a message as a modal box and hands back which button answered it. The owner window comes
 * first, taken from the active windows or from the last one that held the focus, which an
 * application-wide connection keeps recording. The box is then filled, captioned in Persian and
 * run, and the clicked button is mapped back to an answer. A message's timer fires inside that run
 * and clicks the default button of boxes found by caption, so a timed answer comes back the same
 * way as a user's click.
 */
#include "widgetkit/screen_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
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

namespace {

// Dialogs that only ask and go: they never own a message box.
bool isPassingDialog(const QWidget* window)
{
    return qobject_cast<const QFileDialog*>(window) || qobject_cast<const QInputDialog*>(window) ||
           qobject_cast<const QMessageBox*>(window);
}

// A QPointer turns null when its window is destroyed, so ownerWindow() is not handed a dead one.
// The reference lets the focus handler and ownerWindow() share this single record.
QPointer<QWidget>& lastWorkedWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Connects once per process. Before the application object exists it returns with the flag still
// unset, so a later call can connect; ownerWindow() therefore calls it again.
void followFocus()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        // `now` is null when the focus leaves the program; the record then keeps the window it
        // had.
        QWidget* window = now ? now->window() : nullptr;
        if (window && !isPassingDialog(window))
            lastWorkedWindow() = window;
    });
}

// A Persian caption must fit its button whatever padding the skin gives buttons.
void makeRoom(QAbstractButton* button)
{
    // Measures the caption, so it must run after setText(). A caption 60 pixels wide in a font 20
    // high asks for at least 108 by 34; a larger minimum already set stays.
    const QFontMetrics metrics(button->font());
    button->setMinimumWidth(qMax(button->minimumWidth(), metrics.horizontalAdvance(button->text()) + 48));
    button->setMinimumHeight(qMax(button->minimumHeight(), metrics.height() + 14));
}

QMessageBox::StandardButton buttonOf(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok:
        return QMessageBox::Ok;
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    case MessageAnswer::Save:
        return QMessageBox::Save;
    case MessageAnswer::Discard:
        return QMessageBox::Discard;
    // Cancel stands in for Back here, and show() turns Cancel into Back again.
    case MessageAnswer::Back:
        return QMessageBox::Cancel;
    }
    return QMessageBox::NoButton;
}

} // namespace

ScreenMessages::ScreenMessages()
{
    followFocus();
}

QWidget* ScreenMessages::ownerWindow()
{
    followFocus();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !isPassingDialog(modal))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && !isPassingDialog(active))
        return active;
    QWidget* last = lastWorkedWindow();
    if (last && last->isVisible())
        return last;
    // Nothing was focused yet (start-up): the visible program window, if there is one.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The bits of Qt::Popup are also part of Qt::Tool and Qt::SplashScreen, so those windows
        // are passed over as well.
        if (window->isVisible() && !isPassingDialog(window) && window->isWindow() &&
            !window->windowFlags().testFlag(Qt::ToolTip) && !window->windowFlags().testFlag(Qt::Popup))
            return window;
    }
    return nullptr;
}

MessageAnswer ScreenMessages::show(const Message& message)
{
    QMessageBox box(ownerWindow());
    // Messages carry names and reasons taken from files: shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(message.caption);
    box.setText(message.text);
    box.setIcon(iconOf(message.icon));
    // The icon's picture says its kind to a screen reader.
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        switch (box.icon()) {
        case QMessageBox::Information:
            icon->setAccessibleName(QStringLiteral("اطلاع"));
            break;
        case QMessageBox::Warning:
            icon->setAccessibleName(QStringLiteral("هشدار"));
            break;
        case QMessageBox::Critical:
            icon->setAccessibleName(QStringLiteral("خطا"));
            break;
        case QMessageBox::Question:
            icon->setAccessibleName(QStringLiteral("پرسش"));
            break;
        case QMessageBox::NoIcon:
            break;
        }
    }
    box.setLayoutDirection(Qt::RightToLeft);
    // Used when the message names no default: Enter then means Yes for a yes/no question and Back
    // for the save question.
    MessageAnswer fallback = MessageAnswer::Ok;
    switch (message.buttons) {
    case MessageButtons::YesNo:
        // button() finds only buttons already added, so the set comes before the captions.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("بله"));
        box.button(QMessageBox::No)->setText(QStringLiteral("خير"));
        box.setEscapeButton(QMessageBox::No);
        fallback = MessageAnswer::Yes;
        break;
    case MessageButtons::SaveDiscardBack:
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.button(QMessageBox::Save)->setText(QStringLiteral("ذخيره"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("ذخيره نشود"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("بازگشت"));
        box.setEscapeButton(QMessageBox::Cancel);
        fallback = MessageAnswer::Back;
        break;
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("تاييد"));
        break;
    }
    // Each button says what it leads to after its caption; the question itself is the box's text.
    const std::pair<QMessageBox::StandardButton, QString> descriptions[] = {
        {QMessageBox::Yes, QStringLiteral("به پرسش بالا پاسخ مثبت مي دهد")},
        {QMessageBox::No, QStringLiteral("به پرسش بالا پاسخ منفي مي دهد")},
        {QMessageBox::Save, QStringLiteral("كار انجام شده را ذخيره مي كند و ادامه مي دهد")},
        {QMessageBox::Discard, QStringLiteral("كار انجام شده را كنار مي گذارد و ادامه مي دهد")},
        {QMessageBox::Cancel, QStringLiteral("به پنجره باز مي گردد و چيزي از دست نمي رود")},
        {QMessageBox::Ok, QStringLiteral("پيام را مي بندد")},
    };
    // button() is null for the buttons this box does not have, so only those present are
    // described.
    for (const auto& [button, description] : descriptions) {
        if (QAbstractButton* b = box.button(button))
            b->setAccessibleDescription(description);
    }
    // This is also the button closeSelfClosingBoxes() clicks when the time is up. Qt ignores a
    // default the box has no button for.
    box.setDefaultButton(buttonOf(message.defaultAnswer.value_or(fallback)));
    for (QAbstractButton* button : box.buttons())
        makeRoom(button);
    // The timer looks for a box by its caption, like the user would; a box captioned otherwise
    // stays until it is answered.
    if (message.timerMs > 0)
        QTimer::singleShot(message.timerMs, &box, [] { closeSelfClosingBoxes(); });
    // Blocks in a nested event loop, where the timer can fire. The timer is bound to the box, so a
    // box answered sooner takes its pending timer with it.
    box.exec();
    // Ok is not listed: it takes the default branch, as does a box with no clicked button, and
    // ends at the return for its kind of question below.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Save:
        return MessageAnswer::Save;
    case QMessageBox::Discard:
        return MessageAnswer::Discard;
    case QMessageBox::Cancel:
        return MessageAnswer::Back;
    default:
        break;
    }
    // Closed without a button (window frame): the safe answer.
    if (message.buttons == MessageButtons::YesNo)
        return MessageAnswer::No;
    if (message.buttons == MessageButtons::SaveDiscardBack)
        return MessageAnswer::Back;
    return MessageAnswer::Ok;
}

int ScreenMessages::closeSelfClosingBoxes()
{
    // Collected before any is closed, because a click can run code that destroys other dialogs;
    // their pointers then read null and are skipped.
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
        // A click sets clickedButton(), which show() reads for its answer; a bare accept() would
        // leave it unset. Other dialogs, and boxes without a default button, are accepted.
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
