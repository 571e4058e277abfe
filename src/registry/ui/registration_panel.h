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

// The registration panel of the main window. It collects a new examinee's code and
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
    QLineEdit* m_codeEdit = nullptr;
    QLineEdit* m_firstNameEdit = nullptr;
    QLineEdit* m_lastNameEdit = nullptr;
    QLineEdit* m_ageEdit = nullptr;
    QComboBox* m_genderChoice = nullptr;
    QComboBox* m_maritalChoice = nullptr;
    QComboBox* m_groupChoice = nullptr;
    QComboBox* m_educationChoice = nullptr;
    QComboBox* m_inpatientChoice = nullptr;
    QLineEdit* m_dateEdit = nullptr;
    QLineEdit* m_timeEdit = nullptr;
};

} // namespace velor::registry
