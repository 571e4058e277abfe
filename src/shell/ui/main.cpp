// The VELOR program: the start-up routine, then the main window's run.
#include "common/version.h"
#include "content/installer.h"
#include "shell/ui/shell.h"
#include "storage/program_folder.h"
#include "widgetkit/accessible_widgets.h"
#include "widgetkit/first_expose.h"
#include "widgetkit/fonts.h"
#include "widgetkit/lock_wait_cursor.h"
#include "widgetkit/plain_text.h"
#include "widgetkit/screen_messages.h"
#include "widgetkit/services.h"
#include "widgetkit/translations.h"

#include <QApplication>

using namespace velor;

int main(int argc, char** argv)
{
    widgetkit::FontConfigReader fontConfig;
    QApplication app(argc, argv);
    widgetkit::FirstExposeStamp::installIfAsked(app);
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The program ends by its own exit path (exit window, backup window), never because a window
    // happened to be the last one open.
    QApplication::setQuitOnLastWindowClosed(false);
    widgetkit::PlainTextLabels::install(app);
    widgetkit::installAccessibleWidgets();
    widgetkit::showBusyCursorWhileWaitingForLocks();
    widgetkit::installQtTranslations();
    fontConfig.wait();
    widgetkit::installApplicationFont();

    widgetkit::ScreenMessages messages;
    widgetkit::ScreenDialogs dialogs;
    widgetkit::Services services;
    const ProgramFolderChoice folder = chooseProgramFolder(QCoreApplication::arguments());
    keepNewFilesPrivate(folder);
    services.folder = folder.path;
    services.messages = &messages;
    services.dialogs = &dialogs;
    services.openUrl = widgetkit::browserOpener(messages);
    // A publisher tries a release on a test server before it goes online; the package must still
    // carry the built-in key's signature.
    const QString updateSite = qEnvironmentVariable("VELOR_UPDATE_SITE");
    if (!updateSite.isEmpty())
        services.web.setUpdateSite(updateSite);

    // An installed program's own folder is laid out on its first start; a folder it cannot make is
    // named here, and the start-up checks then refuse it as they refuse any folder without databases.
    QString layOutError;
    if (!layOutOnFirstUse(folder, &layOutError))
        messages.show(
            Message::waiting(QString::fromLatin1(kProgramTitle), layOutError, MessageIcon::Error, MessageButtons::Ok));

    shell::Shell run(services);
    run.runAutomaticBackups();
    QObject::connect(
        &run, &shell::Shell::ended, &app, [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    if (!run.start())
        return 1;
    return app.exec();
}
