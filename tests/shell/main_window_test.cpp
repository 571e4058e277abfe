#include "support/http_server.h"
#include "support/shell_fixture.h"
#include "support/spoken_controls.h"

#include "content/installer.h"
#include "profile/ui/interpretation_panel.h"
#include "profile/ui/profile_window.h"
#include "shell/shell_rules.h"
#include "shell/ui/exit_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/pictures.h"
#include "shell/ui/shell.h"
#include "storage/skin_files.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>

using namespace velor;
using namespace velor::testing;
using velor::shell::MainWindow;

namespace {

const QStringList kPanels = {"Frame1", "Frame6", "Frame10", "Frame8", "Frame9"};

void enter(QWidget* widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &event);
}

void moveOver(QWidget* widget, QPointF at = QPointF(3, 3))
{
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QStringList visiblePanels(QWidget* window)
{
    QStringList shown;
    for (const QString& name : kPanels) {
        auto* panel = window->findChild<QWidget*>(name);
        if (panel && panel->isVisible())
            shown << name;
    }
    return shown;
}

} // namespace

// The panels take the banner's place: the title band, the version and the menu stay in sight
// whichever panels are open, and the banner and links come back when they close.
TEST(MainWindowLayout, PanelsCoverNeitherTitleVersionNorMenu)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    const QStringList needed = {"lblClinic", "versionRow", "menuPanel"};
    const auto rectOf = [&](const QString& name) { return window->findChild<QWidget*>(name)->geometry(); };
    auto* banner = window->findChild<QWidget*>("Picture1");
    auto* links = window->findChild<QWidget*>("linkRow");
    // No empty lower third: the menu and the banner's column reach down to the hint bar's place.
    EXPECT_GE(rectOf("menuPanel").bottom(), window->height() - 16);
    EXPECT_GE(links->geometry().bottom(), window->height() - 8 - 50 - 24);
    EXPECT_TRUE(banner->isVisible());

    // The settings menu stays open beside the panel it opened where both fit, and gives its place
    // to a taller one (which depends on the font).
    const struct {
        QStringList buttons;
        QString opened;
    } cases[] = {
        {{"Command1"}, "Frame10"},
        {{"Command9"}, "Frame8"},
        {{"Command9", "Command68"}, "Frame6"},
        {{"Command9", "Command67"}, "Frame9"},
        {{"Command9", "Command66"}, "Frame1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.join(' ').toStdString());
        for (const QString& b : c.buttons)
            click(window.get(), b.toLatin1().constData());
        const QStringList shown = visiblePanels(window.get());
        EXPECT_TRUE(shown.contains(c.opened));
        EXPECT_LE(shown.size(), 2);
        QList<QRect> open;
        for (const QString& name : shown) {
            const QRect panel = rectOf(name);
            EXPECT_TRUE(window->rect().contains(panel)) << name.toStdString();
            for (const QString& other : needed)
                EXPECT_FALSE(panel.intersects(rectOf(other))) << name.toStdString() << " over " << other.toStdString();
            for (const QRect& before : open)
                EXPECT_FALSE(panel.intersects(before)) << name.toStdString();
            open << panel;
        }
        EXPECT_FALSE(banner->isVisible());
        EXPECT_FALSE(links->isVisible());
        // The settings menu comes back in sight when the panel it opened closes.
        if (c.buttons.size() > 1) {
            click(window.get(), c.buttons.last() == "Command68"   ? "Command46"
                                : c.buttons.last() == "Command67" ? "Command7"
                                                                  : "Command15");
            EXPECT_EQ(visiblePanels(window.get()), QStringList{"Frame8"});
        }
        // The registration panel's cancel closes it; the settings menu's exit resets every panel.
        click(window.get(), c.opened == "Frame10" ? "Command10" : "Command69");
        EXPECT_EQ(visiblePanels(window.get()), QStringList());
        EXPECT_TRUE(banner->isVisible());
        EXPECT_TRUE(links->isVisible());
    }
}

