/*
 * Builds the messages of answer import and storage as Message values; nothing is shown here, the
 * caller passes the result on for display. Each is made with Message::waiting from a caption, a
 * text and an icon. Two of them append a reason supplied by the caller, and the one for an
 * unreadable workbook depends on whether a usable site address is configured.
 */
#include "capture/capture_messages.h"

#include "capture/capture_settings.h"
#include "common/web_addresses.h"

namespace velor::capture::messages {

namespace {

const QString kMessageCaption = QStringLiteral("پيام");
const QString kFileCaption = QStringLiteral("انتخاب فايل");

} // namespace

Message workbookRead()
{
    return Message::waiting(kMessageCaption, QStringLiteral("  داده ها با موفقيت وارد سيستم شدند "),
                            MessageIcon::Information);
}

Message noWorkbookChosen()
{
    return Message::waiting(QStringLiteral("Error A3"), QStringLiteral(" عمليات با مشکل مواجه شده است "),
                            MessageIcon::Warning);
}

Message wrongMarker()
{
    return Message::waiting(QStringLiteral("Error A1"), QStringLiteral(" فايل انتخاب شده قابل بارگذاري نيست "),
                            MessageIcon::Information);
}

Message unreadableWorkbook()
{
    // The empty entry becomes a blank line once the list is joined. With a usable address the text
    // has five lines, the address last; without one it has four.
    QStringList lines = {
        QStringLiteral("اين فايل دستكاري شده و يا اشتباه انتخاب شده است"),
        QStringLiteral(" لطفا فايل اصلي را از سايت دانلود كنيد "),
        QString(),
    };
    // An installation that has not set its site says so rather than naming a placeholder.
    if (web::isUsableAddress(QUrl(web::kPublisherSite)))
        lines << QStringLiteral(" آدرس سايت ") << u' ' + web::kPublisherSite + u' ';
    else
        lines << QStringLiteral("نشاني سايت در اين نسخه برنامه تنظيم نشده است.");
    return Message::waiting(QStringLiteral("Error A4"), lines.join(u'\n'), MessageIcon::Information);
}

Message answerFileLoaded()
{
    return Message::waiting(kFileCaption, QStringLiteral("فايل با موفقيت بارگذاري شد"), MessageIcon::Information);
}

Message answerFileRefused(const QString& reason)
{
    // An empty reason adds nothing, so the text does not end in a bare line break.
    QString text = QStringLiteral("در بارگذاري فايل خطايي رخ داده است");
    if (!reason.isEmpty())
        text += u'\n' + reason;
    return Message::waiting(kFileCaption, text, MessageIcon::Warning);
}

Message answersStored()
{
    return Message::waiting(kMessageCaption, QStringLiteral("اطلاعات با موفقيت ذخيره شد"), MessageIcon::Warning);
}

Message answersNotStored(const QString& error)
{
    QString text = QStringLiteral("پاسخ ها ذخيره نشد و پاسخ هاي قبلي آزمودني بدون تغيير ماند.");
    if (!error.isEmpty())
        text += u'\n' + error;
    return Message::waiting(kMessageCaption, text, MessageIcon::Error);
}

} // namespace velor::capture::messages
