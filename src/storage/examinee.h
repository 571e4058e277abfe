#pragma once

#include "common/digits.h"
#include "storage/answer_encoding.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velor {

// An examinee's details as stored in IDE (and as the scoring window's choice boxes show them).
struct Demographics {
    QString code;
    QString firstName;
    QString lastName;
    QString age;
    QString date;
    QString time;
    QString group;
    QString marital;
    QString gender;
    QString education;
    QString inpatient;
};

// An examinee code is a non-empty text of decimal digits, compared as text: "007" and "7" are
// two different examinees.
inline bool isExamineeCode(const QString& code)
{
    return isAsciiDigits(code);
}

// The examinee vocabularies, exactly as stored in IDE. The list position of the inpatient text
// is the inpatient category used by the corrections.
namespace vocab {
inline const QString kMale = QStringLiteral("مرد");
inline const QString kFemale = QStringLiteral("زن");

inline QStringList genders()
{
    return {kMale, kFemale};
}
inline QStringList maritalStatuses()
{
    return {QStringLiteral("مجرد"), QStringLiteral("متأهل"), QStringLiteral("مطلقه"), QStringLiteral("بيوه")};
}
inline QStringList educations()
{
    return {QStringLiteral("كمتر از سوم راهنمايي"),
            QStringLiteral("سوم راهنمايي"),
            QStringLiteral("ديپلم ناقص"),
            QStringLiteral("ديپلم"),
            QStringLiteral("فوق ديپلم"),
            QStringLiteral("ليسانس"),
            QStringLiteral("فوق ليسانس و بالاتر")};
}
inline const QStringList& inpatientStatuses()
{
    static const QStringList list = {QStringLiteral("غير بستري"), QStringLiteral("بستري کمتر از يک هفته"),
                                     QStringLiteral("بستري بين يک تا چهار هفته"),
                                     QStringLiteral("بستري بيش از چهار هفته")};
    return list;
}
inline QStringList groups()
{
    return {"A", "B", "C", "D", "E", "F", "G"};
}

// 0..3 for the four inpatient texts, -1 for anything else (including the empty text).
inline int inpatientCategory(const QString& status)
{
    return int(inpatientStatuses().indexOf(status));
}
} // namespace vocab

// One IDE column and the detail of Demographics it holds.
struct IdeField {
    QString column;
    QString Demographics::*member;
};
// Every IDE column of an examinee's details, in the table's column order. Taf, the saved
// interpretation, is not a detail: it is read and written on its own.
const QList<IdeField>& ideFields();

// One examinee as the scoring reads it: the IDE row and the stored answers (a missing Answer or
// B2 row reads as all unanswered).
struct ExamineeRecord {
    Demographics person;
    AnswerSet answers;
};

} // namespace velor