// The banner is painted on a thread while the window loads: once the window shows, it is in place
// and is the very picture the banner routine paints.
TEST(MainWindowLayout, TheBannerIsInPlaceWhenTheWindowShows)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    auto* banner = window->findChild<QLabel*>("Picture1");
    ASSERT_TRUE(banner);
    const QImage shown = banner->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), banner->size());
    EXPECT_EQ(shown, shell::bannerPicture(banner->size()).toImage());
}

// Every menu button closes whatever panel is open before it does its own work.
TEST(MainWindow, MenuButtonsResetThePanels)
{
    ShellFixture f;
    {
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, "1");
    }
    auto window = loadedWindow(f);
    for (const char* button :
         {"Command1", "Command2", "Command3", "Command4", "Command5", "Command11", "Command17", "Command69"}) {
        SCOPED_TRACE(button);
        // A registration that was started and not saved goes with the reset.
        click(window.get(), "Command1");
        window->findChild<QLineEdit*>("Text6")->setText(QStringLiteral("نيمه کاره"));
        click(window.get(), "Command9");
        click(window.get(), "Command68");
        EXPECT_EQ(visiblePanels(window.get()), QStringList({"Frame6", "Frame8"}));
        f.dialogs.texts.enqueue(std::nullopt);
        click(window.get(), button);
        // The registration button opens its own panel and stays disabled while it is open.
        const bool registering = QString(button) == "Command1";
        EXPECT_EQ(visiblePanels(window.get()), registering ? QStringList{"Frame10"} : QStringList())
            << visiblePanels(window.get()).join(' ').toStdString();
        EXPECT_EQ(examineeCodes(*f.folder.open(DbFile::Main)), QStringList{"1"});
        EXPECT_EQ(window->findChild<QPushButton*>("Command1")->isEnabled(), !registering);
        f.dialogs.texts.clear();
        // The scoring window hides the main window until it is closed.
        if (auto* scoring = window->findChild<QWidget*>("FrmkLID"))
            scoring->close();
        ASSERT_TRUE(window->isVisible());
    }
}

TEST(MainWindow, StartTestWithoutAnswerRowsItCannotCreateSaysSo)
{
    ShellFixture f;
    {
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, "12"); // an Answer row, but no B2 row
        ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON B2 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
    auto window = loadedWindow(f);
    f.dialogs.texts.enqueue(QStringLiteral("12"));
    click(window.get(), "Command2");
    EXPECT_TRUE(f.modalWindows.isEmpty());
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].caption, "خطا");
    EXPECT_TRUE(f.messages.messages[0].text.contains("disk full"));
    EXPECT_FALSE(f.messages.messages[0].isSelfClosing());
}

TEST(MainWindow, MenuOpensTheCaptureAndLookupWindows)
{
    ShellFixture f;
    {
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, "1");
    }
    auto window = loadedWindow(f);
    for (const char* button : {"Command4", "Command11", "Command5", "cmdReports"})
        click(window.get(), button);
    EXPECT_EQ(f.modalWindows, QStringList({"FrmCode", "Frmpas2", "FrmFaile", "FrmReports"}));
}

// The keying button says why instead (KeyingWithNoExamineeRegisteredSaysSo).
TEST(MainWindow, ButtonsWithoutExamineesDoNothing)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    for (const char* button : {"Command2", "Command4"}) {
        click(window.get(), button);
        EXPECT_TRUE(f.dialogs.calls.isEmpty()) << button;
        EXPECT_TRUE(f.messages.messages.isEmpty()) << button;
    }
}

