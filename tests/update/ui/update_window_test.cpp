#include "support/http_server.h"
#include "support/shell_fixture.h"

#include "common/version.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell.h"
#include "update/file_downloader.h"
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

const QString kVersionAt = QStringLiteral("/Soft/VELOR/LastVersion.txt");
const QString kInstallerAt = QStringLiteral("/Soft/VELOR/setup-VELOR.exe");
const QString kSignatureAt = kInstallerAt + QStringLiteral(".sig");
const QString kDownload = QStringLiteral("دانلود");
const QString kCancel = QStringLiteral("انصراف");

// An installer large enough to arrive in a few hundred chunks.
QByteArray installerBytes()
{
    QByteArray bytes = "#!/bin/sh\nexit 0\n";
    while (bytes.size() < 300 * 1024)
        bytes += QByteArray::number(bytes.size()) + ' ';
    return bytes;
}

QByteArray signatureOf(const QByteArray& bytes, const QByteArray& secretKey)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("installer")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QString error;
    const QByteArray signature = update::signFile(file.fileName(), secretKey, &error);
    EXPECT_FALSE(signature.isEmpty()) << error.toStdString();
    return signature + '\n';
}

// The publisher's site on 127.0.0.1, a program folder and a record of every program started.
struct UpdateFixture {
    ShellFixture shell;
    TestHttpServer site;
    update::ReleaseKeyPair keys = update::generateReleaseKeys();
    QByteArray installer = installerBytes();
    QStringList started;
    bool startWorks = true;

    UpdateFixture() { publish(installer, signatureOf(installer, keys.secretKey)); }

    void publish(const QByteArray& file, const QByteArray& signature, int status = 200)
    {
        site.answer(kInstallerAt, TestHttpServer::ok(file, status));
        site.answer(kSignatureAt, TestHttpServer::ok(signature));
    }

    widgetkit::Services services()
    {
        widgetkit::Services s = shell.services();
        s.web.versionFile = site.url(kVersionAt);
        s.web.installer = site.url(kInstallerAt);
        s.web.releaseKey = keys.publicKey;
        s.startProgram = [this](const QString& program, const QString&) {
            started << program;
            return startWorks;
        };
        return s;
    }

    QString destination() const { return shell.folder.file(QStringLiteral("setup-VELOR.exe")); }
    // Every file in the program folder, so a test sees anything left behind.
    QStringList folderFiles() const
    {
        return QDir(shell.folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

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
    QSignalSpy finished(progress.downloader(), &update::FileDownloader::finished);
    QTest::mouseClick(button(&progress, "cmdUpdate"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
}

ProgressWindow* openProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"Progress" && w->isVisible())
            return static_cast<ProgressWindow*>(w);
    }
    return nullptr;
}

} // namespace

TEST(UpdateWindow, AsksTheServerAndOffersOnlyANewerRelease)
{
    const QString latest = QStringLiteral("شما آخرين ورژن نرم افزار را داريد  ");
    const QString offline = QStringLiteral("ارتباط شما با اينترنت برقرار نمي باشد ");
    struct Case {
        const char* what;
        std::optional<QByteArray> version; // nothing: the version file is missing
        bool serverUp;
        QString message; // empty: a newer release, no message
    };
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
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("Please wait..."));
        EXPECT_EQ(frm.cursor().shape(), Qt::WaitCursor);
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));

        EXPECT_EQ(frm.windowTitle(), versionText());
        EXPECT_EQ(frm.cursor().shape(), Qt::ArrowCursor);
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
        if (c.serverUp) {
            EXPECT_TRUE(f.site.wasAsked(kVersionAt));
        }
    }
}

