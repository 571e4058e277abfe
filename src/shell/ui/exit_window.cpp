/*
 * Asks whether to leave the program and whether to take a backup first, and reports the answer by
 * signal. Mouse and keyboard events on the picture labels pass through the event filter, which
 * ends in confirm or cancel; Esc reaches cancel through a hidden button. The caption timer has two
 * uses: it alternates the caption, and while it runs the question is still unanswered. Both
 * answers stop it before they emit, so a close that follows does not answer a second time.
 */
#include "shell/ui/exit_window.h"

#include "shell/ui/pictures.h"
#include "widgetkit/accessible_widgets.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace velor::shell {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "exitpro";
constexpr char kQuestion[] = "lblQuestion";
constexpr char kBackupBox[] = "Check1";
constexpr char kConfirm[] = "k1";
constexpr char kConfirmHighlighted[] = "k2";
constexpr char kCancel[] = "c1";
constexpr char kCancelHighlighted[] = "c2";
constexpr char kEscapeButton[] = "Command1";
constexpr char kCaptionTimer[] = "captionTimer";
} // namespace names

// Makes one label that acts as a button. Mouse tracking lets it receive moves with no button held,
// which the highlighting in eventFilter needs.
QLabel* picture(const char* name, const QPixmap& pixmap, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(pixmap);
    label->setCursor(Qt::PointingHandCursor);
    label->setMouseTracking(true);
    return label;
}

} // namespace

// animateCaption compares the window title with this text, so the leading space is part of the
// value and must stay the same wherever the caption is set.
const QString& ExitWindow::firstCaption()
{
    static const QString text = QStringLiteral(" تهيه نسخه پشتيبان");
    return text;
}

const QString& ExitWindow::secondCaption()
{
    static const QString text = QStringLiteral("پشتيبان گيري");
    return text;
}

ExitWindow::ExitWindow(QWidget* parent) : QWidget(parent), m_captionTimer(this)
{
    // Borderless and not in the task bar.
    widgetkit::startWindow(*this, {names::kWindow, firstCaption(), Qt::Tool | Qt::FramelessWindowHint});
    // Closing only hides the window; the object stays until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(widgetkit::twipsToPixels(4395), widgetkit::twipsToPixels(3330));
    setAutoFillBackground(true);
    QPalette teal = palette();
    teal.setColor(QPalette::Window, QColor(0x00, 0xc0, 0xc0));
    teal.setColor(QPalette::WindowText, Qt::black);
    setPalette(teal);
    // The window needs moves without a pressed button too, so that mouseMoveEvent can put the
    // normal pictures back.
    setMouseTracking(true);

    auto* question = new QLabel(QStringLiteral("آيا براي خروج از برنامه اطمينان داريد"), this);
    question->setObjectName(QLatin1String(names::kQuestion));
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    question->setFont(bold);
    question->setGeometry(10, 16, width() - 20, 50);

    m_backupBox = new QCheckBox(firstCaption(), this);
    m_backupBox->setObjectName(QLatin1String(names::kBackupBox));
    m_backupBox->setChecked(false);
    m_backupBox->setGeometry(20, 74, width() - 40, 30);

    const QSize size(76, 76);
    const int top = 118;
    // Confirm on the right, cancel on the left.
    m_confirm = picture(names::kConfirm, confirmPicture(size, false), this);
    m_confirmHighlighted = picture(names::kConfirmHighlighted, confirmPicture(size, true), this);
    m_cancel = picture(names::kCancel, cancelPicture(size, false), this);
    m_cancelHighlighted = picture(names::kCancelHighlighted, cancelPicture(size, true), this);
    // The offset of 40 is kept at both edges, and each highlighted label gets exactly the place of
    // its normal one, so that swapping them looks like one picture changing.
    const QRect right(width() - 40 - size.width(), top, size.width(), size.height());
    const QRect left(40, top, size.width(), size.height());
    m_confirm->setGeometry(right);
    m_confirmHighlighted->setGeometry(right);
    m_cancel->setGeometry(left);
    m_cancelHighlighted->setGeometry(left);
    m_confirm->setToolTip(QStringLiteral("خروج"));
    m_confirmHighlighted->setToolTip(QStringLiteral("خروج"));
    m_cancel->setToolTip(QStringLiteral("انصراف"));
    m_cancelHighlighted->setToolTip(QStringLiteral("انصراف"));
    // Picture buttons say what they do to a screen reader.
    for (QLabel* label : {m_confirm, m_confirmHighlighted, m_cancel, m_cancelHighlighted}) {
        label->setProperty(widgetkit::AccessiblePictureButton::kPictureButton, true);
        label->setAccessibleName(label->toolTip());
    }
    m_backupBox->setAccessibleDescription(
        QStringLiteral("اگر زده شود، پيش از خروج از داده ها نسخه پشتيبان گرفته مي شود"));
    for (QLabel* label : {m_confirm, m_confirmHighlighted})
        label->setAccessibleDescription(QStringLiteral("برنامه را مي بندد"));
    for (QLabel* label : {m_cancel, m_cancelHighlighted})
        label->setAccessibleDescription(QStringLiteral("در برنامه مي ماند و به پنجره اصلي باز مي گردد"));
    // The highlighted labels are watched as well, because they lie under the pointer once the
    // normal ones are hidden and then receive the mouse release.
    for (QLabel* label : {m_confirm, m_confirmHighlighted, m_cancel, m_cancelHighlighted})
        label->installEventFilter(this);
    // The keyboard reaches both pictures: Tab goes backup box, confirm, cancel; Enter or Space
    // presses the one with the focus, which shows highlighted.
    for (QLabel* label : {m_confirm, m_cancel})
        label->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_backupBox, m_confirm);
    setTabOrder(m_confirm, m_cancel);
    // All four labels exist and share two places, so one of each pair must be hidden before the
    // window is shown.
    showNormalPictures();

    // The hidden button that takes Esc: staying in the program, as cancel does. Leaving is never
    // a key pressed by habit.
    m_escapeButton = new QPushButton(this);
    m_escapeButton->setObjectName(QLatin1String(names::kEscapeButton));
    // Hidden, the button takes no focus or clicks from the user, but click() in keyPressEvent
    // still makes it emit clicked.
    m_escapeButton->hide();
    connect(m_escapeButton, &QPushButton::clicked, this, &ExitWindow::cancel);
    m_confirm->setFocus();

    m_captionTimer.setObjectName(QLatin1String(names::kCaptionTimer));
    m_captionTimer.setInterval(500);
    connect(&m_captionTimer, &QTimer::timeout, this, &ExitWindow::animateCaption);
    m_captionTimer.start();
}