TEST(MainWindow, StartTestAsksForAKnownCode)
{
    ShellFixture f;
    {
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, "12");
    }
    auto window = loadedWindow(f);
    const struct {
        std::optional<QString> answer;
        QString message;
    } cases[] = {
        {std::nullopt, QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد")},
        {QString(), QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد")},
        {QStringLiteral("99"), QStringLiteral("فردي با اين مشخصات وجود ندارد")},
        {QStringLiteral("012"), QStringLiteral("فردي با اين مشخصات وجود ندارد")},
        {QStringLiteral("۱۲"), QString()}, // known, typed in Persian digits: the test window opens
    };
    for (const auto& c : cases) {
        f.messages.messages.clear();
        f.dialogs.calls.clear();
        f.dialogs.texts.enqueue(c.answer);
        click(window.get(), "Command2");
        ASSERT_EQ(f.dialogs.calls.size(), 1);
        EXPECT_EQ(f.dialogs.calls[0].caption, "Enter Code ");
        EXPECT_EQ(f.dialogs.calls[0].text, " Plese Insert Code ");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.messages.messages.isEmpty());
            EXPECT_EQ(f.modalWindows, QStringList{"FrmTest"});
            continue;
        }
        ASSERT_EQ(f.messages.messages.size(), 1);
        EXPECT_EQ(f.messages.messages[0].text, c.message);
        EXPECT_TRUE(f.messages.messages[0].isSelfClosing());
    }
    // The examinee's B2 row exists now, ready for the test window.
    window.reset();
    auto db = f.folder.open(DbFile::Main);
    TableView b2(*db, "B2");
    b2.filter("Code", "12");
    EXPECT_TRUE(b2.hasRow());
}

TEST(MainWindow, HintBarFollowsTheMouse)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    auto* hint = window->findChild<QLabel*>("lblHint");
    auto* menu = window->findChild<QWidget*>("menuPanel");
    EXPECT_FALSE(hint->isVisible());
    const QList<QPair<const char*, QString>> hints = {
        {"Command1", QStringLiteral(" شما بايد هر آزمودني را ابتدا ثبت نام کرده و سپس روي دکمه اجراي تست کليک کرده و "
                                    "کد آزمودني را وارد کنيد")},
        {"Command2",
         QStringLiteral(" جهت جواب دادن به سؤالها روي اين دکمه کليک کنيد و کد آزمودني مورد نظر را وارد کنيد ")},
        {"Command3", QStringLiteral(" جهت نمره گذاري ، محاسبات و ترسيم پروفابل روي اين دکمه کليک کنيد")},
        {"Command4",
         QStringLiteral(
             " درصورتيکه کد آزمودني را فراموش کرده ايد با کليک بر روي  اين قسمت مي توانيد آن را بدست بياوريد")},
        {"Command9", QStringLiteral("با کليک بر روي اين دکمه شمامي توانيد:1- تم برنامه را عوض کنيد 2- نام و آدرس "
                                    "کلينيک را وارد کنيد 3- سوالات پرسشنامه را ويرايش نماييد")},
    };
    for (const auto& [name, text] : hints) {
        enter(window->findChild<QPushButton*>(QLatin1String(name)));
        EXPECT_TRUE(hint->isVisible()) << name;
        EXPECT_EQ(hint->text(), text) << name;
        // Moves over the button itself reach the panel as well; the hint stays.
        auto* b = window->findChild<QPushButton*>(QLatin1String(name));
        moveOver(menu, b->geometry().center());
        EXPECT_TRUE(hint->isVisible()) << name;
        moveOver(menu);
        EXPECT_FALSE(hint->isVisible()) << name;
        EXPECT_TRUE(hint->text().isEmpty());
    }
    // Leaving a button empties the bar as well.
    enter(window->findChild<QPushButton*>("Command3"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->findChild<QPushButton*>("Command3"), &leave);
    EXPECT_FALSE(hint->isVisible());
    // Buttons without a hint leave the bar alone; the window's own background empties it too.
    enter(window->findChild<QPushButton*>("Command11"));
    EXPECT_FALSE(hint->isVisible());
    enter(window->findChild<QPushButton*>("Command9"));
    moveOver(window.get());
    EXPECT_FALSE(hint->isVisible());
}

