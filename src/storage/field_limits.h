#pragma once

#include <QString>
#include <QtGlobal>

// How much each examinee field may hold. Files from outside (backups, answer files) are refused
// when a field runs past its limit, and the program never writes more, so nothing stored can make
// scoring, reports or lists slow or large. Lengths are characters of text.
namespace velor::limits {

// Setting: examinee codes are numbers typed by the clinician.
inline constexpr int kCodeChars = 20;
// Setting: first name, last name and group.
inline constexpr int kNameChars = 60;
// Setting: gender, marital status, education, inpatient: one of the registration panel's words.
inline constexpr int kChoiceChars = 40;
// Setting: numbers held as text (age, scores and counts of the final-score row).
inline constexpr int kNumberChars = 24;
// Setting: the registration's date and time texts.
inline constexpr int kDateChars = 60;
// Setting: one answer ("2", "1" or empty; stray blanks of older files fit).
inline constexpr int kAnswerChars = 8;
// Setting: the clinician's interpretation of one examinee (IDE.Taf), some forty pages of text.
inline constexpr int kInterpretationChars = 100'000;
// Setting: an item text of the main database (QUS.MATN) and a skin's name or path (Theme).
inline constexpr int kItemTextChars = 4'000;
inline constexpr int kThemeChars = 1'000;

// Setting: a backup may hold at most this many bytes plus kBackupBytesPerExaminee for each
// examinee. A real examinee takes about 1 KiB with its answers and final scores; the allowance
// leaves room for many deleted examinees, never for gigabytes behind a few.
inline constexpr qint64 kBackupBaseBytes = 16LL << 20;
inline constexpr qint64 kBackupBytesPerExaminee = 64LL << 10;

// The limit of a text field of the main database or an answer file, by table and column (case
// as stored or not); 0 for a column this table does not know.
int fieldChars(const QString& table, const QString& column);

// The largest backup that holds `examinees` examinees.
inline qint64 backupBytesFor(qint64 examinees)
{
    return kBackupBaseBytes + kBackupBytesPerExaminee * examinees;
}

} // namespace velor::limits
