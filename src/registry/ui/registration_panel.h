#pragma once

#include "registry/registration.h"

#include <QGroupBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velor {
class Database;
class MessageSink;
} // namespace velor

namespace velor::registry {

// Frame10: the registration panel of the main window. It collects a new examinee's code and
// details, runs the registration checks in their order and stores the three rows together.
class RegistrationPanel : public QGroupBox {
    Q_OBJECT
public:
    RegistrationPanel(MessageSink& messages, QWidget* parent = nullptr);

    // Empties the boxes, puts today's Persian date and the time, suggests the next code and puts
    // the focus on the code box.
    void start(Database& main);
    // ":" + code word beside the code box; this caption until a code word is set.
    static QString defaultCodeLabel();
    void setCodeLabel(const QString& text);
    QString codeLabel() const;

    RegistrationForm form() const;

signals:
    void saved();     // the examinee is stored; the main window closes the panel
    void cancelled(); // nothing stored

private:
    void save();
    QWidget* fieldFor(RegistrationField field) const;

    MessageSink& m_messages;
    Database* m_main = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_text11 = nullptr; // code
    QLineEdit* m_text6 = nullptr;  // first name
    QLineEdit* m_text4 = nullptr;  // last name
    QLineEdit* m_text5 = nullptr;  // age
    QComboBox* m_combo2 = nullptr; // gender
    QComboBox* m_combo1 = nullptr; // marital status
    QComboBox* m_combo3 = nullptr; // group
    QComboBox* m_combo5 = nullptr; // education
    QComboBox* m_combo4 = nullptr; // inpatient status
    QLineEdit* m_text8 = nullptr;  // date
    QLineEdit* m_text9 = nullptr;  // time
};

} // namespace velor::registry
