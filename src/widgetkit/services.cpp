#include "widgetkit/services.h"

#include <QDialog>

#include <QDesktopServices>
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

void openInBrowser(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

int runModal(const Services& services, QDialog& dialog)
{
    return services.runModal ? services.runModal(dialog) : dialog.exec();
}

int runWithMainDatabase(const Services& services, QDialog& dialog, bool databaseOpen, const QString& windowName)
{
    if (!databaseOpen) {
        services.messages->show(
            Message::waiting(QStringLiteral("Error"),
                             QStringLiteral("پرونده اطلاعات آزمودني ها باز نشد؛ پنجره %1 باز نمي شود.").arg(windowName),
                             MessageIcon::Warning));
        return QDialog::Rejected;
    }
    return runModal(services, dialog);
}

} // namespace velor::widgetkit
