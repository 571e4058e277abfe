// The answer sheet: keying a paper answer sheet digit by digit, correcting items, selecting and saving.
#include "capture/capture_messages.h"
#include "capture/ui/answer_sheet_window.h"
#include "capture/ui/capture_window_fixture.h"
#include "storage/audit_trail.h"
#include "support/spoken_controls.h"
#include "widgetkit/window_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace velor::testing {
namespace {

using capture::AnswerSheetWindow;

const QString kEnterCode = QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد");
const QString kNoSuchExaminee = QStringLiteral("فردي با اين مشخصات وجود ندارد");
const QString kSaved = QStringLiteral("تغييرات با موفقيت ذخيره گرديد");

struct AnswerSheetTest : ::testing::Test {
    CaptureWindowFixture f;
    std::unique_ptr<AnswerSheetWindow> window;

    void SetUp() override
    {
        f.addExaminee({"007", "مريم", "رضايي", "A"});
        f.addExaminee({"7", "علي", "احمدي", "C"});
    }

    AnswerSheetWindow& open()
    {
        window = std::make_unique<AnswerSheetWindow>(f.services(), QStringLiteral(":کد"));
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    template <typename T> T* child(const QString& name) { return childOf<T>(window.get(), name); }

    QLineEdit* item(int i) { return child<QLineEdit>(QStringLiteral("Txtn1_%1").arg(i)); }
    QString shown(int i) { return item(i)->text(); }
    QWidget* focus() { return window->focusWidget(); }

    void select(const QString& code)
    {
        auto* codeBox = child<QLineEdit>("Text4");
        codeBox->setText(code);
        pressKey(codeBox, Qt::Key_Return);
    }
    void save() { child<QPushButton>("Command1")->click(); }

    // A key typed wherever the focus is, as on a keyboard.
    void type(const QString& key)
    {
        QWidget* target = focus();
        ASSERT_NE(target, nullptr);
        Qt::Key code = Qt::Key_unknown;
        if (key.size() == 1 && key[0].isDigit() && key[0].unicode() < 128)
            code = Qt::Key(Qt::Key_0 + key[0].digitValue());
        QTest::sendKeyEvent(QTest::Click, target, code, key, Qt::NoModifier);
    }
};

TEST_F(AnswerSheetTest, NineColumnsOfNumberedBoxesAppearOnSelection)
{
    open();
    EXPECT_EQ(window->objectName(), "Frmpas2");
    EXPECT_EQ(window->windowTitle(), "پاسخنامه2");
    auto* sheet = child<QGroupBox>("Frame5");
    EXPECT_EQ(sheet->title(), "پاسخنامه");
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(child<QPushButton>("Command3")->text(), "انتخاب آزمودني");
    EXPECT_EQ(child<QPushButton>("Command1")->text(), "ذخيره");
    EXPECT_EQ(child<QPushButton>("Command4")->text(), "راهنما");
    EXPECT_EQ(child<QPushButton>("Command2")->text(), "خروج");
    EXPECT_EQ(child<QLabel>("lblCode")->text(), ":کد");
    EXPECT_EQ(focus(), child<QLineEdit>("Text4"));

    select("007");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(child<QLineEdit>("Text10")->text(), "مريم رضايي");
    // Item i sits in column (i - 1) / 20, row (i - 1) % 20; the first column is the rightmost.
    const int firsts[] = {1, 21, 41, 61, 81, 101, 121, 141, 161};
    for (int c = 0; c < 9; ++c) {
        const QPoint top = item(firsts[c])->mapTo(window.get(), QPoint());
        if (c > 0) {
            EXPECT_LT(top.x(), item(firsts[c - 1])->mapTo(window.get(), QPoint()).x()) << firsts[c];
        }
        const int last = std::min(firsts[c] + 19, 175);
        for (int i = firsts[c]; i <= last; ++i) {
            const QPoint at = item(i)->mapTo(window.get(), QPoint());
            EXPECT_EQ(at.x(), top.x()) << i;
            if (i > firsts[c]) {
                EXPECT_GT(at.y(), item(i - 1)->mapTo(window.get(), QPoint()).y()) << i;
            }
            auto* number = child<QLabel>(QStringLiteral("SknLbl3_%1").arg(i));
            EXPECT_EQ(number->text(), QString::number(i));
            EXPECT_GT(number->mapTo(window.get(), QPoint()).x(), at.x()) << i; // number to the right of its box
            EXPECT_EQ(item(i)->maxLength(), 1);
        }
    }
    EXPECT_EQ(window->findChild<QLineEdit*>("Txtn1_176"), nullptr);
    // Every box fits inside the window.
    EXPECT_TRUE(window->rect().contains(QRect(item(175)->mapTo(window.get(), QPoint()), item(175)->size())));
    EXPECT_TRUE(window->rect().contains(QRect(item(20)->mapTo(window.get(), QPoint()), item(20)->size())));
}

TEST_F(AnswerSheetTest, HelpPanelShowsTheKeyingInstructions)
{
    open();
    auto* help = child<QGroupBox>("Frame12");
    EXPECT_FALSE(help->isVisible());
    child<QPushButton>("Command4")->click();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->title(), "راهنما");
    EXPECT_EQ(child<QLabel>("Text6")->text(),
              "در اين قسمت ابتدا کد آزمودني را وارد نموده سپس دکمه اينتر را  فشار دهيد  يا روي دکمه انتخاب آزمودني "
              "کليک کنيد براي  وارد  کردن پاسخنامه  جهت گزينه بلي عدد1 و جهت گزينه خير عدد 2  و جهت گزينه هاي بدون "
              "جواب عدد 0 را وارد  نماييد و در پايان بر روي ذخيره کليک نمائيد.\n");
    EXPECT_EQ(child<QPushButton>("Command5")->text(), "بستن");
    child<QPushButton>("Command5")->click();
    EXPECT_FALSE(help->isVisible());
}

TEST_F(AnswerSheetTest, TypedDigitsAreStoredRecodedAndTheCursorMovesOn)
{
    f.storeDirectly("007", 3, "2"); // "0" clears an answer stored before
    open();
    select("007");
    ASSERT_EQ(focus(), item(1));
    type("1");
    type("2");
    type("0");
    EXPECT_EQ(focus(), item(4));
    EXPECT_TRUE(item(4)->hasSelectedText() || item(4)->text().isEmpty());
    EXPECT_EQ(shown(1), "1");
    EXPECT_EQ(shown(2), "2");
    EXPECT_EQ(shown(3), "0");
    // Nothing is stored before the save.
    EXPECT_EQ(f.stored("007", 1), "");
    EXPECT_EQ(f.stored("007", 3), "2");
    save();
    EXPECT_EQ(f.stored("007", 1), "2");
    EXPECT_EQ(f.stored("007", 2), "1");
    EXPECT_EQ(f.stored("007", 3), "");
    EXPECT_EQ(f.stored("7", 1), ""); // another examinee
    EXPECT_EQ(f.texts(), QStringList{kSaved});
    EXPECT_TRUE(f.messages.messages.last().isSelfClosing());
}

TEST_F(AnswerSheetTest, OtherKeysBeepAndChangeNothing)
{
    f.storeDirectly("007", 5, "1");
    open();
    select("007");
    item(5)->setFocus();
    ASSERT_EQ(shown(5), "2");
    const struct {
        Qt::Key key;
        QString text;
    } refused[] = {{Qt::Key_A, "a"},      {Qt::Key_3, "3"},       {Qt::Key_9, "9"},
                   {Qt::Key_Space, " "},  {Qt::Key_Return, "\r"}, {Qt::Key_unknown, QStringLiteral("۳")},
                   {Qt::Key_unknown, "ب"}};
    for (const auto& k : refused) {
        QTest::sendKeyEvent(QTest::Click, focus(), k.key, k.text, Qt::NoModifier);
        EXPECT_EQ(focus(), item(5)) << k.text.toStdString();
        EXPECT_EQ(shown(5), "2") << k.text.toStdString();
    }
    save();
    EXPECT_EQ(f.stored("007", 5), "1");
    EXPECT_EQ(f.stored("007", 6), "");
}

TEST_F(AnswerSheetTest, BackspaceOrDeleteLeavesAnItemUnansweredWhereItIs)
{
    for (int i : {10, 11})
        f.storeDirectly("007", i, "2");
    open();
    select("007");
    const struct {
        int item;
        Qt::Key key;
    } cases[] = {{10, Qt::Key_Backspace}, {11, Qt::Key_Delete}};
    for (const auto& c : cases) {
        item(c.item)->setFocus();
        ASSERT_EQ(shown(c.item), "1");
        pressKey(focus(), c.key);
        EXPECT_EQ(shown(c.item), "") << c.item;
        EXPECT_EQ(focus(), item(c.item)) << c.item;
    }
    save();
    EXPECT_EQ(f.stored("007", 10), "");
    EXPECT_EQ(f.stored("007", 11), "");
}

TEST_F(AnswerSheetTest, TheLastItemKeepsTheCursor)
{
    open();
    select("007");
    item(175)->setFocus();
    type("2");
    EXPECT_EQ(focus(), item(175));
    EXPECT_EQ(shown(175), "2");
    type("1"); // typed again over the same item
    EXPECT_EQ(focus(), item(175));
    save();
    EXPECT_EQ(f.stored("007", 175), "2");
}

TEST_F(AnswerSheetTest, SelectionShowsStoredAnswersAsTypedDigitsWithTheCursorOnItemOne)
{
    const struct {
        int item;
        QString stored;
        QString shown;
    } cases[] = {{1, "2", "1"}, {2, "1", "2"}, {3, "", "0"}, {100, "1", "2"}, {101, "2", "1"}, {175, " 2", "1"}};
    for (const auto& c : cases)
        f.storeDirectly("007", c.item, c.stored);
    f.storeDirectly("7", 1, "1");
    open();
    select("7");
    EXPECT_EQ(shown(1), "2");
    select("007");
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.item), c.shown) << c.item;
    EXPECT_EQ(focus(), item(1));
    EXPECT_EQ(item(1)->selectedText(), "1");
    EXPECT_TRUE(f.messages.messages.isEmpty());
    // Saving without a change stores the same answers (trimmed).
    save();
    for (const auto& c : cases)
        EXPECT_EQ(f.stored("007", c.item), c.stored.trimmed()) << c.item;
}