TEST(MainWindow, LinksOpenTheirPagesTheGuideOrSayWhyNot)
{
    ShellFixture f;
    widgetkit::Services services = f.services();
    const QString site = QStringLiteral("https://clinic.test");
    services.web.channel = QUrl(site + "/channel");
    services.web.programList = QUrl(site + "/programs.pdf");
    services.web.bannerPages = {QUrl(site + "/"), QUrl(site + "/shop/"), QUrl(site + "/shop/velor/")};
    {
        shell::MainWindow window(services);
        QString error;
        ASSERT_TRUE(window.load(&error)) << error.toStdString();
        window.show();
        click(&window, "CmdHelp");
        click(&window, "Cmandkanal");
        click(&window, "Command13");
        QTest::mouseClick(window.findChild<QLabel*>("Picture1"), Qt::LeftButton);
        // The help is the user's guide in the program folder, readable without a connection.
        EXPECT_EQ(f.opened, QList<QUrl>({QUrl::fromLocalFile(userGuidePath(f.folder.path())), services.web.channel,
                                         services.web.programList}) +
                                services.web.bannerPages);
        EXPECT_TRUE(f.messages.messages.isEmpty());
    }

    // Placeholder addresses and a missing guide say so instead of doing nothing.
    f.opened.clear();
    ASSERT_TRUE(QFile::remove(userGuidePath(f.folder.path())));
    auto window = loadedWindow(f);
    click(window.get(), "Cmandkanal");
    click(window.get(), "Command13");
    QTest::mouseClick(window->findChild<QLabel*>("Picture1"), Qt::LeftButton);
    click(window.get(), "CmdHelp");
    EXPECT_TRUE(f.opened.isEmpty());
    ASSERT_EQ(f.messages.messages.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f.messages.messages[i].text.contains(QStringLiteral("تنظيم نشده"))) << i;
    EXPECT_TRUE(f.messages.messages[3].text.contains("guide.html"));
    EXPECT_EQ(f.messages.messages[3].icon, MessageIcon::Warning);
}

// Keyboard only: Enter presses the focused button, in the menu and in the registration panel.
TEST(MainWindow, AfterARegistrationTheKeyboardIsOnTheRegistrationButton)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* registerButton = window->findChild<QPushButton*>("Command1");
    registerButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(registerButton, Qt::Key_Return);
    auto* panel = window->findChild<QWidget*>("Frame10");
    ASSERT_TRUE(panel->isVisible());
    // Enter on the panel's cancel closes it like a click, and the button opens it again.
    auto* cancel = panel->findChild<QPushButton*>("Command10");
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    ASSERT_FALSE(panel->isVisible());
    registerButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(registerButton, Qt::Key_Enter);
    ASSERT_TRUE(panel->isVisible());
    panel->findChild<QLineEdit*>("Text11")->setText("41");
    panel->findChild<QLineEdit*>("Text6")->setText(QStringLiteral("زهرا"));
    panel->findChild<QLineEdit*>("Text4")->setText(QStringLiteral("محمدي"));
    panel->findChild<QLineEdit*>("Text5")->setText("30");
    for (const char* list : {"Combo2", "Combo1", "Combo4", "Combo3"})
        panel->findChild<QComboBox*>(list)->setCurrentIndex(0);
    panel->findChild<QComboBox*>("Combo5")->setCurrentIndex(3);
    auto* save = panel->findChild<QPushButton*>("Command8");
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Return);
    ASSERT_FALSE(panel->isVisible()) << f.texts().join(" | ").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), window->findChild<QPushButton*>("Command1"));
}

