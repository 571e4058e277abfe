#include "support/http_server.h"
#include "support/shell_fixture.h"
#include "update/system_tools.h"

#include "common/version.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell.h"
#include "update/file_downloader.h"
#include "update/package_installer.h"
#include "update/release_signature.h"
#include "update/ui/progress_window.h"
#include "update/ui/update_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace velor;
using namespace velor::testing;
using update::ProgressWindow;
using update::UpdateWindow;

namespace {

// The fixture publishes nothing here: a test that needs the version check adds this answer itself.
const QString kVersionAt = QStringLiteral("/Soft/VELOR/LastVersion.txt");
const QString kPackageAt = QStringLiteral("/Soft/VELOR/velor_amd64.deb");
// Built from kPackageAt, so it has to stay below it: these constants are initialized in the order
// they are written.
const QString kManifestAt = kPackageAt + QStringLiteral(".manifest");
// The same button, cmdUpdate, carries both captions in turn, so the tests read from its text
// whether a download is running.
const QString kDownload = QStringLiteral("دانلود");
const QString kCancel = QStringLiteral("انصراف");

// A package large enough to arrive in a few hundred chunks.
QByteArray packageBytes()
{
    // These 24 bytes are followed by the running size as text, "24 27 30 ...", so the content is
    // the same on every run and holds only digits and spaces from here on.
    QByteArray bytes = "!<arch>\ndebian-binary   ";
    // The last number is added at 307195 bytes and takes seven, so the package ends at 307202
    // bytes, slightly above the limit of 307200. That size is even, which lets a test send exactly
    // half.
    while (bytes.size() < 300 * 1024)
        bytes += QByteArray::number(bytes.size()) + ' ';
    return bytes;
}

// The signed manifest of `bytes` as release `version` under the published name.
QByteArray manifestOf(const QByteArray& bytes, const QByteArray& secretKey, long long version = 314,
                      const QString& name = QStringLiteral("velor_amd64.deb"))
{
    // makeManifest takes a file name, so the bytes go through a temporary file that disappears on
    // return. The manifest itself is returned as bytes and does not need it.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("package")));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what is still buffered; otherwise makeManifest could read a shorter file
    // than `bytes`.
    file.close();
    QString error;
    const QByteArray manifest = update::makeManifest(file.fileName(), name, version, secretKey, &error);
    EXPECT_FALSE(manifest.isEmpty()) << error.toStdString();
    return manifest;
}

// The publisher's site on 127.0.0.1, a program folder, a record of every program started, and a
// machine with pkexec and apt-get that install whatever they are given.
struct UpdateFixture {
    // The members are destroyed in reverse order, so the PATH is restored by `tools` before the
    // server and the shell's folder go.
    ShellFixture shell;
    TestHttpServer site;
    SystemTools tools;
    // A new pair for each fixture: a manifest passes only when it is signed with this fixture's
    // secret key, as services() gives the windows the matching public one.
    update::ReleaseKeyPair keys = update::generateReleaseKeys();
    QByteArray package = packageBytes();
    QStringList started;
    // Read when a start is attempted, not when services() is called, so a test may change it at
    // any time before that.
    bool startWorks = true;

    UpdateFixture()
    {
        publish(package, manifestOf(package, keys.secretKey));
        // This pkexec only records its arguments and exits with 0; it does not run them. The
        // apt-get script therefore only has to exist, and a successful install shows up as a call
        // of pkexec alone.
        tools.add(QStringLiteral("pkexec"));
        tools.add(QStringLiteral("apt-get"));
    }

    // Calling it again replaces what the constructor published. `status` applies to the package
    // only, and the two parts are passed separately so that a test can pair a file with a manifest
    // that does not fit it.
    void publish(const QByteArray& file, const QByteArray& manifest, int status = 200)
    {
        site.answer(kPackageAt, TestHttpServer::ok(file, status));
        site.answer(kManifestAt, TestHttpServer::ok(manifest));
    }

    widgetkit::Services services()
    {
        widgetkit::Services s = shell.services();
        s.web.versionFile = site.url(kVersionAt);
        s.web.package = site.url(kPackageAt);
        s.web.releaseKey = keys.publicKey;
        // The lambda keeps a pointer to this fixture, so the fixture has to outlive every window
        // built from these services; the tests declare it first. The attempt is recorded before
        // the result is returned, so a failed start is listed too.
        s.startProgram = [this](const QString& program, const QString&) {
            started << program;
            return startWorks;
        };
        return s;
    }

