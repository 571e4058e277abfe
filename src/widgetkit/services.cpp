#include "widgetkit/services.h"

#include "common/version.h"
#include "widgetkit/widgets.h"

#include <QDialog>

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace velor::widgetkit {

QString ScreenDialogs::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

QString ScreenDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& proposedPath,
                                    const QString& filter)
{
    QFileDialog dialog(parent, caption, proposedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The backup window asks its own replace question, so the dialog does not ask it first.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(dialog);
}

QString ScreenDialogs::existingFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog);
}

void pathsLeftToRight(QFileDialog& dialog)
{
    // Paths, file names, sizes and dates are Latin text: mirrored with the Persian dialog around
    // them, a path shows its slashes at the wrong end and a size its unit before the number. A
    // desktop's own dialog has none of these parts and is left as it is.
    for (const char* part : {"lookInCombo", "fileNameEdit", "treeView", "listView"}) {
        if (auto* w = dialog.findChild<QWidget*>(QLatin1String(part)))
            w->setLayoutDirection(Qt::LeftToRight);
    }
}

QString ScreenDialogs::runFileDialog(QFileDialog& dialog)
{
    pathsLeftToRight(dialog);
    // Text without letters of its own (a path such as /tmp/a) is drawn in the program's direction;
    // while the dialog is open that is left to right, so the path box shows the path as it is. The
    // dialog keeps its Persian layout.
    dialog.setLayoutDirection(QGuiApplication::layoutDirection());
    const Qt::LayoutDirection program = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    const int result = dialog.exec();
    QGuiApplication::setLayoutDirection(program);
    if (result != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

namespace {

// A one-line question as wide as its title needs: the window manager cuts a title longer than the
// frame («كد آزم…د كنيد»), and the title is often the whole question.
std::optional<QString> askLine(QWidget* parent, const QString& title, const QString& prompt, QLineEdit::EchoMode echo)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(echo);
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    // The frame's icon and its three buttons take about 120 pixels beside the title. The dialog's
    // layout sets its own size from its contents, so the width goes to the text box.
    if (auto* box = dialog.findChild<QLineEdit*>()) {
        box->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) * 5 / 4 + 100);
        // Named by its prompt; the title, often the whole question, is said after it.
        const QString name = spokenCaption(prompt).isEmpty() ? title : spokenCaption(prompt);
        box->setAccessibleName(name);
        QString description = title.trimmed() == name ? QString() : title.trimmed();
        if (description.isEmpty())
            description = echo == QLineEdit::Password ? QStringLiteral("رمز را بنويسيد و Enter بزنيد؛ رمز ديده نمي شود")
                                                      : QStringLiteral("پاسخ را بنويسيد و Enter بزنيد");
        box->setAccessibleDescription(description);
    }
    // Its buttons are made when the dialog is first laid out.
    (void)dialog.minimumSizeHint();
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setAccessibleDescription(QStringLiteral("آنچه نوشته شده را مي پذيرد"));
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
            cancel->setAccessibleDescription(QStringLiteral("بي پاسخ مي بندد و كاري انجام نمي شود"));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

std::optional<QString> ScreenDialogs::askText(QWidget* parent, const QString& title, const QString& prompt)
{
    return askLine(parent, title, prompt, QLineEdit::Normal);
}

std::optional<QString> ScreenDialogs::askSecret(QWidget* parent, const QString& title, const QString& prompt)
{
    return askLine(parent, title, prompt, QLineEdit::Password);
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
    return web::isUsableAddress(url);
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