TEST_F(AnswerSheetTest, SelectionCreatesMissingAnswerRows)
{
    f.addExaminee({"12", "زهرا", "كريمي", "B"}, false);
    ASSERT_EQ(f.rowsOf("Answer", "12"), 0);
    open();
    select("12");
    EXPECT_EQ(f.rowsOf("Answer", "12"), 1);
    EXPECT_EQ(f.rowsOf("B2", "12"), 1);
    EXPECT_EQ(f.fieldOf("B2", "12", "Group"), ""); // the code only
    EXPECT_EQ(shown(1), "0");
    EXPECT_EQ(focus(), item(1));
    select("12"); // again: nothing more is added
    EXPECT_EQ(f.rowsOf("Answer", "12"), 1);
    EXPECT_EQ(f.rowsOf("B2", "12"), 1);
}

TEST_F(AnswerSheetTest, SelectionRefusals)
{
    const struct {
        QString code;
        QString message;
    } cases[] = {{"", kEnterCode}, {"8", kNoSuchExaminee}, {"0007", kNoSuchExaminee}};
    open();
    for (const auto& c : cases) {
        f.messages.messages.clear();
        select(c.code);
        EXPECT_EQ(f.texts(), QStringList{c.message}) << c.code.toStdString();
        EXPECT_TRUE(f.messages.messages.first().isSelfClosing());
        EXPECT_FALSE(child<QGroupBox>("Frame5")->isVisible());
    }
    EXPECT_EQ(f.rowsOf("Answer", "8"), 0);
    // The button selects like Enter; Persian digits are codes too.
    child<QLineEdit>("Text4")->setText(QStringLiteral("۰۰۷"));
    child<QPushButton>("Command3")->click();
    EXPECT_EQ(window->selectedCode(), "007");
    EXPECT_TRUE(child<QGroupBox>("Frame5")->isVisible());
}

