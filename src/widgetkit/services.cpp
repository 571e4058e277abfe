#include "widgetkit/services.h"

#include "common/version.h"
#include "widgetkit/widgets.h"

#include <QDialog>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QProcess>

namespace velor::widgetkit {

QString ScreenDialogs::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString ScreenDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& proposedPath,
                                    const QString& filter)
{
    // The backup window asks its own replace question, so the dialog does not ask it first.
    return QFileDialog::getSaveFileName(parent, caption, proposedPath, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

std::optional<QString> ScreenDialogs::askText(QWidget* parent, const QString& title, const QString& prompt)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

bool startDetached(const QString& program, const QString& workingFolder)
{
    return QProcess::startDetached(program, {}, workingFolder);
}

bool openInBrowser(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

std::function<void(const QUrl&)> browserOpener(MessageSink& messages)
{
    return [&messages](const QUrl& url) {
        if (openInBrowser(url))
            return;
        const QString address = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
        messages.show(Message::waiting(QLatin1String(kProgramTitle),
                                       QStringLiteral("برنامه اي براي باز كردن اين نشاني پيدا نشد:") + u'\n' +
                                           leftToRight(address),
                                       MessageIcon::Warning));
    };
}

bool isUsableAddress(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    if (url.isLocalFile())
        return true;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    // Reserved for documentation: such an address is a placeholder, never a real page.
    for (const QString& reserved : {QStringLiteral("example"), QStringLiteral("invalid")}) {
        if (host == reserved || host.endsWith(u'.' + reserved))
            return false;
    }
    for (const QString& reserved :
         {QStringLiteral("example.com"), QStringLiteral("example.net"), QStringLiteral("example.org")}) {
        if (host == reserved || host.endsWith(u'.' + reserved))
            return false;
    }
    return true;
}

void followLink(const Services& services, const QUrl& url)
{
    if (!isUsableAddress(url)) {
        services.messages->show(Message::waiting(QLatin1String(kProgramTitle),
                                                 QStringLiteral("نشاني اين پيوند در اين نسخه برنامه تنظيم نشده است."),
                                                 MessageIcon::Information));
        return;
    }
    if (services.openUrl)
        services.openUrl(url);
    else
        browserOpener (*services.messages)(url);
}

int runModal(const Services& services, QDialog& dialog)
{
    return services.runModal ? services.runModal(dialog) : dialog.exec();
}

int runWithMainDatabase(const Services& services, QDialog& dialog, bool databaseOpen, const QString& windowName,
                        const QString& reason)
{
    if (!databaseOpen) {
        QString text = QStringLiteral("پرونده اطلاعات آزمودني ها باز نشد؛ پنجره %1 باز نمي شود.").arg(windowName);
        if (!reason.isEmpty())
            text += u'\n' + reason;
        services.messages->show(Message::waiting(QStringLiteral("Error"), text, MessageIcon::Warning));
        return QDialog::Rejected;
    }
    return runModal(services, dialog);
}

} // namespace velor::widgetkit