    // The name is the last part of kPackageAt, placed in the program folder.
    QString destination() const { return shell.folder.file(QStringLiteral("velor_amd64.deb")); }
    // What pkexec is asked to run when it installs the downloaded package.
    QList<QStringList> aptInstall() const
    {
        return {
            {tools.program(QStringLiteral("apt-get")), QStringLiteral("install"), QStringLiteral("-y"), destination()}};
    }
    // Every file in the program folder, so a test sees anything left behind.
    QStringList folderFiles() const
    {
        // Folders are listed too, as one test puts a folder where the package would go. Sorting by
        // name makes two listings comparable with ==.
        return QDir(shell.folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// Finds the control by its object name and gives null when there is none; the callers use the
// result unchecked, so a renamed control has to be renamed here too.
QPushButton* button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(QLatin1String(name));
}

QString labelText(QWidget* window, const char* name)
{
    return window->findChild<QLabel*>(QLatin1String(name))->text();
}

// Clicks the download button and waits until the downloader has finished, whatever the outcome.
void downloadAndWait(ProgressWindow& progress)
{
    // The spy has to exist before the click, since it counts only what is emitted after its
    // creation.
    QSignalSpy finished(progress.downloader(), &update::FileDownloader::finished);
    QTest::mouseClick(button(&progress, "cmdUpdate"), Qt::LeftButton);
    // A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
}

ProgressWindow* openProgressWindow()
{
    // The main window creates the progress window itself and hands out no pointer, so it is looked
    // up among the top-level widgets. A closed one may still be in that list until it is deleted,
    // hence the test for visibility.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The cast is unchecked and rests on the object name alone: no other kind of window may be
        // called "Progress".
        if (w->objectName() == u"Progress" && w->isVisible())
            return static_cast<ProgressWindow*>(w);
    }
    return nullptr;
}

} // namespace

// Runs the dialog alone through each kind of answer. Only a newer version accepts and hides it;
// otherwise it stays open, rejected, with one message.
TEST(UpdateWindow, AsksTheServerAndOffersOnlyANewerRelease)
{
    const QString latest = QStringLiteral("شما آخرين ورژن نرم افزار را داريد  ");
    const QString offline = QStringLiteral("ارتباط شما با اينترنت برقرار نمي باشد ");
    struct Case {
        const char* what;
        // Without a value the path gets no answer at all, which has to read as being offline and
        // not as being up to date.
        std::optional<QByteArray> version; // nothing: the version file is missing
        bool serverUp;
        QString message; // empty: a newer release, no message
    };
    // The running version is 313. "39" has to be compared as a number: as text it would sort after
    // "313", because '9' is above '1', and an older release would be offered.
    const QList<Case> cases = {
        {"newer", QByteArray("314"), true, QString()},    {"same", QByteArray("313"), true, latest},
        {"older", QByteArray("39"), true, latest},        {"unparseable", QByteArray("abc"), true, latest},
        {"no version file", std::nullopt, true, offline}, {"no server", QByteArray("314"), false, offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateFixture f;
        if (c.version)
            f.site.answer(kVersionAt, TestHttpServer::ok(*c.version));
        widgetkit::Services services = f.services();
        // Replaces only the address of the version file, so the check meets no server while the
        // fixture's own one keeps running.
        if (!c.serverUp)
            services.web.versionFile = TestHttpServer::deadUrl(kVersionAt);
        UpdateWindow frm(services);
        frm.show();
        EXPECT_EQ(frm.windowTitle(), versionText());
        EXPECT_EQ(labelText(&frm, "Label1"), QStringLiteral("VELOR 3.13"));
        EXPECT_EQ(button(&frm, "Command1")->text(), QStringLiteral("بررسي آپديت جديد"));
        EXPECT_EQ(button(&frm, "Command2")->text(), QStringLiteral("خروج"));

        QSignalSpy done(&frm, &UpdateWindow::checkFinished);
        QTest::mouseClick(button(&frm, "Command1"), Qt::LeftButton);
        // Looked at between the click and waitUntil, while the request is still under way; after
        // the wait the title and the cursor are already back.
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("Please wait..."));
        EXPECT_EQ(frm.cursor().shape(), Qt::WaitCursor);
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));

        EXPECT_EQ(frm.windowTitle(), versionText());
        EXPECT_EQ(frm.cursor().shape(), Qt::ArrowCursor);
        // The result is what a caller of the modal dialog goes by, so it has to agree with what
        // the user saw: accepted without a message, rejected with one.
        EXPECT_EQ(frm.result(), c.message.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(frm.isVisible(), !c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.shell.messages.messages.isEmpty());
        } else {
            ASSERT_EQ(f.shell.messages.messages.size(), 1);
            const Message& m = f.shell.messages.messages.first();
            EXPECT_EQ(m.text, c.message);
            EXPECT_EQ(m.caption, QStringLiteral("پيام"));
            EXPECT_EQ(m.icon, MessageIcon::Information);
        }
        // With the dead address the request never gets to this server, so there would be nothing
        // to find.
        if (c.serverUp) {
            EXPECT_TRUE(f.site.wasAsked(kVersionAt));
        }
    }
}

