#pragma once

#include <QObject>

class QLineEdit;

namespace velor {
class MessageSink;
}

namespace velor::widgetkit {

// Keeps a box to digits: 0-9 (Persian and Arabic-Indic digits are stored as 0-9), Backspace and
// Enter pass; any other character beeps, is dropped and shows "شما بايد عدد وارد كنيد".
// Keys that type nothing (arrows, Home, Delete, Tab) keep their usual meaning. Text that reaches the
// box any other way while the user works in it (a middle-click paste, an accessibility tool) is held
// to the same rule when it changes: digits are kept (as 0-9), anything else is refused and the box
// shows its last text again, so what the box shows is always what the window stores.

class NumberOnlyFilter : public QObject {
    Q_OBJECT
public:
    static NumberOnlyFilter* install(QLineEdit* box, MessageSink& messages);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumberOnlyFilter(QLineEdit* box, MessageSink& messages);
    void refuse();
    void textChanged(const QString& text);

    QLineEdit* m_box;
    QString m_lastDigits;
    bool m_repairing = false;
    MessageSink& m_messages;
};

} // namespace velor::widgetkit