TEST_F(AnswerSheetTest, AWholeSheetTypedInOneRunLandsItemByItem)
{
    open();
    // From the code to the last item without the mouse.
    for (const char* key : {"0", "0", "7"})
        type(key);
    pressKey(focus(), Qt::Key_Return);
    ASSERT_EQ(focus(), item(1));
    // Every digit, typed on the main keys, the number pad or a Persian keyboard, is one item.
    capture::AnswerSet expected;
    for (int i = 1; i <= 175; ++i) {
        const int digit = (i * 7) % 3; // 0, 1 and 2 in an irregular mix
        QString key = QString::number(digit);
        if (i % 11 == 0)
            key = QString(QChar(0x06F0 + digit));
        const Qt::KeyboardModifiers modifiers = i % 13 == 0 ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key(Qt::Key_0 + digit), key, modifiers);
        expected[size_t(i - 1)] = digit == 1 ? "2" : digit == 2 ? "1" : "";
    }
    for (int i = 1; i <= 175; ++i)
        EXPECT_EQ(shown(i), QString::number((i * 7) % 3)) << i;
    EXPECT_EQ(focus(), item(175));
    save();
    EXPECT_EQ(f.allStored("007"), expected);
}

TEST_F(AnswerSheetTest, OnALowScreenEveryBoxIsReachedByKeyingAndTheSheetSaves)
{
    // The smallest screen the program is made for, and one lower than the whole sheet in any font.
    for (const QRect area : {QRect(QPoint(0, 0), widgetkit::kSmallestScreenArea), QRect(0, 0, 1024, 420)}) {
        SCOPED_TRACE(area.height());
        open();
        widgetkit::placeWindow(*window, area);
        EXPECT_TRUE(area.contains(widgetkit::frameOf(*window)));
        select("007");
        auto* sheet = child<QScrollArea>("sheetArea");
        const QRect view(sheet->viewport()->mapTo(window.get(), QPoint()), sheet->viewport()->size());
        ASSERT_TRUE(window->rect().contains(view));
        capture::AnswerSet expected;
        for (int i = 1; i <= 175; ++i) {
            ASSERT_EQ(focus(), item(i));
            EXPECT_TRUE(view.contains(QRect(item(i)->mapTo(window.get(), QPoint()), item(i)->size()))) << i;
            const int digit = (i * 5) % 3;
            type(QString::number(digit));
            expected[size_t(i - 1)] = digit == 1 ? "2" : digit == 2 ? "1" : "";
        }
        // Going back to a box above brings it into view again.
        item(1)->setFocus();
        EXPECT_TRUE(view.contains(QRect(item(1)->mapTo(window.get(), QPoint()), item(1)->size())));
        // The buttons stay on the window whatever the sheet's scroll.
        for (const char* name : {"Command1", "Command2", "Command4", "Command3"}) {
            auto* b = child<QPushButton>(name);
            EXPECT_TRUE(window->rect().contains(QRect(b->mapTo(window.get(), QPoint()), b->size()))) << name;
        }
        save();
        EXPECT_EQ(f.allStored("007"), expected);
        window.reset();
    }
}

