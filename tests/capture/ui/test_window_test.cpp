// The test window: answering the items on screen, storing every answer as the examinee moves on, and
// resuming an interrupted test.
#include "capture/test_lock.h"
#include "capture/ui/test_window.h"
#include "content/inventory_content.h"
#include "support/spoken_controls.h"
#include "support/window_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace velor::testing {
namespace {

using capture::TestWindow;

struct TestWindowTest : ::testing::Test {
    WindowFixture f;
    std::unique_ptr<TestWindow> window;

    void SetUp() override
    {
        f.addExaminee({"7", "علي", "احمدي", "C"});
        f.addExaminee({"007", "مريم", "رضايي", "A"});
    }

    TestWindow& open(const QString& code = QStringLiteral("007"))
    {
        window = std::make_unique<TestWindow>(f.services(), code, QStringLiteral(":کد"));
        window->show();
        return *window;
    }

    template <typename T> T* child(const char* name) { return childOf<T>(window.get(), QLatin1String(name)); }

    void start() { child<QPushButton>("Command1")->click(); }
    void next() { child<QPushButton>("CmdNext")->click(); }
    void back() { child<QPushButton>("CmdBack")->click(); }
    void yes() { child<QRadioButton>("Option1")->click(); }
    void no() { child<QRadioButton>("Option2")->click(); }

    // The examinee clicks the item-number box and types a number over the one in it.
    void goTo(int item)
    {
        auto* numberBox = child<QLineEdit>("Text6");
        QTest::mouseClick(numberBox, Qt::LeftButton);
        QTest::keyClicks(numberBox, QString::number(item));
    }

    QString number() { return child<QLineEdit>("Text6")->text(); }
    QString caption() { return child<QGroupBox>("Frame2")->title(); }
    QString itemText() { return child<QLabel>("SkinLbl5")->text(); }
    QString shownChoice()
    {
        if (child<QRadioButton>("Option1")->isChecked())
            return "2";
        return child<QRadioButton>("Option2")->isChecked() ? "1" : "";
    }

    QString qusText(int item)
    {
        TableView qus(*f.main, QStringLiteral("QUS"));
        qus.filter(QStringLiteral("ID"), QString::number(item));
        return qus.text(QStringLiteral("MATN"));
    }

