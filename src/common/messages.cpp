/*
 * Builds the program's standard messages as plain values, which do nothing until passed to a
 * sink's show(), and implements the sink that records them and answers without a user.
 */
#include "common/messages.h"

#include "common/version.h"

namespace velor {

const QString& Message::selfClosingCaption()
{
    static const QString caption = QStringLiteral("پيام");
    return caption;
}

Message Message::selfClosing(const QString& text, int timerMs)
{
    return Message{text, selfClosingCaption(), MessageIcon::None, MessageButtons::Ok, timerMs, std::nullopt};
}

Message Message::timed(const QString& caption, const QString& text, int timerMs)
{
    // Message takes the text before the caption, the reverse of the parameters here; both are
    // QString, so a swap would still compile.
    return Message{text, caption, MessageIcon::None, MessageButtons::Ok, timerMs, std::nullopt};
}

Message Message::waiting(const QString& caption, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    return Message{text, caption, icon, buttons, 0, std::nullopt};
}

Message Message::question(const QString& caption, const QString& text, MessageIcon icon)
{
    Message m = waiting(caption, text, icon, MessageButtons::YesNo);
    m.defaultAnswer = MessageAnswer::No;
    return m;
}

Message Message::unsavedWork(const QString& text)
{
    Message m = waiting(QLatin1String(kProgramTitle), text, MessageIcon::Question, MessageButtons::SaveDiscardBack);
    m.defaultAnswer = MessageAnswer::Back;
    return m;
}

MessageAnswer RecordingSink::show(const Message& message)
{
    messages.append(message);
    // Queued answers go first, oldest first, whatever buttons the message has, so they must be
    // queued in the order the boxes appear.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    switch (message.buttons) {
    case MessageButtons::YesNo:
        return MessageAnswer::Yes;
    case MessageButtons::SaveDiscardBack:
        return MessageAnswer::Discard;
    case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
}

} // namespace velor
