#include "common/messages.h"

namespace velor {

const QString& Message::selfClosingCaption()
{
    static const QString caption = QStringLiteral("پيام");
    return caption;
}

Message Message::selfClosing(const QString& text, int timerMs)
{
    return Message{text, selfClosingCaption(), MessageIcon::None, MessageButtons::Ok, timerMs};
}

Message Message::timed(const QString& caption, const QString& text, int timerMs)
{
    return Message{text, caption, MessageIcon::None, MessageButtons::Ok, timerMs};
}

Message Message::waiting(const QString& caption, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    return Message{text, caption, icon, buttons, 0};
}

MessageAnswer RecordingSink::show(const Message& message)
{
    messages.append(message);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

} // namespace velor