    QString stored(const QString& code, int item)
    {
        return f.fieldOf(item <= 100 ? "Answer" : "B2", code, QString::number(item));
    }
};

TEST_F(TestWindowTest, StartPageThenItemOne)
{
    open();
    EXPECT_EQ(window->objectName(), "FrmTest");
    EXPECT_EQ(window->windowTitle(), "صفحه اجراي تست");
    EXPECT_EQ(child<QLabel>("SkinLabel3")->text(), InventoryContent::builtIn().testTitle);
    EXPECT_EQ(child<QLabel>("SkinLabel4")->text(), InventoryContent::builtIn().testInstructions);
    EXPECT_TRUE(child<QPushButton>("Command1")->isVisible());
    for (const char* hidden : {"Frame1", "Frame2", "CmdNext", "CmdBack", "Command5", "Text6"})
        EXPECT_FALSE(child<QWidget>(hidden)->isVisible()) << hidden;

    start();
    EXPECT_FALSE(child<QPushButton>("Command1")->isVisible());
    EXPECT_FALSE(child<QLabel>("SkinLabel3")->isVisible());
    for (const char* shown : {"Frame1", "Frame2", "CmdNext", "CmdBack", "Command5", "Text6", "SkinLbl5"})
        EXPECT_TRUE(child<QWidget>(shown)->isVisible()) << shown;
    EXPECT_EQ(number(), "1");
    EXPECT_EQ(caption(), "1");
    EXPECT_EQ(itemText(), qusText(1));
    EXPECT_FALSE(itemText().isEmpty());
    EXPECT_TRUE(child<QPushButton>("CmdNext")->isDefault());
    EXPECT_EQ(child<QLineEdit>("Text1")->text(), "007");
    EXPECT_TRUE(child<QLineEdit>("Text1")->isReadOnly());
    EXPECT_EQ(child<QLineEdit>("Text3")->text(), "مريم");
    EXPECT_EQ(child<QComboBox>("Combo5")->currentText(), "ليسانس");

    // The focus starts on the answers; the keys 1 and 2 answer from there.
    QWidget* focus = window->focusWidget();
    ASSERT_EQ(focus, child<QRadioButton>("Option1"));
    pressKey(focus, Qt::Key_2, "2");
    EXPECT_EQ(shownChoice(), "1");
    pressKey(focus, Qt::Key_1, "1");
    EXPECT_EQ(shownChoice(), "2");
    EXPECT_EQ(child<QLabel>("lblAnswered")->text(), "پاسخ داده شده: 1 از 175");
}

TEST_F(TestWindowTest, EnterOnTheStartPageStarts)
{
    open();
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_FALSE(child<QPushButton>("Command1")->isVisible());
    EXPECT_EQ(number(), "1");
}

TEST_F(TestWindowTest, AnswersGoToTheirFieldAsTwoForYesAndOneForNo)
{
    const struct {
        int item;
        bool yes;
        QString stored;
    } cases[] = {{37, true, "2"}, {150, false, "1"}, {100, false, "1"}, {101, true, "2"}, {1, true, "2"}};
    open();
    start();
    for (const auto& c : cases) {
        goTo(c.item);
        ASSERT_EQ(caption(), QString::number(c.item));
        c.yes ? yes() : no();
        next();
        EXPECT_EQ(stored("007", c.item), c.stored) << c.item;
        EXPECT_EQ(stored("7", c.item), "") << c.item; // "7" is another examinee
        EXPECT_EQ(caption(), QString::number(c.item + 1));
    }
    EXPECT_TRUE(f.messages.messages.isEmpty());
}

TEST_F(TestWindowTest, NextOnTheLastItemStoresItAndStaysThere)
{
    open();
    start();
    goTo(175);
    no();
    next();
    EXPECT_EQ(stored("007", 175), "1");
    EXPECT_EQ(f.texts(), QStringList{"پايان"});
    EXPECT_TRUE(f.messages.messages[0].isSelfClosing());
    EXPECT_EQ(number(), "175");
    EXPECT_EQ(caption(), "175");
    EXPECT_EQ(itemText(), qusText(175));
    EXPECT_EQ(shownChoice(), "1");
}

TEST_F(TestWindowTest, BackOnItemOneStoresItAndKeepsItOnScreen)
{
    open();
    start();
    yes();
    back();
    EXPECT_EQ(stored("007", 1), "2");
    EXPECT_EQ(number(), "0");
    EXPECT_EQ(caption(), "1");
    EXPECT_EQ(itemText(), qusText(1));
    EXPECT_TRUE(f.messages.messages.isEmpty());

    // Next from 0 stores nothing and shows item 1 again.
    next();
    EXPECT_EQ(number(), "1");
    EXPECT_EQ(shownChoice(), "2");

    // From 0, one more Back says "شروع" and comes to item 1.
    back();
    back();
    EXPECT_EQ(f.texts(), QStringList{"شروع"});
    EXPECT_EQ(number(), "1");
    EXPECT_EQ(itemText(), qusText(1));
}

TEST_F(TestWindowTest, TypedItemNumberShowsThatItemWithItsStoredAnswer)
{
    ASSERT_TRUE(storeAnswer(*f.main, "007", 101, "1", AnswerWay::OnScreenTest));
    open();
    start();
    goTo(101);
    EXPECT_EQ(caption(), "101");
    EXPECT_EQ(itemText(), qusText(101));
    EXPECT_EQ(shownChoice(), "1");
    EXPECT_EQ(child<QLineEdit>("Text12")->text(), "1");

    // Above 175 is pulled back with "پايان".
    goTo(900);
    EXPECT_EQ(f.texts(), QStringList{"پايان"});
    EXPECT_EQ(number(), "175");

    // Letters are refused by the box.
    f.messages.messages.clear();
    typeText(child<QLineEdit>("Text6"), QStringLiteral("ب"));
    EXPECT_EQ(f.texts(), QStringList{"شما بايد عدد وارد كنيد"});
    EXPECT_EQ(number(), "175");
}

TEST_F(TestWindowTest, DigitsInTheItemNumberBoxOnlyEverMakeANumber)
{
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    start();
    auto* numberBox = child<QLineEdit>("Text6");
    // Typed into the box, 1 and 2 are digits of the number, whether it was clicked or tabbed into.
    goTo(12);
    EXPECT_EQ(number(), "12");
    EXPECT_EQ(caption(), "12");
    child<QRadioButton>("Option1")->setFocus();
    numberBox->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(numberBox, Qt::Key_End);
    QTest::keyClicks(numberBox, "1");
    EXPECT_EQ(number(), "121");
    EXPECT_EQ(shownChoice(), "");
    EXPECT_EQ(child<QLabel>("lblAnswered")->text(), "پاسخ داده شده: 0 از 175");

    // Enter jumps and hands the keys back to the answers: 2 then answers the item jumped to.
    goTo(62);
    QTest::keyClick(numberBox, Qt::Key_Return);
    EXPECT_EQ(caption(), "62");
    EXPECT_EQ(number(), "62");
    QWidget* focus = window->focusWidget();
    ASSERT_EQ(focus, child<QRadioButton>("Option1"));
    pressKey(focus, Qt::Key_2, "2");
    EXPECT_EQ(shownChoice(), "1");
    EXPECT_EQ(caption(), "62");

    // Typing a number again after Enter edits only the number: nothing is answered on the way.
    goTo(200);
    EXPECT_EQ(number(), "175");
    EXPECT_EQ(caption(), "175");
    EXPECT_EQ(shownChoice(), "");
    next();
    EXPECT_EQ(stored("007", 62), "1");
    EXPECT_EQ(stored("007", 2), "");
    EXPECT_EQ(stored("007", 175), "");
    EXPECT_EQ(child<QLabel>("lblAnswered")->text(), "پاسخ داده شده: 1 از 175");
}

TEST_F(TestWindowTest, TheExamineeCannotReachOrChangeTheirParticulars)
{
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    start();
    const char* boxes[] = {"Text1", "Text3", "Text4", "Text5", "Text8", "Text9", "Combo1", "Combo2", "Combo5"};
    // Tab all the way round the window never lands in a particulars box.
    for (int i = 0; i < 20; ++i) {
        QWidget* focus = window->focusWidget();
        ASSERT_NE(focus, nullptr);
        for (const char* name : boxes)
            ASSERT_NE(focus, child<QWidget>(name)) << name << " after " << i << " Tabs";
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (const char* name : boxes)
        EXPECT_EQ(child<QWidget>(name)->focusPolicy(), Qt::NoFocus) << name;
    for (const char* name : {"Text1", "Text3", "Text4", "Text5", "Text8", "Text9"})
        EXPECT_TRUE(child<QLineEdit>(name)->isReadOnly()) << name;
    // A click on a list does not open it either.
    auto* marital = child<QComboBox>("Combo1");
    QTest::mouseClick(marital, Qt::LeftButton);
    EXPECT_FALSE(marital->view()->isVisible());

    // Space on what has the focus, then save and exit, leaves the record as it was.
    pressKey(window->focusWidget(), Qt::Key_Space, " ");
    child<QPushButton>("Command5")->click();
    EXPECT_EQ(f.fieldOf("IDE", "007", "FName"), "مريم");
    EXPECT_EQ(f.fieldOf("IDE", "007", "LName"), "رضايي");
}

TEST_F(TestWindowTest, LeavingAtItemSixtyAndComingBackKeepsEveryAnswer)
{
    open();
    start();
    // Keys 1 and 2 answer, Enter goes on.
    QWidget* focus = child<QRadioButton>("Option1");
    focus->setFocus();
    for (int item = 1; item < 60; ++item) {
        pressKey(focus, item % 3 ? Qt::Key_1 : Qt::Key_2, item % 3 ? "1" : "2");
        pressKey(focus, Qt::Key_Return);
    }
    ASSERT_EQ(number(), "60");
    EXPECT_EQ(child<QLabel>("lblAnswered")->text(), "پاسخ داده شده: 59 از 175");
    no();
    EXPECT_EQ(child<QLabel>("lblAnswered")->text(), "پاسخ داده شده: 60 از 175");
    child<QPushButton>("Command5")->click();
    EXPECT_FALSE(window->isVisible());

    for (int item = 1; item <= 175; ++item) {
        const QString expected = item == 60 ? "1" : item < 60 ? (item % 3 ? "2" : "1") : "";
        ASSERT_EQ(stored("007", item), expected) << item;
    }

    // The test starts again for the same code: start page, then item 1 with its answer.
    open();
    EXPECT_TRUE(child<QPushButton>("Command1")->isVisible());
    start();
    EXPECT_EQ(number(), "1");
    EXPECT_EQ(shownChoice(), "2");
    EXPECT_EQ(child<QLabel>("lblAnswered")->text(), "پاسخ داده شده: 60 از 175");
    goTo(61);
    EXPECT_EQ(shownChoice(), "");
    EXPECT_TRUE(f.messages.messages.isEmpty());
}

TEST_F(TestWindowTest, TheSameWindowReopensOnItsStartPage)
{
    TestWindow& w = open("7");
    start();
    yes();
    child<QPushButton>("Command5")->click();
    w.resetToStartPage();
    w.show();
    EXPECT_TRUE(child<QPushButton>("Command1")->isVisible());
    EXPECT_FALSE(child<QWidget>("Frame2")->isVisible());
    EXPECT_EQ(number(), "0");
    start();
    EXPECT_EQ(shownChoice(), "2");
    EXPECT_TRUE(child<QWidget>("Frame1")->isVisible());
}

TEST_F(TestWindowTest, AnAnswerThatCannotBeStoredStaysOnScreen)
{
    f.sql(
        QStringLiteral("CREATE TRIGGER read_only BEFORE UPDATE ON Answer BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    open();
    start();
    goTo(5);
    yes();
    next();
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(f.messages.messages[0].text.contains("disk full"));
    EXPECT_FALSE(f.messages.messages[0].isSelfClosing());
    EXPECT_EQ(number(), "5");
    EXPECT_EQ(shownChoice(), "2");
    EXPECT_EQ(stored("007", 5), "");

    // Once the database takes it again, Next stores the answer kept on screen.
    f.sql(QStringLiteral("DROP TRIGGER read_only"));
    next();
    EXPECT_EQ(stored("007", 5), "2");
    EXPECT_EQ(number(), "6");
}

TEST_F(TestWindowTest, SaveAndExitThatCannotStoreAsksBeforeLeaving)
{
    f.sql(QStringLiteral("CREATE TRIGGER read_only BEFORE UPDATE ON B2 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    open();
    start();
    goTo(120);
    no();
    // The question defaults to going back to the answers; going back keeps the window and the choice.
    f.leaveUnsavedWork(MessageAnswer::Back, [&] { child<QPushButton>("Command5")->click(); });
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(shownChoice(), "1");

    f.sql(QStringLiteral("DROP TRIGGER read_only"));
    child<QPushButton>("Command5")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored("007", 120), "1");
}

TEST_F(TestWindowTest, ChoicesAreKeptWhenTheWindowIsClosed)
{
    open();
    start();
    goTo(12);
    yes();
    // Choosing on the item shown at number 0 and leaving from there keeps that choice too.
    goTo(3);
    back();
    back();
    back();
    ASSERT_EQ(number(), "0");
    no();
    window->close();
    EXPECT_FALSE(window->isVisible());

    EXPECT_EQ(stored("007", 12), "2");
    EXPECT_EQ(stored("007", 1), "1");
    EXPECT_EQ(f.fieldOf("IDE", "007", "FName"), "مريم");
    EXPECT_EQ(f.fieldOf("IDE", "007", "admition"), "غير بستري");
}

TEST_F(TestWindowTest, EscapeSavesAndExitsWhileAnswering)
{
    open("7");
    start();
    goTo(44);
    QWidget* focus = child<QRadioButton>("Option2");
    focus->setFocus();
    pressKey(focus, Qt::Key_2, "2");
    pressKey(focus, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored("7", 44), "1");
    EXPECT_EQ(stored("007", 44), "");
}

// ---------------------------------------------------------------------------
// The locked screen

struct LockedTestWindowTest : TestWindowTest {
    // Digits of a PIN that turn up in no settings file by chance.
    const QString pin = QStringLiteral("73915082");

    void SetUp() override
    {
        TestWindowTest::SetUp();
        auto settings = f.folder.open(DbFile::Settings);
        QString error;
        ASSERT_TRUE(capture::setClinicianPin(*settings, pin, &error)) << error.toStdString();
        ASSERT_TRUE(capture::chooseTestLock(*settings, true, &error)) << error.toStdString();
    }

    // As the main window runs it; the modal loop is the test's.
    TestWindow& run(const QString& code = QStringLiteral("007"))
    {
        widgetkit::Services services = f.services();
        services.runModal = [](QDialog& dialog) {
            dialog.show();
            return int(QDialog::Accepted);
        };
        window = std::make_unique<TestWindow>(services, code, QStringLiteral(":کد"));
        window->run();
        return *window;
    }

    bool pinAsked() { return child<QWidget>("FramePin")->isVisible(); }
    void typePin(const QString& typed)
    {
        auto* box = child<QLineEdit>("TxtPin");
        box->setFocus();
        typeText(box, typed);
        pressKey(box, Qt::Key_Return);
    }
    QString pinMessage() { return child<QLabel>("lblPinMessage")->text(); }

    // Every text the examinee can see on the window.
    QStringList visibleTexts()
    {
        QStringList texts{window->windowTitle()};
        for (auto* w : window->findChildren<QLineEdit*>())
            if (w->isVisible())
                texts << w->text();
        for (auto* w : window->findChildren<QLabel*>())
            if (w->isVisible())
                texts << w->text();
        for (auto* w : window->findChildren<QComboBox*>())
            if (w->isVisible())
                texts << w->currentText();
        return texts;
    }
};

TEST_F(LockedTestWindowTest, OnlyTheClinicianPinLeavesTheLockedScreen)
{
    run();
    ASSERT_TRUE(window->isLocked());
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // The instructions send the examinee to the end button, not to a way out they do not have.
    const QString instructions = child<QLabel>("SkinLabel4")->text();
    EXPECT_TRUE(instructions.contains(QStringLiteral("«پايان آزمون»"))) << instructions.toStdString();
    EXPECT_FALSE(instructions.contains(QStringLiteral("ذخيره و خروج"))) << instructions.toStdString();
    EXPECT_TRUE(instructions.contains(QStringLiteral("«شروع»")));
    start();
    // The items and the answer keys, and nothing of any examinee: no particulars, no name, no code.
    EXPECT_FALSE(child<QWidget>("Frame1")->isVisible());
    EXPECT_TRUE(child<QWidget>("Frame2")->isVisible());
    for (const QString& text : visibleTexts()) {
        for (const char* personal : {"مريم", "رضايي", "007", "علي"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(personal))) << text.toStdString();
    }

    // The frame's close button (and Alt+F4, which closes the same way) and Esc stay in the test.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(pinAsked());
    pressKey(child<QLineEdit>("TxtPin"), Qt::Key_Escape);
    EXPECT_FALSE(pinAsked());
    pressKey(child<QRadioButton>("Option1"), Qt::Key_Escape);
    window->reject();
    EXPECT_TRUE(window->isVisible());

    // The end button asks for the PIN; a wrong one says so and stays.
    child<QPushButton>("Command5")->click();
    ASSERT_TRUE(pinAsked());
    // A screen reader names and describes the PIN panel's box and buttons, and the end button as
    // the way out of a locked test.
    EXPECT_EQ(unspokenControls(window.get()), QString());
    EXPECT_EQ(child<QPushButton>("Command5")->accessibleDescription(), QStringLiteral("خروج از آزمون با رمز درمانگر"));
    typePin("73915083");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(pinMessage().contains(QStringLiteral("رمز درست نيست"))) << pinMessage().toStdString();
    EXPECT_TRUE(child<QLineEdit>("TxtPin")->text().isEmpty());
    // Wrong tries in a row make the next one wait: the box takes nothing meanwhile.
    typePin("0000");
    typePin("1234");
    EXPECT_FALSE(child<QLineEdit>("TxtPin")->isEnabled());
    EXPECT_TRUE(pinMessage().contains(QStringLiteral("ثانيه"))) << pinMessage().toStdString();
    EXPECT_TRUE(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(child<QLineEdit>("TxtPin")->isEnabled(), 10000);

    // The right PIN, typed on a Persian keyboard, leaves; the window is itself again for the next run.
    typePin(QStringLiteral("۷۳۹۱۵۰۸۲"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isLocked());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(LockedTestWindowTest, EachChoiceIsStoredAtOnceOnTheLockedScreen)
{
    run();
    start();
    yes();
    // Stored before any Next: a power cut now loses nothing.
    EXPECT_EQ(stored("007", 1), "2");
    next();
    no();
    EXPECT_EQ(stored("007", 2), "1");
    goTo(150);
    yes();
    EXPECT_EQ(stored("007", 150), "2");
    EXPECT_EQ(stored("7", 150), "");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LockedTestWindowTest, WithoutAPinTheTestDoesNotLock)
{
    // A lock left chosen in a settings file whose PIN was taken out would lock with no way out.
    auto settings = f.folder.open(DbFile::Settings);
    ASSERT_TRUE(settings->exec(QStringLiteral("UPDATE Theme SET PinHash = ''")));
    run();
    EXPECT_FALSE(window->isLocked());
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(child<QLabel>("SkinLabel4")->text().contains(QStringLiteral("«ذخيره و خروج»")));
    start();
    EXPECT_TRUE(child<QWidget>("Frame1")->isVisible());
    EXPECT_TRUE(window->close());
}

} // namespace
} // namespace velor::testing