TEST_F(AnswerSheetTest, AFailedSaveKeepsEveryDigitAndSaysSo)
{
    open();
    select("007");
    for (const char* key : {"1", "2", "1"})
        type(key);
    item(150)->setFocus();
    type("1");
    f.breakWritesToB2();
    save();
    ASSERT_EQ(f.messages.messages.size(), 1);
    const Message shownMessage = f.messages.messages.first();
    const Message failure = capture::messages::answersNotStored(QString());
    EXPECT_TRUE(shownMessage.text.startsWith(failure.text)) << shownMessage.text.toStdString();
    EXPECT_EQ(shownMessage.icon, MessageIcon::Error);
    EXPECT_FALSE(shownMessage.isSelfClosing());
    // Nothing stored, not even the items of the Answer table.
    EXPECT_EQ(f.stored("007", 1), "");
    EXPECT_EQ(f.stored("007", 150), "");
    EXPECT_EQ(shown(1), "1");
    EXPECT_EQ(shown(2), "2");
    EXPECT_EQ(shown(3), "1");
    EXPECT_EQ(shown(150), "1");
    // Once the database takes writes again, the same sheet is saved.
    f.repairWritesToB2();
    save();
    EXPECT_EQ(f.texts().last(), kSaved);
    EXPECT_EQ(f.stored("007", 1), "2");
    EXPECT_EQ(f.stored("007", 2), "1");
    EXPECT_EQ(f.stored("007", 150), "2");
}

