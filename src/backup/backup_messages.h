#pragma once

#include <QString>

namespace velor::backup {

// The texts the backup window and velor-cli give for the same outcomes.
inline QString backupDoneText()
{
    return QStringLiteral("نسخه پشتيبان تهيه گرديد");
}
inline QString backupFailedText(const QString& error)
{
    return QStringLiteral("اشکال در ايجاد نسخه پشتيباني") + QStringLiteral("\r\n") + error;
}
inline QString restoreDoneText()
{
    return QStringLiteral("بازيابي اطلاعات انجام شد");
}
// A backup refused before anything was replaced.
inline QString restoreRefusedText(const QString& detail)
{
    return detail + QStringLiteral("\nبازيابي انجام نشد و اطلاعات فعلي برنامه دست نخورده باقي ماند.");
}

} // namespace velor::backup