TEST(Links, OnlyAddressesThatCanWorkAreFollowed)
{
    struct Case {
        const char* address;
        bool usable;
    };
    const Case cases[] = {
        {"https://velor.example/forum/", false},
        {"https://example.com/x", false},
        {"http://a.invalid/", false},
        {"", false},
        {"https://clinic.ir/help", true},
        {"https://example.company.ir/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(widgetkit::isUsableAddress(QUrl(QString::fromLatin1(c.address))), c.usable) << c.address;
    EXPECT_TRUE(widgetkit::isUsableAddress(QUrl::fromLocalFile("/tmp/guide.html")));
}

// Leaving: the exit window stands alone; confirm ends the program, with the mouse or the keyboard;
// cancel and Esc bring back a freshly loaded main window.
TEST(ExitWindow, ConfirmEscAndCancel)
{
    enum class Way {
        ConfirmPicture,
        Escape,
        CloseButton,
        ClosedBySystem,
        Cancel,
        ConfirmKey,
        CancelKey,
        ConfirmByScreenReader,
        CancelByScreenReader
    };
    for (Way way : {Way::ConfirmPicture, Way::Escape, Way::CloseButton, Way::ClosedBySystem, Way::Cancel,
                    Way::ConfirmKey, Way::CancelKey, Way::ConfirmByScreenReader, Way::CancelByScreenReader}) {
        SCOPED_TRACE(int(way));
        ShellFixture f;
        shell::Shell run(f.services());
        ASSERT_TRUE(run.start());
        QSignalSpy ended(&run, &shell::Shell::ended);
        QPointer<MainWindow> first = run.mainWindow();
        click(first, "Command9"); // a panel open when leaving
        if (way == Way::CloseButton)
            first->close();
        else
            click(first, "Command6");
        flushDeletes();
        EXPECT_TRUE(first.isNull()) << "the main window is unloaded";
        shell::ExitWindow* exitWindow = run.exitWindow();
        ASSERT_TRUE(exitWindow);
        EXPECT_TRUE(exitWindow->isVisible());
        // Alone on the screen: in its middle.
        const QRect screen = exitWindow->screen()->availableGeometry();
        EXPECT_LE((exitWindow->frameGeometry().center() - screen.center()).manhattanLength(), 2);
        auto* backupBox = exitWindow->findChild<QCheckBox*>("Check1");
        EXPECT_FALSE(backupBox->isChecked());
        auto* confirm = exitWindow->findChild<QLabel*>("k1");
        auto* confirmHighlighted = exitWindow->findChild<QLabel*>("k2");
        auto* cancel = exitWindow->findChild<QLabel*>("c1");
        auto* cancelHighlighted = exitWindow->findChild<QLabel*>("c2");
        EXPECT_TRUE(confirm->isVisible() && cancel->isVisible());
        EXPECT_FALSE(confirmHighlighted->isVisible() || cancelHighlighted->isVisible());

        switch (way) {
        case Way::ConfirmPicture:
        case Way::CloseButton:
            enter(confirm);
            EXPECT_FALSE(confirm->isVisible());
            EXPECT_TRUE(confirmHighlighted->isVisible());
            moveOver(exitWindow);
            EXPECT_TRUE(confirm->isVisible());
            enter(confirm);
            QTest::mouseClick(confirmHighlighted, Qt::LeftButton);
            break;
        case Way::Escape:
            QTest::keyClick(exitWindow, Qt::Key_Escape);
            break;
        case Way::ClosedBySystem:
            exitWindow->close();
            break;
        case Way::Cancel:
            enter(cancel);
            EXPECT_TRUE(cancelHighlighted->isVisible());
            QTest::mouseClick(cancelHighlighted, Qt::LeftButton);
            break;
        case Way::ConfirmKey:
        case Way::CancelKey: {
            // The focus starts on confirm; Tab goes on to cancel and round to the backup box.
            exitWindow->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(exitWindow));
            ASSERT_EQ(QApplication::focusWidget(), confirm);
            QTest::keyClick(confirm, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), cancel);
            QTest::keyClick(cancel, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), backupBox);
            QTest::keyClick(backupBox, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), confirm);
            if (way == Way::CancelKey)
                QTest::keyClick(confirm, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        }
        case Way::ConfirmByScreenReader:
        case Way::CancelByScreenReader: {
            // A screen reader sees two buttons, and its press is the picture's click.
            QAccessibleInterface* picture =
                QAccessible::queryAccessibleInterface(way == Way::ConfirmByScreenReader ? confirm : cancel);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->role(), QAccessible::Button);
            ASSERT_TRUE(picture->actionInterface());
            picture->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            break;
        }
        }
        flushDeletes();
        if (way == Way::Cancel || way == Way::Escape || way == Way::CancelKey || way == Way::CancelByScreenReader) {
            EXPECT_EQ(ended.count(), 0);
            ASSERT_TRUE(run.mainWindow());
            EXPECT_NE(run.mainWindow(), first.data());
            EXPECT_TRUE(run.mainWindow()->isVisible());
            EXPECT_TRUE(visiblePanels(run.mainWindow()).isEmpty());
            // The newer-release check ran with the first main window: once per start.
            EXPECT_FALSE(run.mainWindow()->versionTimer().isActive());
            EXPECT_EQ(run.exitWindow(), nullptr);
        } else {
            ASSERT_EQ(ended.count(), 1);
            EXPECT_EQ(ended.first().first().toInt(), 0);
            EXPECT_EQ(run.backupWindow(), nullptr);
        }
    }
}