TEST_F(AnswerSheetTest, AnswersAreStoredOnlyForTheExamineeOnTheSheet)
{
    f.storeDirectly("7", 1, "1");
    open();
    save(); // empty code box
    EXPECT_EQ(f.texts(), QStringList{kEnterCode});
    f.messages.messages.clear();

    child<QLineEdit>("Text4")->setText("7"); // typed, not selected: the sheet shows nobody
    save();
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.stored("7", 1), "1");

    select("007");
    type("1");
    child<QLineEdit>("Text4")->setText("7"); // another code typed over, not selected
    f.messages.messages.clear();
    save();
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_TRUE(f.messages.messages.first().text.contains("007"));
    EXPECT_EQ(f.stored("7", 1), "1");
    EXPECT_EQ(f.stored("007", 1), "");
    EXPECT_EQ(shown(1), "1");

    child<QLineEdit>("Text4")->setText("");
    f.messages.messages.clear();
    save();
    EXPECT_EQ(f.texts(), QStringList{kEnterCode});
}

TEST_F(AnswerSheetTest, LeavingAKeyedSheetAsksToSaveDiscardOrGoBack)
{
    for (const UnsavedAnswersCase& c : kUnsavedAnswersCases) {
        for (const char* exit : {"button", "frame"}) {
            SCOPED_TRACE(std::string(c.how) + " via " + exit);
            f.storeDirectly("007", 1, "");
            f.messages.messages.clear();
            open();
            select("007");
            type("1");
            ASSERT_TRUE(window->hasUnsavedAnswers());
            ASSERT_NO_FATAL_FAILURE(f.leaveUnsavedAnswers("007", c.answer, [&] {
                if (std::string(exit) == "button")
                    child<QPushButton>("Command2")->click();
                else
                    window->close();
            }));
            EXPECT_EQ(window->isVisible(), !c.closes);
            EXPECT_EQ(f.stored("007", 1), c.storedItem1);
            if (!c.closes) {
                EXPECT_EQ(shown(1), "1"); // the digit is still on the sheet
            }
        }
    }
}

