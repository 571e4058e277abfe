#pragma once

#include <QObject>

class QLineEdit;

namespace velor {
class MessageSink;
}

namespace velor::widgetkit {

// Keeps a box to digits: 0-9 (Persian and Arabic-Indic digits are stored as 0-9), Backspace and
// Enter pass; any other character beeps, is dropped and shows "شما بايد عدد وارد كنيد".
// Keys that type nothing (arrows, Home, Delete, Tab) keep their usual meaning.
class NumberOnlyFilter : public QObject {
    Q_OBJECT
public:
    static NumberOnlyFilter* install(QLineEdit* box, MessageSink& messages);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumberOnlyFilter(QLineEdit* box, MessageSink& messages);
    void refuse();

    QLineEdit* m_box;
    MessageSink& m_messages;
};

} // namespace velor::widgetkit