// Goes one step further out: the main window opens the dialog, and its result decides whether a
// progress window follows. 313 equals the running version and must lead to none, 314 must open
// one.
TEST(UpdateWindow, MainWindowOpensItAndKeepsItselfDisabledWhileProgressIsOpen)
{
    for (const QByteArray version : {"313", "314"}) {
        SCOPED_TRACE(version.constData());
        UpdateFixture f;
        f.site.answer(kVersionAt, TestHttpServer::ok(version));
        widgetkit::Services services = f.services();
        QStringList modal;
        // Stands in for running the dialog modally: it clicks the check button, waits for the
        // outcome and returns the dialog's result, so the test does not block on a user.
        services.runModal = [&](QDialog& dialog) {
            modal << dialog.objectName();
            // The signal is named as text because the services pass a plain QDialog, which has no
            // checkFinished member to point to.
            QSignalSpy done(&dialog, SIGNAL(checkFinished()));
            QTest::mouseClick(button(&dialog, "Command1"), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return done.count() == 1; }));
            return dialog.result();
        };
        shell::MainWindow mainWindow(services);
        QString error;
        ASSERT_TRUE(mainWindow.load(&error)) << error.toStdString();
        mainWindow.show();
        QTest::mouseClick(button(&mainWindow, "Command17"), Qt::LeftButton);
        EXPECT_EQ(modal, QStringList{QStringLiteral("FrmUpdate")});

        ProgressWindow* progress = openProgressWindow();
        if (version == "313") {
            EXPECT_FALSE(progress);
            EXPECT_TRUE(mainWindow.isEnabled());
            continue;
        }
        ASSERT_TRUE(progress);
        // Only the main window is blocked, so the user cannot work in the program during an update
        // but can still use the progress window.
        EXPECT_FALSE(mainWindow.isEnabled());
        EXPECT_TRUE(progress->isEnabled());
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("در حال دانلود فايل ..."));
        EXPECT_EQ(button(progress, "cmdUpdate")->text(), kDownload);
        EXPECT_EQ(button(progress, "Command1")->text(), QStringLiteral("بستن"));
        EXPECT_EQ(progress->findChild<QLineEdit*>("Text")->text(), f.site.url(kPackageAt).toString());
        // The address field and its label are filled in but stay hidden; they are tested so that
        // neither the texts nor the hiding gets lost.
        EXPECT_FALSE(progress->findChild<QLineEdit*>("Text")->isVisible());
        EXPECT_EQ(labelText(progress, "Label1"), QStringLiteral("Address File :"));
        EXPECT_FALSE(progress->findChild<QLabel*>("Label1")->isVisible());
        EXPECT_EQ(progress->destination(), f.destination());

        // Closing without a download has to give the main window back, or the program would stay
        // unusable.
        QTest::mouseClick(button(progress, "Command1"), Qt::LeftButton);
        flushDeletes();
        EXPECT_FALSE(openProgressWindow());
        EXPECT_TRUE(mainWindow.isEnabled());
    }
}

// Follows the whole successful path from the main window's button to the end of the program, with
// the shell running as it does in real use.
TEST(ProgressWindow, InstallsTheVerifiedPackageStartsTheNewVersionAndEndsTheProgram)
{
    // The download asks for a range from byte 0, and a server may answer that with 206 or ignore
    // the range and answer 200. Both carry the whole file and have to be accepted.
    for (const int status : {200, 206}) {
        SCOPED_TRACE(status);
        UpdateFixture f;
        f.publish(f.package, manifestOf(f.package, f.keys.secretKey), status);
        f.site.answer(kVersionAt, TestHttpServer::ok("314"));
        widgetkit::Services services = f.services();
        services.runModal = [&](QDialog& dialog) {
            QSignalSpy done(&dialog, SIGNAL(checkFinished()));
            QTest::mouseClick(button(&dialog, "Command1"), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return done.count() == 1; }));
            return dialog.result();
        };
        shell::Shell run(services);
        ASSERT_TRUE(run.start());
        QSignalSpy ended(&run, &shell::Shell::ended);
        shell::MainWindow* mainWindow = run.mainWindow();
        QTest::mouseClick(button(mainWindow, "Command17"), Qt::LeftButton);
        ProgressWindow* progress = openProgressWindow();
        ASSERT_TRUE(progress);
        // The window goes once the new version runs; what it showed last is taken then.
        QString percentShown;
        bool barFull = false;
        // Connected before the download is started, and filled in while the labels still exist.
        // Once the program has ended, `progress` may point to a deleted window, so the test does
        // not use it again after the wait.
        QObject::connect(progress, &ProgressWindow::installerStarted, [&] {
            percentShown = labelText(progress, "SkinLabel4");
            barFull = progress->findChild<QWidget*>("I1")->width() == progress->findChild<QWidget*>("Pic1")->width();
        });
        QTest::mouseClick(button(progress, "cmdUpdate"), Qt::LeftButton);
        EXPECT_EQ(button(progress, "cmdUpdate")->text(), kCancel);
        ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));

        EXPECT_EQ(ended.first().first().toInt(), 0);
        EXPECT_FALSE(mainWindow->isLoaded()) << "the program ended through its exit path";
        // Equality also shows that pkexec ran exactly once, not just that the right command was
        // among its calls.
        EXPECT_EQ(f.tools.calls(QStringLiteral("pkexec")), f.aptInstall());
        EXPECT_EQ(f.started, QStringList{update::PackageInstaller::installedProgram()});
        QFile saved(f.destination());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll() == f.package);
        // One message for the finished download and one question. No answer is queued here, so the
        // test relies on the recording sink agreeing to the install.
        ASSERT_EQ(f.shell.messages.messages.size(), 2) << f.shell.texts().join(u'|').toStdString();
        const Message& m = f.shell.messages.messages.first();
        EXPECT_EQ(m.text, QStringLiteral("دانلود فايل با موفقيت به پايان رسيد "));
        EXPECT_EQ(m.caption, QStringLiteral("Success"));
        EXPECT_EQ(m.icon, MessageIcon::Information);
        // The user was asked first, naming the package, with "no" under Enter.
        const Message& consent = f.shell.messages.messages[1];
        EXPECT_EQ(consent.caption, QStringLiteral("نصب نسخه جديد"));
        EXPECT_EQ(consent.buttons, MessageButtons::YesNo);
        // Pressing Enter without reading must not install anything.
        EXPECT_EQ(consent.defaultAnswer, MessageAnswer::No);
        EXPECT_TRUE(consent.text.contains(QStringLiteral("velor_amd64.deb"))) << consent.text.toStdString();
        EXPECT_TRUE(consent.text.contains(QStringLiteral("نصب شود؟"))) << consent.text.toStdString();
        EXPECT_EQ(percentShown, QStringLiteral("100%"));
        EXPECT_TRUE(barFull);
        flushDeletes();
        EXPECT_FALSE(openProgressWindow());

        QByteArray asked;
        for (const QByteArray& head : f.site.requests()) {
            // The manifest's address begins with the package's address, so the space before
            // HTTP/1.1 is what keeps its request from matching here.
            if (head.startsWith("GET " + kPackageAt.toUtf8() + " HTTP/1.1"))
                asked = head;
        }
        // The leading line break ties the match to the start of a header line.
        EXPECT_TRUE(asked.contains("\r\nRange: bytes=0-")) << asked.constData();
    }
}