void ExitWindow::showNormalPictures()
{
    m_confirm->show();
    m_cancel->show();
    m_confirmHighlighted->hide();
    m_cancelHighlighted->hide();
}

// The timer is stopped before the signal goes out: if the receiver closes the window, closeEvent
// finds it inactive and does not emit confirmed again. The window does not close itself here; that
// is left to the receiver.
void ExitWindow::confirm()
{
    m_captionTimer.stop();
    emit confirmed(m_backupBox->isChecked());
}

void ExitWindow::cancel()
{
    m_captionTimer.stop();
    emit cancelled();
}

// The window title holds the state between ticks, so no separate flag is needed. The window starts
// with the first caption, so the first tick, after 500 ms, shows the second and the next one
// returns to the first. A title shorter than two characters starts again from the first caption.
void ExitWindow::animateCaption()
{
    // The caption alternates and the backup box shows it, so the box draws the eye.
    QString caption = windowTitle();
    if (caption.size() < 2)
        caption = firstCaption();
    else
        caption = caption == firstCaption() ? secondCaption() : firstCaption();
    setWindowTitle(caption);
    m_backupBox->setText(caption);
}

// Handles the events of the four picture labels. Returning true ends an event that has given an
// answer; the others go on to the base class and then to the label itself.
bool ExitWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        // Only the normal labels react here. A highlighted label is already showing, so a move
        // over it changes nothing in this filter.
        if (watched == m_confirm) {
            m_confirm->hide();
            m_confirmHighlighted->show();
        } else if (watched == m_cancel) {
            m_cancel->hide();
            m_cancelHighlighted->show();
        }
        break;
    case QEvent::MouseButtonRelease:
        // Either label of a pair counts, as the release may arrive at the normal one before a swap
        // has taken place.
        if (watched == m_confirmHighlighted || watched == m_confirm) {
            confirm();
            return true;
        }
        if (watched == m_cancelHighlighted || watched == m_cancel) {
            cancel();
            return true;
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Focus redraws the normal labels in place, since hiding a label would take its focus
        // away. When Tab goes from confirm to cancel, the FocusOut draws both plain and the
        // FocusIn then highlights cancel.
        if (watched == m_confirm || watched == m_cancel) {
            const bool focused = event->type() == QEvent::FocusIn;
            const QSize size = m_confirm->size();
            m_confirm->setPixmap(confirmPicture(size, focused && watched == m_confirm));
            m_cancel->setPixmap(cancelPicture(size, focused && watched == m_cancel));
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys are not consumed, so Esc can travel from the focused label up to the window's
        // keyPressEvent.
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
            break;
        if (watched == m_confirm) {
            confirm();
            return true;
        }
        if (watched == m_cancel) {
            cancel();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ExitWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the system (Alt+F4): the program ends, as the window is all that is left of it.
    if (m_captionTimer.isActive()) {
        m_captionTimer.stop();
        // The answer is always false here, even if the backup box is ticked, so closing this way
        // asks for no backup.
        emit confirmed(false);
    }
    event->accept();
}

void ExitWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through the button rather than calling cancel directly, so Esc and a click made by
        // code on that button take the same path.
        m_escapeButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A move that reaches the window itself, such as one over the free background, ends the
// highlighting. This is the counterpart of the swap in eventFilter, which has no case for leaving
// a label.
void ExitWindow::mouseMoveEvent(QMouseEvent* event)
{
    showNormalPictures();
    QWidget::mouseMoveEvent(event);
}

} // namespace velor::shell