TEST_F(AnswerSheetTest, NothingIsAskedWhenTheSheetMatchesTheDatabase)
{
    open();
    child<QPushButton>("Command2")->click(); // nobody selected
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(f.messages.messages.isEmpty());

    open();
    select("007");
    type("1");
    save();
    f.messages.messages.clear();
    child<QPushButton>("Command2")->click(); // saved
    EXPECT_FALSE(window->isVisible());

    open();
    select("007");
    item(1)->setFocus();
    type("2");
    item(1)->setFocus();
    type("1"); // back to what the save above stored
    f.messages.messages.clear();
    child<QPushButton>("Command2")->click();
    EXPECT_TRUE(f.messages.messages.isEmpty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AnswerSheetTest, SelectingAnotherExamineeAsksBeforeDroppingTheSheet)
{
    open();
    select("007");
    type("2");
    f.messages.queueAnswer(MessageAnswer::Back);
    select("7");
    EXPECT_EQ(window->selectedCode(), "007");
    EXPECT_EQ(shown(1), "2");

    f.messages.queueAnswer(MessageAnswer::Save);
    select("7");
    EXPECT_EQ(window->selectedCode(), "7");
    EXPECT_EQ(f.stored("007", 1), "1"); // saved for the examinee it was keyed for
    EXPECT_EQ(f.stored("7", 1), "");
}

TEST_F(AnswerSheetTest, WhatABoxShowsIsWhatIsSavedHoweverItGotThere)
{
    open();
    select("007");
    // Text that arrives without key presses: a middle-click paste inserts, an accessibility tool sets.
    item(1)->setFocus();
    item(1)->selectAll();
    item(1)->insert("1");
    item(2)->setText(QStringLiteral("۲")); // a Persian digit is the sheet's digit
    item(3)->setText("x");                 // refused: the box shows what the item holds
    item(4)->setText("7");
    EXPECT_EQ(shown(2), "2");
    EXPECT_EQ(shown(3), "0");
    EXPECT_EQ(shown(4), "0");
    EXPECT_TRUE(window->hasUnsavedAnswers());
    save();
    EXPECT_EQ(f.stored("007", 1), "2");
    EXPECT_EQ(f.stored("007", 2), "1");
    EXPECT_EQ(f.stored("007", 3), "");
    EXPECT_EQ(f.stored("007", 4), "");
}

// ---------------------------------------------------------------------------
// Double keying

struct DoubleKeyingTest : AnswerSheetTest {
    // The trail's newest entry for the code, with its details.
    QJsonObject lastAnswerEntry(const QString& code, QString* text = nullptr)
    {
        QString error;
        AuditQuery query;
        query.code = code;
        const auto trail = readAuditTrail(*f.main, query, &error);
        EXPECT_TRUE(trail) << error.toStdString();
        if (!trail || trail->empty())
            return {};
        const AuditEntry& entry = trail->back();
        EXPECT_EQ(entry.event, "answers-stored");
        if (text)
            *text = auditDetailsText(entry);
        return QJsonDocument::fromJson(entry.details.toUtf8()).object();
    }

    // Selects the examinee with double keying chosen and keys the digits from item 1 on.
    void keyFirst(const QString& code, const QStringList& digits)
    {
        open();
        select(code);
        child<QCheckBox>("ChkDoubleKey")->click();
        for (const QString& d : digits)
            type(d);
    }
    void keyAgain(const QStringList& digits)
    {
        item(1)->setFocus();
        for (const QString& d : digits)
            type(d);
    }
};

TEST_F(DoubleKeyingTest, AgreeingKeyingsAreStoredOnceBothAreInAndTheTrailSaysSo)
{
    keyFirst("007", {"1", "2", "0", "1"});
    save();
    // Nothing stored yet; the first keying is out of sight and the second starts on blank boxes.
    EXPECT_EQ(window->stage(), AnswerSheetWindow::Stage::SecondKeying);
    EXPECT_EQ(f.allStored("007"), capture::AnswerSet());
    for (int i : {1, 2, 3, 4, 175})
        EXPECT_EQ(shown(i), "") << i;
    EXPECT_EQ(focus(), item(1));
    EXPECT_FALSE(child<QCheckBox>("ChkDoubleKey")->isEnabled());
    EXPECT_TRUE(child<QLabel>("lblStage")->isVisible());

    keyAgain({"1", "2", "0", "1"});
    save();
    EXPECT_EQ(window->stage(), AnswerSheetWindow::Stage::Keying);
    EXPECT_EQ(f.stored("007", 1), "2");
    EXPECT_EQ(f.stored("007", 2), "1");
    EXPECT_EQ(f.stored("007", 3), "");
    EXPECT_EQ(f.stored("007", 4), "2");
    EXPECT_EQ(shown(2), "2"); // the sheet shows what is stored again
    EXPECT_TRUE(f.texts().contains(kSaved));
    EXPECT_FALSE(window->hasUnsavedAnswers());
    QString text;
    EXPECT_EQ(lastAnswerEntry("007", &text)["double-keyed"], true);
    EXPECT_TRUE(text.contains(QStringLiteral("دوبار وارد شده"))) << text.toStdString();

    // The same window keys the next sheet once, and the trail says that too.
    child<QCheckBox>("ChkDoubleKey")->click();
    select("7");
    type("2");
    save();
    EXPECT_EQ(f.stored("7", 1), "1");
    EXPECT_EQ(lastAnswerEntry("7", &text)["double-keyed"], false);
    EXPECT_FALSE(text.contains(QStringLiteral("دوبار وارد شده")));
}

TEST_F(DoubleKeyingTest, DisagreementsAreShownSideBySideAndSettledBeforeAnythingIsStored)
{
    keyFirst("007", {"1", "2", "1", "2"});
    save();
    keyAgain({"1", "1", "0", "2"}); // items 2 and 3 differ
    save();
    ASSERT_EQ(window->stage(), AnswerSheetWindow::Stage::Settling);
    EXPECT_EQ(f.allStored("007"), capture::AnswerSet());
    EXPECT_FALSE(child<QScrollArea>("sheetArea")->isVisible());
    EXPECT_TRUE(child<QGroupBox>("FrameSettle")->isVisible());
    EXPECT_EQ(window->findChild<QLineEdit*>("TxtSettle_1"), nullptr); // agreed: not asked again
    EXPECT_EQ(window->findChild<QLineEdit*>("TxtSettle_4"), nullptr);
    EXPECT_EQ(child<QLabel>("lblFirstKeying_2")->text(), "2 (خير)");
    EXPECT_EQ(child<QLabel>("lblSecondKeying_2")->text(), "1 (بلي)");
    EXPECT_EQ(child<QLabel>("lblFirstKeying_3")->text(), "1 (بلي)");
    EXPECT_EQ(child<QLabel>("lblSecondKeying_3")->text(), "0 (بدون پاسخ)");
    // Side by side on one line: the item, the first keying, the second, the answer box.
    const int line = child<QLabel>("lblSettleItem_2")->mapTo(window.get(), QPoint()).y();
    for (const char* name : {"lblFirstKeying_2", "lblSecondKeying_2", "TxtSettle_2"})
        EXPECT_NEAR(window->findChild<QWidget*>(name)->mapTo(window.get(), QPoint()).y(), line, 8) << name;
    auto* settle2 = child<QLineEdit>("TxtSettle_2");
    auto* settle3 = child<QLineEdit>("TxtSettle_3");
    EXPECT_EQ(focus(), settle2);
    EXPECT_FALSE(settle2->accessibleName().isEmpty());
    // Every control of the settling page is named and described, the two keyings said with each box.
    EXPECT_EQ(unspokenControls(window.get()), QString());

    // Saving with one left unsettled says which, stores nothing and puts the cursor there.
    type("2");
    EXPECT_EQ(focus(), settle3);
    settle3->clear();
    f.messages.messages.clear();
    save();
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_TRUE(f.messages.messages[0].text.contains("3"));
    EXPECT_EQ(f.allStored("007"), capture::AnswerSet());
    EXPECT_EQ(focus(), settle3);
    EXPECT_EQ(window->stage(), AnswerSheetWindow::Stage::Settling);

    type("a"); // not an answer: nothing
    EXPECT_EQ(settle3->text(), "");
    type("1");
    save();
    EXPECT_EQ(window->stage(), AnswerSheetWindow::Stage::Keying);
    EXPECT_EQ(f.stored("007", 1), "2");
    EXPECT_EQ(f.stored("007", 2), "1"); // settled as "no"
    EXPECT_EQ(f.stored("007", 3), "2"); // settled as "yes"
    EXPECT_EQ(f.stored("007", 4), "1");
    EXPECT_TRUE(child<QScrollArea>("sheetArea")->isVisible());
    EXPECT_EQ(lastAnswerEntry("007")["double-keyed"], true);
}

TEST_F(DoubleKeyingTest, LeavingMidwayAsksAndKeepsBothKeyings)
{
    // Saving from the question takes the sheet on as the save button would: two agreeing keyings
    // are stored; going back keeps the second keying on the screen and the first out of sight.
    for (const UnsavedAnswersCase& c : kUnsavedAnswersCases) {
        SCOPED_TRACE(c.how);
        f.storeDirectly("007", 1, "");
        f.messages.messages.clear();
        keyFirst("007", {"1"});
        save();
        keyAgain({"1"});
        ASSERT_NO_FATAL_FAILURE(
            f.leaveUnsavedAnswers("007", c.answer, [&] { child<QPushButton>("Command2")->click(); }));
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(f.stored("007", 1), c.storedItem1);
        if (!c.closes) {
            EXPECT_EQ(window->stage(), AnswerSheetWindow::Stage::SecondKeying);
            EXPECT_EQ(shown(1), "1");
            save();
            EXPECT_EQ(f.stored("007", 1), "2"); // the first keying was kept for the comparison
        }
    }
    // Midway through the second keying even an untouched sheet is work that would be lost.
    keyFirst("007", {"2"});
    save();
    f.messages.messages.clear();
    f.messages.queueAnswer(MessageAnswer::Back);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(f.messages.messages.size(), 1);
}

} // namespace
} // namespace velor::testing