TEST(UpdateWindow, MainWindowOpensItAndKeepsItselfDisabledWhileProgressIsOpen)
{
    for (const QByteArray version : {"313", "314"}) {
        SCOPED_TRACE(version.constData());
        UpdateFixture f;
        f.site.answer(kVersionAt, TestHttpServer::ok(version));
        widgetkit::Services services = f.services();
        QStringList modal;
        services.runModal = [&](QDialog& dialog) {
            modal << dialog.objectName();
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
        EXPECT_FALSE(mainWindow.isEnabled());
        EXPECT_TRUE(progress->isEnabled());
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("Downloading File ... "));
        EXPECT_EQ(button(progress, "cmdUpdate")->text(), kDownload);
        EXPECT_EQ(button(progress, "Command1")->text(), QStringLiteral("بستن"));
        EXPECT_EQ(progress->findChild<QLineEdit*>("Text")->text(), f.site.url(kInstallerAt).toString());
        EXPECT_FALSE(progress->findChild<QLineEdit*>("Text")->isVisible());
        EXPECT_EQ(labelText(progress, "Label1"), QStringLiteral("Address File :"));
        EXPECT_FALSE(progress->findChild<QLabel*>("Label1")->isVisible());
        EXPECT_EQ(progress->destination(), f.destination());

        QTest::mouseClick(button(progress, "Command1"), Qt::LeftButton);
        flushDeletes();
        EXPECT_FALSE(openProgressWindow());
        EXPECT_TRUE(mainWindow.isEnabled());
    }
}

TEST(ProgressWindow, StartsTheVerifiedInstallerAndEndsTheProgram)
{
    for (const int status : {200, 206}) {
        SCOPED_TRACE(status);
        UpdateFixture f;
        f.publish(f.installer, signatureOf(f.installer, f.keys.secretKey), status);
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
        // The window goes once the installer runs; what it showed last is taken then.
        QString percentShown;
        bool barFull = false;
        QObject::connect(progress, &ProgressWindow::installerStarted, [&] {
            percentShown = labelText(progress, "SkinLabel4");
            barFull = progress->findChild<QWidget*>("I1")->width() == progress->findChild<QWidget*>("Pic1")->width();
        });
        QTest::mouseClick(button(progress, "cmdUpdate"), Qt::LeftButton);
        EXPECT_EQ(button(progress, "cmdUpdate")->text(), kCancel);
        ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));

        EXPECT_EQ(ended.first().first().toInt(), 0);
        EXPECT_FALSE(mainWindow->isLoaded()) << "the program ended through its exit path";
        EXPECT_EQ(f.started, QStringList{f.destination()});
        QFile saved(f.destination());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll() == f.installer);
        EXPECT_TRUE(QFileInfo(f.destination()).isExecutable());
        ASSERT_EQ(f.shell.messages.messages.size(), 1);
        const Message& m = f.shell.messages.messages.first();
        EXPECT_EQ(m.text, QStringLiteral("دانلود فايل با موفقيت به پايان رسيد "));
        EXPECT_EQ(m.caption, QStringLiteral("Success"));
        EXPECT_EQ(m.icon, MessageIcon::Information);
        EXPECT_EQ(percentShown, QStringLiteral("100%"));
        EXPECT_TRUE(barFull);
        flushDeletes();
        EXPECT_FALSE(openProgressWindow());

        QByteArray asked;
        for (const QByteArray& head : f.site.requests()) {
            if (head.startsWith("GET " + kInstallerAt.toUtf8() + " HTTP/1.1"))
                asked = head;
        }
        EXPECT_TRUE(asked.contains("\r\nRange: bytes=0-")) << asked.constData();
    }
}

