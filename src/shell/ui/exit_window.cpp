#include "shell/ui/exit_window.h"

#include "shell/ui/pictures.h"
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
    widgetkit::startWindow(*this, {"exitpro", firstCaption(), Qt::Tool | Qt::FramelessWindowHint});
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(widgetkit::twipsToPixels(4395), widgetkit::twipsToPixels(3330));
    setAutoFillBackground(true);
    QPalette teal = palette();
    teal.setColor(QPalette::Window, QColor(0x00, 0xc0, 0xc0));
    teal.setColor(QPalette::WindowText, Qt::black);
    setPalette(teal);
    setMouseTracking(true);

    auto* question = new QLabel(QStringLiteral("آيا براي خروج از برنامه اطمينان داريد"), this);
    question->setObjectName(QStringLiteral("lblQuestion"));
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    question->setFont(bold);
    question->setGeometry(10, 16, width() - 20, 50);

    m_check1 = new QCheckBox(firstCaption(), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setChecked(false);
    m_check1->setGeometry(20, 74, width() - 40, 30);

    const QSize size(76, 76);
    const int top = 118;
    // Confirm on the right, cancel on the left.
    m_k1 = picture("k1", confirmPicture(size, false), this);
    m_k2 = picture("k2", confirmPicture(size, true), this);
    m_c1 = picture("c1", cancelPicture(size, false), this);
    m_c2 = picture("c2", cancelPicture(size, true), this);
    const QRect right(width() - 40 - size.width(), top, size.width(), size.height());
    const QRect left(40, top, size.width(), size.height());
    m_k1->setGeometry(right);
    m_k2->setGeometry(right);
    m_c1->setGeometry(left);
    m_c2->setGeometry(left);
    m_k1->setToolTip(QStringLiteral("خروج"));
    m_k2->setToolTip(QStringLiteral("خروج"));
    m_c1->setToolTip(QStringLiteral("انصراف"));
    m_c2->setToolTip(QStringLiteral("انصراف"));
    // Picture buttons say what they do to a screen reader.
    for (QLabel* label : {m_k1, m_k2, m_c1, m_c2})
        label->setAccessibleName(label->toolTip());
    for (QLabel* label : {m_k1, m_k2, m_c1, m_c2})
        label->installEventFilter(this);
    showNormalPictures();

    // The hidden button that takes Esc: leaving, as confirm does.
    auto* command1 = new QPushButton(this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->hide();
    connect(command1, &QPushButton::clicked, this, &ExitWindow::confirm);
    m_command1 = command1;

    m_captionTimer.setObjectName(QStringLiteral("captionTimer"));
    m_captionTimer.setInterval(500);
    connect(&m_captionTimer, &QTimer::timeout, this, &ExitWindow::animateCaption);
    m_captionTimer.start();
}

void ExitWindow::showNormalPictures()
{
    m_k1->show();
    m_c1->show();
    m_k2->hide();
    m_c2->hide();
}

void ExitWindow::confirm()
{
    m_captionTimer.stop();
    emit confirmed(m_check1->isChecked());
}

void ExitWindow::animateCaption()
{
    // The caption alternates and the backup box shows it, so the box draws the eye.
    QString caption = windowTitle();
    if (caption.size() < 2)
        caption = firstCaption();
    else
        caption = caption == firstCaption() ? secondCaption() : firstCaption();
    setWindowTitle(caption);
    m_check1->setText(caption);
}

bool ExitWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        if (watched == m_k1) {
            m_k1->hide();
            m_k2->show();
        } else if (watched == m_c1) {
            m_c1->hide();
            m_c2->show();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_k2 || watched == m_k1) {
            confirm();
            return true;
        }
        if (watched == m_c2 || watched == m_c1) {
            m_captionTimer.stop();
            emit cancelled();
            return true;
        }
        break;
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
        emit confirmed(false);
    }
    event->accept();
}

void ExitWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_command1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExitWindow::mouseMoveEvent(QMouseEvent* event)
{
    showNormalPictures();
    QWidget::mouseMoveEvent(event);
}

} // namespace velor::shell
