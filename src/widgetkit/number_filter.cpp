#include "widgetkit/number_filter.h"

#include "common/digits.h"
#include "common/messages.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

namespace velor::widgetkit {

namespace {

bool isDigitText(const QString& text)
{
    return isAsciiDigits(normalizeDigits(text));
}

} // namespace

NumberOnlyFilter* NumberOnlyFilter::install(QLineEdit* box, MessageSink& messages)
{
    auto* filter = new NumberOnlyFilter(box, messages);
    box->installEventFilter(filter);
    // Text can arrive only by typing or by a digits-only paste.
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAcceptDrops(false);
    return filter;
}

NumberOnlyFilter::NumberOnlyFilter(QLineEdit* box, MessageSink& messages)
    : QObject(box), m_box(box), m_messages(messages)
{
    m_lastDigits = isDigitText(box->text()) ? normalizeDigits(box->text()) : QString();
    connect(box, &QLineEdit::textChanged, this, &NumberOnlyFilter::textChanged);
}

void NumberOnlyFilter::textChanged(const QString& text)
{
    if (m_repairing)
        return;
    // A window showing a stored value is not the user typing: the value is shown as it is stored.
    if (!m_box->hasFocus()) {
        m_lastDigits = text;
        return;
    }
    const QString ascii = normalizeDigits(text);
    const bool digits = text.isEmpty() || isDigitText(text);
    const QString shown = digits ? ascii : m_lastDigits;
    if (!digits)
        refuse();
    m_lastDigits = shown;
    if (shown == text)
        return;
    // The box says what it holds; the change the window sees next is the repaired text.
    m_repairing = true;
    const int cursor = m_box->cursorPosition();
    m_box->setText(shown);
    m_box->setCursorPosition(qMin(cursor, int(shown.size())));
    m_repairing = false;
}

void NumberOnlyFilter::refuse()
{
    QApplication::beep();
    m_messages.show(Message::selfClosing(QStringLiteral("شما بايد عدد وارد كنيد")));
}

bool NumberOnlyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    if (key->matches(QKeySequence::Paste)) {
        const QString pasted = QApplication::clipboard()->text().trimmed();
        if (isDigitText(pasted))
            m_box->insert(normalizeDigits(pasted));
        else
            refuse();
        return true;
    }
    const QString text = key->text();
    // Shortcuts (copy, select all, undo) and keys that type nothing pass.
    if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
        !text.at(0).isPrint())
        return false;
    if (!isDigitText(text)) {
        refuse();
        return true;
    }
    const QString ascii = normalizeDigits(text);
    if (ascii == text)
        return false;
    m_box->insert(ascii);
    return true;
}

} // namespace velor::widgetkit
