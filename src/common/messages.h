#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace velor {

enum class MessageIcon { None, Information, Warning, Error, Exclamation, Question };
enum class MessageButtons { Ok, YesNo, SaveDiscardBack };
// SaveDiscardBack answers Save, Discard or Back (stay where the user was, nothing changed).
enum class MessageAnswer { Ok, Yes, No, Save, Discard, Back };

// A message the program shows the user. When a timer is armed the box is closed after it
// only if its caption is exactly "پيام" (a self-closing message); any other box waits.
struct Message {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    int timerMs = 0; // 0: no timer
    // The button Enter presses; unset: OK, Yes, or Back for the three-way question.
    std::optional<MessageAnswer> defaultAnswer;

    static const QString& selfClosingCaption();
    bool isSelfClosing() const { return timerMs > 0 && caption == selfClosingCaption(); }

    // Caption "پيام", one OK, no icon, closed by its timer (1000 ms unless a caller says 2000).
    static Message selfClosing(const QString& text, int timerMs = 1000);
    // Shown like a self-closing message (timer armed) but with its own caption, so it waits.
    static Message timed(const QString& caption, const QString& text, int timerMs = 2000);
    // An ordinary box that waits for the user.
    static Message waiting(const QString& caption, const QString& text, MessageIcon icon = MessageIcon::None,
                           MessageButtons buttons = MessageButtons::Ok);
    // A Yes/No question whose default is "خير": Enter pressed by habit changes nothing.
    static Message question(const QString& caption, const QString& text, MessageIcon icon = MessageIcon::Question);
    // Asked before unsaved work would be dropped: save it, drop it, or go back to it (the default).
    static Message unsavedWork(const QString& text);
};

// Where logic sends its messages. The windows show them; tests and the command line record them.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MessageAnswer show(const Message& message) = 0;
};

// Keeps every message and answers from a queue (OK, Yes for a question, Discard for unsaved work,
// when the queue is empty).
class RecordingSink : public MessageSink {
public:
    MessageAnswer show(const Message& message) override;
    void queueAnswer(MessageAnswer answer) { m_answers.append(answer); }

    QList<Message> messages;

private:
    QList<MessageAnswer> m_answers;
};

} // namespace velor