TEST(ExitWindow, CaptionAlternatesOntoTheBackupBox)
{
    shell::ExitWindow exitWindow;
    exitWindow.show();
    auto* backupBox = exitWindow.findChild<QCheckBox*>("Check1");
    const auto* timer = exitWindow.findChild<QTimer*>("captionTimer");
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), 500);
    EXPECT_EQ(exitWindow.windowTitle(), QStringLiteral(" تهيه نسخه پشتيبان"));
    ASSERT_TRUE(waitUntil([&] { return backupBox->text() == QStringLiteral("پشتيبان گيري"); }));
    EXPECT_EQ(exitWindow.windowTitle(), QStringLiteral("پشتيبان گيري"));
    ASSERT_TRUE(waitUntil([&] { return backupBox->text() == QStringLiteral(" تهيه نسخه پشتيبان"); }));
    exitWindow.setWindowTitle(QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return exitWindow.windowTitle() != QStringLiteral("x"); }));
    EXPECT_EQ(exitWindow.windowTitle(), QStringLiteral(" تهيه نسخه پشتيبان"));
}

TEST(ExitWindow, BackupBoxLeadsToTheBackupWindowWithTheDatabaseClosed)
{
    ShellFixture f;
    shell::Shell run(f.services());
    ASSERT_TRUE(run.start());
    click(run.mainWindow(), "Command6");
    flushDeletes();
    shell::ExitWindow* exitWindow = run.exitWindow();
    ASSERT_TRUE(exitWindow);
    exitWindow->findChild<QCheckBox*>("Check1")->setChecked(true);
    QTest::keyClick(exitWindow->findChild<QLabel*>("k1"), Qt::Key_Return);
    ASSERT_TRUE(run.backupWindow());
    EXPECT_TRUE(run.backupWindow()->isVisible());
    EXPECT_FALSE(exitWindow->isVisible());
    for (const QString& name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(QSqlDatabase::database(name, false).isOpen()) << name.toStdString();
    QSignalSpy ended(&run, &shell::Shell::ended);
    run.backupWindow()->close();
    EXPECT_EQ(ended.count(), 1);
}

// Quick scoring opens the profile over the scoring window; closing the profile brings it back.
TEST(MainWindow, QuickScoringOpensTheProfileAndClosingItShowsTheScoringWindow)
{
    ShellFixture f;
    {
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, "41");
    }
    auto window = loadedWindow(f);
    click(window.get(), "Command3");
    auto* scoring = window->findChild<QWidget*>("FrmkLID");
    ASSERT_NE(scoring, nullptr);
    f.dialogs.texts.enqueue(QStringLiteral("41"));
    QTest::mouseClick(scoring->findChild<QPushButton*>("CmdQuick"), Qt::LeftButton);
    auto* profileWindow = scoring->findChild<profile::ProfileWindow*>("Frmp");
    ASSERT_NE(profileWindow, nullptr);
    EXPECT_TRUE(profileWindow->isVisible());
    EXPECT_FALSE(scoring->isVisible());
    EXPECT_EQ(profileWindow->page().record().code, "41");
    EXPECT_EQ(profileWindow->page().record().details[1], QStringLiteral("سارا "));
    EXPECT_FALSE(profileWindow->page().codes().personalityLine.isEmpty());
    // For looking at the profile under a light and a dark skin (under Xvfb: QT_QPA_PLATFORM=xcb).
    if (const QString shots = qEnvironmentVariable("VELOR_SHOT_DIR"); !shots.isEmpty()) {
        for (const int skin : {1, 7}) {
            scoring->setStyleSheet(readSkinSheet(f.folder.path(), QString::number(skin)));
            profileWindow->showInterpretationPanel();
            QTest::mouseClick(profileWindow->findChild<QPushButton*>("CmdTafneuBoland"), Qt::LeftButton);
            profileWindow->grab().save(QStringLiteral("%1/profile-skin-%2.png").arg(shots).arg(skin));
            profileWindow->interpretationPanel()->hide();
        }
    }
    QTest::keyClick(profileWindow, Qt::Key_Escape);
    EXPECT_TRUE(scoring->isVisible());
    scoring->close();
    EXPECT_TRUE(window->isVisible());
}

