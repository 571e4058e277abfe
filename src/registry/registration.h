#pragma once

#include "common/messages.h"

#include <QString>
#include <optional>

namespace velor {

class Database;

// What the registration panel collects, as the texts shown.
struct RegistrationForm {
    QString code;
    QString firstName;
    QString lastName;
    QString gender;
    QString age;
    QString marital;
    QString inpatient;
    QString group;
    QString education;
    QString date;
    QString time;
};

enum class RegistrationField { None, Code, FirstName, LastName, Gender, Age, Marital, Inpatient, Group, Education };

// The first check a registration fails: its message and where the focus goes.
struct RegistrationRefusal {
    Message message;
    RegistrationField focus = RegistrationField::None;
};

// The code to suggest for a new examinee: the code of the row added last plus one, then plus one
// again while that code is taken. Empty when there is no examinee yet.
QString suggestNextCode(Database& main);

// The form as it is checked and stored: code and age with Persian and Arabic-Indic digits as ASCII.
RegistrationForm asStored(const RegistrationForm& entered);

// The checks of a registration, in their fixed order; nullopt when every check passes.
// A box counts as empty only when it holds no characters at all. The code and the age must be
// digits (after asStored), or "شما بايد عدد وارد كنيد" is shown right after their empty check.
std::optional<RegistrationRefusal> checkRegistration(const RegistrationForm& form, Database& main);

// Stores the examinee's IDE row with its empty Answer row and its B2 row (code and group),
// all three or none, as asStored() gives them; refuses a code or age that is not digits.
// *codeTaken says that the server refused the code because another workstation registered it
// between the check and the save; the message then says so.
bool saveRegistration(Database& main, const RegistrationForm& form, QString* error, bool* codeTaken = nullptr);

// "Code N was registered just now on another workstation; the next free code is suggested".
QString codeJustTakenMessage(const QString& code);

} // namespace velor