// Each case spoils the answer, the package or the manifest and names the message it must cause.
// The checks after the download are the same for all: one error, nothing started, the folder as
// before and the window ready for another try.
TEST(ProgressWindow, ReportsEveryFailureStartsNothingAndLeavesNoFile)
{
    const QString unverified = QStringLiteral("فايل نصب دانلود شد اما امضاي ناشر آن تاييد نشد");
    struct Case {
        const char* what;
        std::function<void(UpdateFixture&)> arrange;
        // A function and not a plain text, because the 404 message contains the address of a
        // server that exists only once the fixture is built.
        std::function<QString(UpdateFixture&)> message; // the whole text, or its start for unverified files
        bool startsWith = false;
    };
    // The answer is copied into the returned function, which may therefore be called after this
    // one has returned.
    auto answer = [](TestHttpServer::Answer a) { return [a](UpdateFixture& f) { f.site.answer(kPackageAt, a); }; };
    auto text = [](const QString& t) { return [t](UpdateFixture&) { return t; }; };
    TestHttpServer::Answer early = TestHttpServer::ok(packageBytes());
    // Sends 102400 of the 307202 bytes and then lets the connection go. `stalled` below sends the
    // same part but holds the connection open, so one must end as a reset and the other as a
    // timeout.
    early.sendBytes = early.body.size() / 3;
    TestHttpServer::Answer unannounced = TestHttpServer::ok(packageBytes());
    unannounced.withLength = false;
    TestHttpServer::Answer zero = TestHttpServer::ok(QByteArray());
    TestHttpServer::Answer huge = TestHttpServer::ok("x");
    // Announces 2 to the power of 60 bytes and sends none, so the shortage of space has to be
    // noticed from the announced length, before any data arrives.
    huge.announced = Q_INT64_C(1) << 60;
    huge.sendBytes = 0;
    huge.hold = true;
    TestHttpServer::Answer silent;
    silent.closeAtOnce = true;
    TestHttpServer::Answer stalled = TestHttpServer::ok(packageBytes());
    stalled.sendBytes = stalled.body.size() / 3;
    stalled.hold = true;
    // Builds the expected text from the check's own reason, so a case passes only when the package
    // is refused for exactly that reason.
    const auto refused = [](update::ReleaseCheck check) {
        return [check](UpdateFixture&) {
            return update::FileDownloader::unverifiedText(update::releaseCheckReason(check));
        };
    };

    // The reasons show which check comes first: a file one byte longer also has another digest,
    // yet it has to be reported for its size. The missing manifest is compared by the start of its
    // text only.
    const QList<Case> cases = {
        {"404", answer(TestHttpServer::status(404, "Not Found")),
         [](UpdateFixture& f) {
             return QStringLiteral("The file, \"%1\" was not found!").arg(f.site.url(kPackageAt).toString());
         }},
        {"401", answer(TestHttpServer::status(401, "Unauthorized")), text(QStringLiteral("Authorization failed!"))},
        {"204", answer(TestHttpServer::status(204, "No Content")), text(QStringLiteral("Nothing to download!"))},
        {"500", answer(TestHttpServer::status(500, "Internal Server Error")),
         text(QStringLiteral("The server returned the following response:\r\rHTTP/1.1 500 Internal Server Error"))},
        {"closed without answering", answer(silent), text(QStringLiteral("Cannot establish connection."))},
        {"closed early", answer(early), text(QStringLiteral("The connection with the server was reset."))},
        {"stalled", answer(stalled), text(update::FileDownloader::timedOutText(2))},
        {"no Content-Length", answer(unannounced), text(update::FileDownloader::noLengthText())},
        {"Content-Length 0", answer(zero), text(update::FileDownloader::noLengthText())},
        {"no room on disk", answer(huge),
         text(QStringLiteral("There is not enough free space on disk for this file."))},
        {"one byte changed",
         [](UpdateFixture& f) {
             QByteArray changed = f.package;
             // Byte 1000 is the '8' of the number 998 in the package text, so 'Z' is a real
             // change. The length stays the same, which leaves only the digest to differ.
             changed[1000] = 'Z';
             f.publish(changed, manifestOf(f.package, f.keys.secretKey));
         },
         refused(update::ReleaseCheck::DigestDiffers)},
        {"a longer file", [](UpdateFixture& f) { f.publish(f.package + "x", manifestOf(f.package, f.keys.secretKey)); },
         refused(update::ReleaseCheck::SizeDiffers)},
        // An old installer, genuinely signed in its day, served as the newest release.
        {"the running release",
         [](UpdateFixture& f) { f.publish(f.package, manifestOf(f.package, f.keys.secretKey, packedVersion())); },
         refused(update::ReleaseCheck::NotNewer)},
        {"an older release",
         [](UpdateFixture& f) { f.publish(f.package, manifestOf(f.package, f.keys.secretKey, 39)); },
         refused(update::ReleaseCheck::NotNewer)},
        {"signed for another file",
         [](UpdateFixture& f) {
             // The version is new and the signature genuine; only the signed name differs from the
             // name of the downloaded file.
             f.publish(f.package, manifestOf(f.package, f.keys.secretKey, 314, QStringLiteral("velor_i386.deb")));
         },
         refused(update::ReleaseCheck::OtherFile)},
        {"version raised after signing",
         [](UpdateFixture& f) {
             // Signed as 313 and then edited to 999, which would pass as newer, so only the
             // signature can refuse it. Left at 313 the manifest would be refused as not newer,
             // and the case would prove nothing about the signature.
             f.publish(f.package, manifestOf(f.package, f.keys.secretKey, 313).replace("version: 313", "version: 999"));
         },
         refused(update::ReleaseCheck::Wrong)},
        {"manifest missing",
         [](UpdateFixture& f) { f.site.answer(kManifestAt, TestHttpServer::status(404, "Not Found")); },
         text(unverified), true},
        {"manifest truncated",
         [](UpdateFixture& f) { f.publish(f.package, manifestOf(f.package, f.keys.secretKey).left(50)); },
         refused(update::ReleaseCheck::Malformed)},
        {"signed with another key",
         [](UpdateFixture& f) { f.publish(f.package, manifestOf(f.package, update::generateReleaseKeys().secretKey)); },
         refused(update::ReleaseCheck::Wrong)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateFixture f;
        c.arrange(f);
        // Taken after the arrangement and before the window exists, so any difference later on
        // comes from the download.
        const QStringList before = f.folderFiles();
        ProgressWindow progress(f.services());
        // In milliseconds, and tied to timedOutText(2) in the "stalled" case: change both
        // together. It also keeps that case from waiting for the normal timeout.
        progress.downloader()->setIdleTimeout(2000);
        QSignalSpy ending(&progress, &ProgressWindow::installerStarted);
        QSignalSpy complete(progress.downloader(), &update::FileDownloader::DowloadComplete);
        progress.show();
        downloadAndWait(progress);

        EXPECT_FALSE(f.tools.anyRan()) << "nothing reached the system's installer";
        // Exactly one message means that the user was not asked to install a file that had failed.
        ASSERT_EQ(f.shell.messages.messages.size(), 1) << f.shell.texts().join(u'|').toStdString();
        const Message& m = f.shell.messages.messages.first();
        const QString expected = c.message(f);
        if (c.startsWith) {
            EXPECT_TRUE(m.text.startsWith(expected)) << m.text.toStdString();
        } else {
            EXPECT_EQ(m.text, expected);
        }
        EXPECT_EQ(m.caption, QStringLiteral("Error"));
        EXPECT_EQ(m.icon, MessageIcon::Error);
        // Caption and percentage are back at their starting state, so the user can try again in
        // the same window.
        EXPECT_EQ(button(&progress, "cmdUpdate")->text(), kDownload);
        EXPECT_EQ(labelText(&progress, "SkinLabel4"), QStringLiteral("0%"));
        EXPECT_EQ(complete.count(), 0);
        EXPECT_EQ(ending.count(), 0);
        EXPECT_TRUE(f.started.isEmpty());
        // The downloader must not offer a path to a file that was not verified, as that is what an
        // install would be given.
        EXPECT_TRUE(progress.downloader()->verifiedFile().isEmpty());
        EXPECT_EQ(f.folderFiles(), before) << "nothing left in the program folder";
        EXPECT_TRUE(progress.isVisible());
    }
}

// Stops a running download in both ways the window offers: the download button, which cancels
// meanwhile, and the close button. Both must end in the same state.
TEST(ProgressWindow, CancelOrCloseMidTransferDeletesThePartialFile)
{
    for (const char* control : {"cmdUpdate", "Command1"}) {
        SCOPED_TRACE(control);
        UpdateFixture f;
        TestHttpServer::Answer half = TestHttpServer::ok(f.package);
        // 153601 of 307202 bytes, exactly half. Holding the rest back keeps the transfer at 50%
        // for as long as the checks need.
        half.sendBytes = f.package.size() / 2;
        half.hold = true;
        f.site.answer(kPackageAt, half);
        ProgressWindow progress(f.services());
        progress.show();
        QSignalSpy finished(progress.downloader(), &update::FileDownloader::finished);
        QSignalSpy complete(progress.downloader(), &update::FileDownloader::DowloadComplete);
        QTest::mouseClick(button(&progress, "cmdUpdate"), Qt::LeftButton);

        // The bar stands at half while the server holds back the rest.
        ASSERT_TRUE(waitUntil([&] { return labelText(&progress, "SkinLabel4") == u"50%"; }));
        // 50 * 67 + 7 is 3357, and divided by 15 in whole numbers gives 223. Adding 7 before the
        // division rounds to the nearest whole number instead of always down.
        EXPECT_EQ(progress.findChild<QWidget*>("I1")->width(), (50 * 67 + 7) / 15);
        // Shows that there is a partial file at this moment; without it the check for its removal
        // below would prove nothing.
        EXPECT_TRUE(QFileInfo::exists(f.destination()));
        EXPECT_EQ(button(&progress, "cmdUpdate")->text(), kCancel);

        QTest::mouseClick(button(&progress, control), Qt::LeftButton);
        // The click only asks for the stop. The file and the controls are looked at after the
        // downloader has reported its end, with false as the result.
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_FALSE(progress.downloader()->isBusy());
        EXPECT_EQ(complete.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(f.destination()));
        EXPECT_EQ(button(&progress, "cmdUpdate")->text(), kDownload);
        EXPECT_EQ(labelText(&progress, "SkinLabel4"), QStringLiteral("0%"));
        EXPECT_EQ(progress.findChild<QWidget*>("I1")->width(), 0);
        // Stopping was the user's own choice, so it is not reported as an error.
        EXPECT_TRUE(f.shell.messages.messages.isEmpty());
        EXPECT_TRUE(f.started.isEmpty());
        EXPECT_FALSE(f.tools.anyRan());
    }
}

// The transfer itself would succeed here, but the destination is a folder in both rounds, so it
// cannot be opened as a file.
TEST(ProgressWindow, ADestinationThatCannotBeWrittenGivesTheWriteError)
{
    // A folder standing where the package would go, and an address without a file name, which
    // makes the program folder itself the destination.
    for (const bool folderInTheWay : {true, false}) {
        SCOPED_TRACE(folderInTheWay ? "folder in the way" : "no file name");
        UpdateFixture f;
        if (folderInTheWay) {
            // Made before the folder is listed, so it belongs to the expected content and has to
            // be still there afterwards.
            ASSERT_TRUE(QDir().mkdir(f.destination()));
        }
        f.site.answer(QStringLiteral("/Soft/VELOR/"), TestHttpServer::ok(f.package));
        widgetkit::Services services = f.services();
        if (!folderInTheWay)
            services.web.package = f.site.url(QStringLiteral("/Soft/VELOR/"));
        const QStringList before = f.folderFiles();
        ProgressWindow progress(services);
        progress.show();
        downloadAndWait(progress);

        ASSERT_EQ(f.shell.messages.messages.size(), 1);
        // Only the start is compared, because the error that follows depends on the system.
        EXPECT_TRUE(
            f.shell.messages.messages.first().text.startsWith(QStringLiteral("Cannot write file to disk.\r\rError ")))
            << f.shell.messages.messages.first().text.toStdString();
        EXPECT_EQ(f.folderFiles(), before);
        EXPECT_EQ(QFileInfo(f.destination()).isDir(), folderInTheWay);
        // In the second round the destination is the program folder itself. Cleaning up after the
        // failure must not remove that folder or the database in it.
        EXPECT_TRUE(QFileInfo::exists(f.shell.folder.file(DbFile::Main)));
        EXPECT_TRUE(f.started.isEmpty());
        EXPECT_FALSE(f.tools.anyRan());
    }
}

namespace {

// Records like the program's sink, and lets a test act while the user is being asked.
class AskingSink : public RecordingSink {
public:
    MessageAnswer show(const Message& message) override
    {
        // Only the question about installing triggers the action, not the earlier message about
        // the finished download. It runs before the answer is returned, so the file changes after
        // it was verified and before the user has agreed.
        if (message.buttons == MessageButtons::YesNo && whileAsked)
            whileAsked();
        return RecordingSink::show(message);
    }
    std::function<void()> whileAsked;
};

// Downloads through the window and waits until the system's installer, if it was given the package,
// has finished with it.
void downloadAndInstall(ProgressWindow& progress)
{
    // Consent is asked within the download's end, so two waits are needed: one for the transfer,
    // one for the installer. When nothing was handed on, the installer is not busy and the second
    // wait ends at once.
    downloadAndWait(progress);
    ASSERT_TRUE(waitUntil([&] { return !progress.installer()->isBusy(); }));
}

} // namespace

// Covers the time between the check after the download and the hand-over: the file has to be
// checked again once the user has agreed, since it may have been changed, replaced or removed
// while the question stood open.
TEST(ProgressWindow, OnlyAConsentedUnchangedPackageReachesTheInstaller)
{
    const QString changed = QStringLiteral("پس از دانلود تغيير كرده است");
    struct Case {
        const char* what;
        MessageAnswer answer;
        std::function<void(UpdateFixture&)> whileAsked; // what happens to the file meanwhile
        bool handedOn;
        // A declined package is kept, as it was verified and may still be used; one that changed
        // is deleted.
        bool fileStays;
        QString refusal; // part of the last message, when the file is refused
    };
    const QList<Case> cases = {
        {"consented", MessageAnswer::Yes, nullptr, true, true, QString()},
        {"declined", MessageAnswer::No, nullptr, false, true, QString()},
        {"one byte changed while asked", MessageAnswer::Yes,
         [](UpdateFixture& f) {
             QFile file(f.destination());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Overwrites a single byte in place, so the length stays the same and a comparison of
             // sizes alone would not notice it.
             file.seek(1000);
             file.write("Z");
         },
         false, false, changed},
        {"replaced by a longer file while asked", MessageAnswer::Yes,
         [](UpdateFixture& f) {
             QFile file(f.destination());
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         },
         false, false, changed},
        {"removed while asked", MessageAnswer::Yes,
         [](UpdateFixture& f) { ASSERT_TRUE(QFile::remove(f.destination())); }, false, false, changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateFixture f;
        AskingSink sink;
        // Answers are used in the order they are queued: the first belongs to the message about
        // the finished download, the second to the question.
        sink.queueAnswer(MessageAnswer::Ok);
        sink.queueAnswer(c.answer);
        // Without this test the sink would hold a lambda that calls an empty function, and the
        // first question would throw std::bad_function_call.
        if (c.whileAsked)
            sink.whileAsked = [&] { c.whileAsked(f); };
        widgetkit::Services services = f.services();
        // The windows now report to this sink and not to the fixture's own. It is declared before
        // the window because the services only hold a pointer to it.
        services.messages = &sink;
        ProgressWindow progress(services);
        QSignalSpy ending(&progress, &ProgressWindow::installerStarted);
        progress.show();
        downloadAndInstall(progress);

        EXPECT_EQ(f.tools.calls(QStringLiteral("pkexec")), c.handedOn ? f.aptInstall() : QList<QStringList>())
            << "what reached the system's installer";
        EXPECT_EQ(ending.count(), c.handedOn ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(f.destination()), c.fileStays);
        // Download finished, question, and a third message only when the file is refused.
        // Declining adds none.
        ASSERT_EQ(sink.messages.size(), c.refusal.isEmpty() ? 2 : 3);
        EXPECT_EQ(sink.messages[1].buttons, MessageButtons::YesNo);
        if (!c.refusal.isEmpty()) {
            const Message& m = sink.messages.last();
            EXPECT_TRUE(m.text.contains(c.refusal)) << m.text.toStdString();
            EXPECT_TRUE(m.text.contains(QStringLiteral("velor_amd64.deb"))) << m.text.toStdString();
            EXPECT_EQ(m.icon, MessageIcon::Error);
        }
        if (!c.handedOn) {
            EXPECT_TRUE(f.started.isEmpty());
            EXPECT_TRUE(progress.isVisible());
            EXPECT_TRUE(button(&progress, "cmdUpdate")->isEnabled());
        }
    }
}

// Covers what happens after consent when no new version ends up running: the install fails, the
// new program does not start, or the way has to go over xdg-open or a command typed by hand. The
// program and the verified package must stay in each case.
TEST(ProgressWindow, AnInstallThatEndsInNoNewVersionKeepsTheProgramRunning)
{
    const QString notInstalled = QStringLiteral("نسخه جديد نصب نشد");
    const QString notStarted = QStringLiteral("نسخه جديد نصب شد اما اجرا نشد");
    const QString opened = QStringLiteral("در برنامه نصب نرم افزار سيستم باز شد");
    const QString byHand = QStringLiteral("اين فرمان را در ترمينال اجرا كنيد");
    struct Case {
        const char* what;
        std::function<void(UpdateFixture&)> arrange;
        QStringList said; // parts of the last message
        MessageIcon icon;
        // Means that pkexec was called with the apt-get command; whether that succeeded is decided
        // by the exit code the script was given.
        bool aptRan;
        bool xdgOpenRan;
        bool startTried = false; // the new version was installed and its start attempted
    };
    // The pkexec script writes this to its error output, and the message has to pass it on so the
    // user learns why the install failed.
    const QString dpkgError = QStringLiteral("E: Sub-process /usr/bin/dpkg returned an error code (1)");
    const QList<Case> cases = {
        {"apt-get fails",
         [&](UpdateFixture& f) { f.tools.add(QStringLiteral("pkexec"), 100, dpkgError.toUtf8()); },
         {notInstalled, dpkgError},
         MessageIcon::Warning,
         true,
         false},
        {"password dialog dismissed",
         [](UpdateFixture& f) { f.tools.add(QStringLiteral("pkexec"), 126); },
         {notInstalled},
         MessageIcon::Warning,
         true,
         false},
        {"the new version does not start",
         [](UpdateFixture& f) { f.startWorks = false; },
         {notStarted, update::PackageInstaller::installedProgram()},
         MessageIcon::Warning,
         true,
         false,
         true},
        {"no pkexec: the software installer",
         [](UpdateFixture& f) {
             // Without pkexec there is no way to run apt-get with the needed rights, so the
             // package is opened with xdg-open instead.
             f.tools.remove(QStringLiteral("pkexec"));
             f.tools.add(QStringLiteral("xdg-open"));
         },
         {opened, QStringLiteral("velor_amd64.deb")},
         MessageIcon::Information,
         false,
         true},
        {"no apt-get: the software installer",
         [](UpdateFixture& f) {
             // pkexec is still there, but without apt-get it has nothing to run and must not be
             // called at all.
             f.tools.remove(QStringLiteral("apt-get"));
             f.tools.add(QStringLiteral("xdg-open"));
         },
         {opened},
         MessageIcon::Information,
         false,
         true},
        {"the software installer cannot open it",
         [](UpdateFixture& f) {
             f.tools.remove(QStringLiteral("pkexec"));
             // Exit code 3 makes opening the package fail, so the user gets the command for the
             // terminal as the last way out.
             f.tools.add(QStringLiteral("xdg-open"), 3);
         },
         {byHand, QStringLiteral("sudo apt-get install ")},
         MessageIcon::Information,
         false,
         true},
        {"nothing installs packages",
         [](UpdateFixture& f) {
             // The fixture adds no xdg-open, so with these two removed the PATH is empty and only
             // the command typed by hand is left.
             f.tools.remove(QStringLiteral("pkexec"));
             f.tools.remove(QStringLiteral("apt-get"));
         },
         {byHand, QStringLiteral("sudo apt-get install ")},
         MessageIcon::Information,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateFixture f;
        c.arrange(f);
        ProgressWindow progress(f.services());
        QSignalSpy ending(&progress, &ProgressWindow::installerStarted);
        progress.show();
        downloadAndInstall(progress);

        EXPECT_EQ(f.tools.calls(QStringLiteral("pkexec")), c.aptRan ? f.aptInstall() : QList<QStringList>());
        // One run with the package as its only argument.
        EXPECT_EQ(f.tools.calls(QStringLiteral("xdg-open")),
                  c.xdgOpenRan ? QList<QStringList>{{f.destination()}} : QList<QStringList>());
        // The signal belongs to a running new version. Emitting it here would end the program and
        // leave the user with neither version.
        EXPECT_EQ(ending.count(), 0);
        EXPECT_TRUE(progress.isVisible());
        EXPECT_TRUE(button(&progress, "cmdUpdate")->isEnabled());
        EXPECT_TRUE(button(&progress, "Command1")->isEnabled());
        ASSERT_EQ(f.shell.messages.messages.size(), 3) << f.shell.texts().join(u'|').toStdString();
        EXPECT_EQ(f.shell.messages.messages[1].buttons, MessageButtons::YesNo);
        const Message& m = f.shell.messages.messages[2];
        for (const QString& part : c.said)
            EXPECT_TRUE(m.text.contains(part)) << m.text.toStdString() << " lacks " << part.toStdString();
        EXPECT_EQ(m.icon, c.icon);
        // The command must name the saved package in full, so that it can be pasted as it is.
        if (m.text.contains(byHand)) {
            EXPECT_TRUE(m.text.contains(update::PackageInstaller::manualCommand(f.destination())));
        }
        // A start that failed is still in this list, because the fixture records the attempt
        // before it returns the result.
        EXPECT_EQ(f.started, c.startTried ? QStringList{update::PackageInstaller::installedProgram()} : QStringList());
        QFile kept(f.destination());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the verified package stays for the user";
        EXPECT_TRUE(kept.readAll() == f.package);
    }
}

// Stops the install halfway by making pkexec wait, looks at the window in that state, and then
// lets it finish.
TEST(ProgressWindow, StaysOpenAndAnswersWhileTheSystemsInstallerRuns)
{
    UpdateFixture f;
    // Has to come before the click: the script looks for the pipe once, right after recording its
    // arguments, and does not wait if there is none.
    f.tools.hold(QStringLiteral("pkexec"));
    ProgressWindow progress(f.services());
    QSignalSpy ending(&progress, &ProgressWindow::installerStarted);
    progress.show();
    QTest::mouseClick(button(&progress, "cmdUpdate"), Qt::LeftButton);
    // A recorded call shows that the script has started and not ended, since it writes its
    // arguments before it waits at the pipe.
    ASSERT_TRUE(waitUntil([&] { return f.tools.calls(QStringLiteral("pkexec")).size() == 1; }));

    // The password dialog may stand open for minutes: the window answers, and cannot be closed.
    EXPECT_TRUE(progress.installer()->isBusy());
    EXPECT_FALSE(button(&progress, "cmdUpdate")->isEnabled());
    EXPECT_FALSE(button(&progress, "Command1")->isEnabled());
    EXPECT_EQ(progress.cursor().shape(), Qt::BusyCursor);
    // close() returns false when the window refuses. Closing now would leave an install running
    // with nothing to receive its result.
    EXPECT_FALSE(progress.close());
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(ending.count(), 0);

    // Opening the pipe for writing pairs up with the script's waiting read; the script then exits
    // with 0, which counts as a finished install.
    f.tools.release(QStringLiteral("pkexec"));
    ASSERT_TRUE(waitUntil([&] { return ending.count() == 1; }));
    EXPECT_EQ(f.started, QStringList{update::PackageInstaller::installedProgram()});
    EXPECT_FALSE(progress.isVisible());
}