TEST(ProgressWindow, ReportsEveryFailureStartsNothingAndLeavesNoFile)
{
    const QString unverified = QStringLiteral("فايل نصب دانلود شد اما امضاي ناشر آن تاييد نشد");
    struct Case {
        const char* what;
        std::function<void(UpdateFixture&)> arrange;
        std::function<QString(UpdateFixture&)> message; // the whole text, or its start for unverified files
        bool startsWith = false;
    };
    auto answer = [](TestHttpServer::Answer a) { return [a](UpdateFixture& f) { f.site.answer(kInstallerAt, a); }; };
    auto text = [](const QString& t) { return [t](UpdateFixture&) { return t; }; };
    TestHttpServer::Answer early = TestHttpServer::ok(installerBytes());
    early.sendBytes = early.body.size() / 3;
    TestHttpServer::Answer unannounced = TestHttpServer::ok(installerBytes());
    unannounced.withLength = false;
    TestHttpServer::Answer zero = TestHttpServer::ok(QByteArray());
    TestHttpServer::Answer huge = TestHttpServer::ok("x");
    huge.announced = Q_INT64_C(1) << 60;
    huge.sendBytes = 0;
    huge.hold = true;
    TestHttpServer::Answer silent;
    silent.closeAtOnce = true;

    const QList<Case> cases = {
        {"404", answer(TestHttpServer::status(404, "Not Found")),
         [](UpdateFixture& f) {
             return QStringLiteral("The file, \"%1\" was not found!").arg(f.site.url(kInstallerAt).toString());
         }},
        {"401", answer(TestHttpServer::status(401, "Unauthorized")), text(QStringLiteral("Authorization failed!"))},
        {"204", answer(TestHttpServer::status(204, "No Content")), text(QStringLiteral("Nothing to download!"))},
        {"500", answer(TestHttpServer::status(500, "Internal Server Error")),
         text(QStringLiteral("The server returned the following response:\r\rHTTP/1.1 500 Internal Server Error"))},
        {"closed without answering", answer(silent), text(QStringLiteral("Cannot establish connection."))},
        {"closed early", answer(early), text(QStringLiteral("The connection with the server was reset."))},
        {"no Content-Length", answer(unannounced), text(update::FileDownloader::noLengthText())},
        {"Content-Length 0", answer(zero), text(update::FileDownloader::noLengthText())},
        {"no room on disk", answer(huge),
         text(QStringLiteral("There is not enough free space on disk for this file."))},
        {"one byte changed",
         [](UpdateFixture& f) {
             QByteArray changed = f.installer;
             changed[1000] = 'Z';
             f.publish(changed, signatureOf(f.installer, f.keys.secretKey));
         },
         text(unverified), true},
        {"signature missing",
         [](UpdateFixture& f) { f.site.answer(kSignatureAt, TestHttpServer::status(404, "Not Found")); },
         text(unverified), true},
        {"signature truncated",
         [](UpdateFixture& f) { f.publish(f.installer, signatureOf(f.installer, f.keys.secretKey).left(50)); },
         text(unverified), true},
        {"signed with another key",
         [](UpdateFixture& f) {
             f.publish(f.installer, signatureOf(f.installer, update::generateReleaseKeys().secretKey));
         },
         text(unverified), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateFixture f;
        c.arrange(f);
        const QStringList before = f.folderFiles();
        ProgressWindow progress(f.services());
        QSignalSpy ending(&progress, &ProgressWindow::installerStarted);
        QSignalSpy complete(progress.downloader(), &update::FileDownloader::DowloadComplete);
        progress.show();
        downloadAndWait(progress);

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
        EXPECT_EQ(button(&progress, "cmdUpdate")->text(), kDownload);
        EXPECT_EQ(labelText(&progress, "SkinLabel4"), QStringLiteral("0%"));
        EXPECT_EQ(complete.count(), 0);
        EXPECT_EQ(ending.count(), 0);
        EXPECT_TRUE(f.started.isEmpty());
        EXPECT_EQ(f.folderFiles(), before) << "nothing left in the program folder";
        EXPECT_TRUE(progress.isVisible());
    }
}

TEST(ProgressWindow, CancelOrCloseMidTransferDeletesThePartialFile)
{
    for (const char* control : {"cmdUpdate", "Command1"}) {
        SCOPED_TRACE(control);
        UpdateFixture f;
        TestHttpServer::Answer half = TestHttpServer::ok(f.installer);
        half.sendBytes = f.installer.size() / 2;
        half.hold = true;
        f.site.answer(kInstallerAt, half);
        ProgressWindow progress(f.services());
        progress.show();
        QSignalSpy finished(progress.downloader(), &update::FileDownloader::finished);
        QSignalSpy complete(progress.downloader(), &update::FileDownloader::DowloadComplete);
        QTest::mouseClick(button(&progress, "cmdUpdate"), Qt::LeftButton);

        // The bar stands at half while the server holds back the rest.
        ASSERT_TRUE(waitUntil([&] { return labelText(&progress, "SkinLabel4") == u"50%"; }));
        EXPECT_EQ(progress.findChild<QWidget*>("I1")->width(), (50 * 67 + 7) / 15);
        EXPECT_TRUE(QFileInfo::exists(f.destination()));
        EXPECT_EQ(button(&progress, "cmdUpdate")->text(), kCancel);

        QTest::mouseClick(button(&progress, control), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_FALSE(progress.downloader()->isBusy());
        EXPECT_EQ(complete.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(f.destination()));
        EXPECT_EQ(button(&progress, "cmdUpdate")->text(), kDownload);
        EXPECT_EQ(labelText(&progress, "SkinLabel4"), QStringLiteral("0%"));
        EXPECT_EQ(progress.findChild<QWidget*>("I1")->width(), 0);
        EXPECT_TRUE(f.shell.messages.messages.isEmpty());
        EXPECT_TRUE(f.started.isEmpty());
    }
}

TEST(ProgressWindow, ADestinationThatCannotBeWrittenGivesTheWriteError)
{
    // A folder standing where the installer would go, and an address without a file name, which
    // makes the program folder itself the destination.
    for (const bool folderInTheWay : {true, false}) {
        SCOPED_TRACE(folderInTheWay ? "folder in the way" : "no file name");
        UpdateFixture f;
        if (folderInTheWay) {
            ASSERT_TRUE(QDir().mkdir(f.destination()));
        }
        f.site.answer(QStringLiteral("/Soft/VELOR/"), TestHttpServer::ok(f.installer));
        widgetkit::Services services = f.services();
        if (!folderInTheWay)
            services.web.installer = f.site.url(QStringLiteral("/Soft/VELOR/"));
        const QStringList before = f.folderFiles();
        ProgressWindow progress(services);
        progress.show();
        downloadAndWait(progress);

        ASSERT_EQ(f.shell.messages.messages.size(), 1);
        EXPECT_TRUE(
            f.shell.messages.messages.first().text.startsWith(QStringLiteral("Cannot write file to disk.\r\rError ")))
            << f.shell.messages.messages.first().text.toStdString();
        EXPECT_EQ(f.folderFiles(), before);
        EXPECT_EQ(QFileInfo(f.destination()).isDir(), folderInTheWay);
        EXPECT_TRUE(QFileInfo::exists(f.shell.folder.file(DbFile::Main)));
        EXPECT_TRUE(f.started.isEmpty());
    }
}

TEST(ProgressWindow, AnInstallerThatWillNotStartKeepsTheProgramOpen)
{
    UpdateFixture f;
    f.startWorks = false;
    ProgressWindow progress(f.services());
    QSignalSpy ending(&progress, &ProgressWindow::installerStarted);
    progress.show();
    downloadAndWait(progress);
    EXPECT_EQ(f.started, QStringList{f.destination()});
    EXPECT_EQ(ending.count(), 0);
    EXPECT_TRUE(progress.isVisible());
    ASSERT_EQ(f.shell.messages.messages.size(), 2);
    EXPECT_EQ(f.shell.messages.messages[1].caption, QStringLiteral("Error"));
    EXPECT_TRUE(f.shell.messages.messages[1].text.contains(QDir::toNativeSeparators(f.destination())));
    EXPECT_TRUE(QFileInfo(f.destination()).isExecutable()) << "the verified file stays for the user to run";
}
