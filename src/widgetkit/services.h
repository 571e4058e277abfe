#pragma once

#include "common/messages.h"
#include "common/web_addresses.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QDialog;
class QFileDialog;
class QWidget;

namespace velor::widgetkit {

// The modal dialogs a window may ask the user through. The program shows real dialogs; tests queue
// the answers, so no test ever waits on a modal loop.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Empty when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& proposedPath,
                                 const QString& filter) = 0;
    // A folder to write into; empty when the user cancelled (and where no one can be asked).
    virtual QString existingFolder(QWidget*, const QString& /*caption*/, const QString& /*folder*/) { return {}; }
    // Nothing when the user cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt) = 0;
    // A text typed without showing it (a passphrase). Tests answer it from the typed-text queue.
    virtual std::optional<QString> askSecret(QWidget* parent, const QString& title, const QString& prompt)
    {
        return askText(parent, title, prompt);
    }
};

class ScreenDialogs : public Dialogs {
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& proposedPath,
                         const QString& filter) override;
    QString existingFolder(QWidget* parent, const QString& caption, const QString& folder) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt) override;
    std::optional<QString> askSecret(QWidget* parent, const QString& title, const QString& prompt) override;

private:
    static QString runFileDialog(QFileDialog& dialog);
};

// Shows the Latin parts of Qt's own file dialog (path box, file name box, file list) left to right.
void pathsLeftToRight(QFileDialog& dialog);

// Starts `program` detached from this process, in `workingFolder`.
bool startDetached(const QString& program, const QString& workingFolder);

// What every window of the shell works with.
struct Services {
    QString folder;                  // the program folder
    MessageSink* messages = nullptr; // the one way to show a message
    Dialogs* dialogs = nullptr;
    WebAddresses web = WebAddresses::defaults();
    std::function<void(const QUrl&)> openUrl; // the desktop's default browser unless replaced
    // How a modal window is run: exec() unless a test replaces it, so no test waits on a modal loop.
    std::function<int(QDialog&)> runModal;
    // Starts a program on its own, outliving this one (a downloaded installer); false when it did
    // not start. Tests record the call instead.
    std::function<bool(const QString& program, const QString& workingFolder)> startProgram = startDetached;
};

// Runs a modal window through the services' seam.
int runModal(const Services& services, QDialog& dialog);
// Runs a modal window that works on the main database. When the database could not be opened the
// window stays closed and the user is told so, naming the window.
int runWithMainDatabase(const Services& services, QDialog& dialog, bool databaseOpen, const QString& windowName,
                        const QString& reason = QString());

// Opens an address with the desktop's default browser; false when no program could open it.
bool openInBrowser(const QUrl& url);
// The program's opener: the default browser, and a Persian message naming the address when no
// browser could open it.
std::function<void(const QUrl&)> browserOpener(MessageSink& messages);

// False for an address that can never work: empty, malformed, or in a domain reserved for
// examples (the placeholders an installation has not replaced).
bool isUsableAddress(const QUrl& url);
// Follows a link of a window: an address that is not set says so in Persian instead of doing nothing.
void followLink(const Services& services, const QUrl& url);

} // namespace velor::widgetkit
