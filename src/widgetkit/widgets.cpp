/*
 * Builds and prepares the controls of the program's windows: Enter handling, names and
 * descriptions for screen readers, text direction, and the help panel. The functions keep no
 * state; they set properties on the widgets passed in and give the objects they make a Qt parent.
 * Captions, list items and inner text fields must be in place first, since the naming and aligning
 * calls work on what is there at that moment.
 */
#include "widgetkit/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace velor::widgetkit {

QPushButton* namedButton(const char* name, const QString& caption, QWidget* parent, QSize minimum)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    pressedByEnter(b);
    if (minimum.isValid())
        b->setMinimumSize(minimum);
    return b;
}

namespace {

// Enter on a button with the focus presses it. Not auto-default: in a dialog that would make a
// button the default for Enter typed in a box, and the window's own Enter would run twice.
class EnterPresses : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Number-pad Enter carries KeypadModifier, so that one is masked out; Enter with Ctrl,
        // Shift or Alt is not taken here.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        if (!button->isEnabled())
            return false;
        button->click();
        // True ends the event here, so the dialog does not act on the same Enter.
        return true;
    }
};

} // namespace

void pressedByEnter(QPushButton* button)
{
    button->setAutoDefault(false);
    button->installEventFilter(new EnterPresses(button));
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    return label;
}

// Removes each colon, not just a last one, then trims and joins spaces: "Name : " becomes "Name".
// A caption of colons alone gives an empty string, for which askLine() uses the title.
QString spokenCaption(const QString& caption)
{
    QString name = caption;
    name.remove(u':');
    return name.simplified();
}

void captionFor(QLabel* caption, QWidget* field)
{
    caption->setBuddy(field);
    field->setAccessibleName(spokenCaption(caption->text()));
    // The text field inside an editable drop-down is named after the drop-down too.
    if (auto* list = qobject_cast<QComboBox*>(field); list && list->lineEdit())
        list->lineEdit()->setAccessibleName(field->accessibleName());
}

void describe(QWidget* control, const QString& description)
{
    control->setAccessibleDescription(description);
    // lineEdit() is null until the drop-down is made editable, so this has to follow
    // setEditable().
    if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit())
        list->lineEdit()->setAccessibleDescription(description);
}

void describeControls(QWidget* root, std::initializer_list<std::pair<const char*, QString>> descriptions)
{
    for (const auto& [name, description] : descriptions) {
        QWidget* control = root->findChild<QWidget*>(QLatin1String(name));
        // A name that matches no child stops a debug build here; in a release build the assertion
        // is gone and the entry is skipped.
        Q_ASSERT_X(control, "describeControls", name);
        if (control)
            describe(control, description);
    }
}

// For display only: the two invisible marks make "/tmp/a" 8 characters long instead of 6, so the
// result no longer names the file.
QString leftToRight(const QString& latinText)
{
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + latinText + QChar(0x2069);
}

void showAsPath(QWidget* box)
{
    box->setLayoutDirection(Qt::LeftToRight);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void alignPersian(QWidget* box)
{
    const auto align = [](QTextDocument* document) {
        QTextOption option = document->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        document->setDefaultTextOption(option);
    };
    box->setLayoutDirection(Qt::RightToLeft);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        align(plain->document());
    else if (auto* rich = qobject_cast<QTextEdit*>(box))
        align(rich->document());
    else if (auto* combo = qobject_cast<QComboBox*>(box)) {
        if (combo->lineEdit())
            combo->lineEdit()->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        // Only the items present now are aligned; ones added later need another call.
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemData(i, QVariant(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter),
                               Qt::TextAlignmentRole);
    } else if (auto* label = qobject_cast<QLabel*>(box))
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | (label->alignment() & Qt::AlignVertical_Mask));
}

QPixmap clearPixmap(const QSize& size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // A size of 100 by 50 at a ratio of 2 gets 200 by 100 real pixels and still draws as 100 by
    // 50.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void castShadow(QWidget* panel)
{
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    panel->setGraphicsEffect(shadow);
}

QFrame* floatingHelpPanel(QWidget* window)
{
    auto* panel = new QFrame(window);
    panel->setObjectName(QStringLiteral("helpPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    castShadow(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    // Hidden explicitly, so showing the window does not bring the panel up with it.
    panel->hide();
    return panel;
}

void centreInWindow(QWidget* panel, QSize most)
{
    // The panel must have a parent, and a resized window needs another call.
    const QWidget* window = panel->parentWidget();
    // Leaves at least 20 pixels on each side. In an 800 by 600 window with `most` 500 by 700 the
    // panel becomes 500 by 560 at (150, 20).
    const QSize size(qMin(window->width() - 40, most.width()), qMin(window->height() - 40, most.height()));
    panel->setGeometry(
        QRect(QPoint((window->width() - size.width()) / 2, (window->height() - size.height()) / 2), size));
}

} // namespace velor::widgetkit