namespace {

// The start-up notice of a newer release: it names the release, opens the update window, never
// lies over another panel, goes with the panel reset and comes once per start of the program.
TEST(UpdatePanel, NamesTheReleaseNeverCoversAPanelAndComesOncePerStart)
{
    TestHttpServer server;
    server.answer("/version.txt", TestHttpServer::ok("399"));
    ShellFixture f;
    widgetkit::Services services = f.services();
    services.web.versionFile = server.url("/version.txt");
    QStringList modal;
    services.runModal = [&](QDialog& dialog) {
        modal << dialog.objectName();
        return int(QDialog::Rejected);
    };
    shell::Shell run(services);
    ASSERT_TRUE(run.start());
    QPointer<MainWindow> window = run.mainWindow();
    QSignalSpy checked(window.data(), &MainWindow::versionCheckFinished);
    // The registration panel is open when the check finds the release: the notice waits.
    click(window, "Command1");
    const_cast<QTimer&>(window->versionTimer()).start(0);
    ASSERT_TRUE(checked.wait(5000));
    EXPECT_EQ(visiblePanels(window), QStringList{"Frame10"});
    auto* notice = window->findChild<QWidget*>("Frame3");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    // Another menu button closes that panel and opens its own: still no room for the notice.
    click(window, "Command9");
    QCoreApplication::processEvents();
    EXPECT_FALSE(notice->isVisible());
    click(window, "Command1");
    click(window->findChild<QWidget*>("Frame10"), "Command10");
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 1000));
    EXPECT_TRUE(window->findChild<QLabel*>("lblNewerRelease")->text().contains("3.99"));
    EXPECT_EQ(unspokenControls(notice), QString());
    // Its second button opens the update window.
    click(notice, "cmdOpenUpdate");
    EXPECT_EQ(modal, QStringList{"FrmUpdate"});
    // Any menu button's panel reset puts it away.
    click(window, "Command1");
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(visiblePanels(window), QStringList{"Frame10"});

    // A cancelled exit brings a fresh main window, which does not check again.
    click(window, "Command6");
    flushDeletes();
    ASSERT_TRUE(run.exitWindow());
    QTest::keyClick(run.exitWindow(), Qt::Key_Escape);
    flushDeletes();
    ASSERT_TRUE(run.mainWindow());
    EXPECT_FALSE(run.mainWindow()->versionTimer().isActive());
}

} // namespace

namespace {

// The keying button with nobody registered yet says why nothing opens.
TEST(MainWindow, KeyingWithNoExamineeRegisteredSaysSo)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    click(window.get(), "Command3");
    EXPECT_EQ(window->findChild<QWidget*>("FrmkLID"), nullptr);
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].text, "هنوز هيچ آزمودني ثبت نام نشده است. ابتدا آزمودني را ثبت نام كنيد.");
    EXPECT_EQ(f.messages.messages[0].icon, MessageIcon::Information);
}

} // namespace
