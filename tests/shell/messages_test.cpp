/*
 * These tests drive the program's message boxes, shared input and file dialogs, digit-only text
 * boxes and Persian Qt texts with real widgets. A call that shows a modal dialog blocks until it
 * is answered, so the tests arm a timer first; its callback runs inside the dialog's own event
 * loop, records what it sees in local variables and closes the dialog, and the checks follow once
 * the call returns. The filter tests need no such timer: they feed keys, pastes or direct text
 * into a line edit and count the refusals gathered by a recording sink. Open boxes are found among
 * the application's top-level widgets, so a box left open by one test would be counted by another.
 */
#include "support/shell_fixture.h"
#include "support/spoken_controls.h"

#include "widgetkit/number_filter.h"
#include "widgetkit/screen_messages.h"
#include "widgetkit/translations.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velor;
using namespace velor::testing;
using velor::widgetkit::ScreenMessages;

namespace {

// Shows a box without blocking, so several can stand open at once. The box deletes itself after
// closing, so callers hold it in a QPointer, which turns null at that moment.
QMessageBox* openBox(const QString& caption)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, QStringLiteral("متن"), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

// Looks through the whole application instead of keeping a list. The visibility check matters
// because a closed box stays among the top-level widgets until its deferred deletion has run.
QList<QMessageBox*> visibleBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

} // namespace

TEST(SelfClosingMessage, TimerClosesOnlyBoxesCaptionedPayam)
{
    QPointer<QMessageBox> payam = openBox(QStringLiteral("پيام"));
    QPointer<QMessageBox> refusal = openBox(QStringLiteral("مشکل در سن آزمودني"));
    QPointer<QMessageBox> almost = openBox(QStringLiteral("پيام ")); // one blank more is another caption
    // The return value is the number of boxes closed: of the three open here only the one with the
    // exact caption counts.
    EXPECT_EQ(ScreenMessages::closeSelfClosingBoxes(), 1);
    flushDeletes();
    // Hidden or already deleted both count as closed, so the test does not depend on when the
    // deletion happens.
    EXPECT_TRUE(!payam || !payam->isVisible());
    ASSERT_TRUE(refusal && almost);
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_TRUE(almost->isVisible());
    // The survivors must go before the test ends, because later tests expect to find exactly one
    // visible box.
    refusal->close();
    almost->close();
    flushDeletes();
}

TEST(SelfClosingMessage, ShownBoxClosesByItselfOrWaits)
{
    ScreenMessages screen;
    // A guard that answers whatever box is left open, so a failure cannot hang the run.
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        for (QMessageBox* box : visibleBoxes())
            box->defaultButton()->click();
    });

    // The message closes after 50 ms while the guard waits 10 seconds, so a slow machine does not
    // set the guard off by mistake.
    guard.start(10000);
    EXPECT_EQ(screen.show(Message::selfClosing(QStringLiteral("ذخيره شد"), 50)), MessageAnswer::Ok);
    EXPECT_FALSE(guardFired) << "the self-closing box did not close itself";

    // Same timer, another caption: the box is still there after the timer has run.
    bool stillOpenAfterTimer = false;
    // Armed before the blocking call below. At 400 ms the message's 50 ms timer is long past, so a
    // box found now has outlived it; the click then lets show() return.
    QTimer::singleShot(400, [&] {
        const QList<QMessageBox*> boxes = visibleBoxes();
        stillOpenAfterTimer = boxes.size() == 1 && boxes[0]->windowTitle() == QStringLiteral("خطا");
        for (QMessageBox* box : boxes)
            box->defaultButton()->click();
    });
    // Starting a running timer again restarts its count, so the second box gets the full 10
    // seconds too.
    guard.start(10000);
    screen.show(Message::timed(QStringLiteral("خطا"), QStringLiteral("کد آزمودني را وارد کنيد"), 50));
    EXPECT_TRUE(stillOpenAfterTimer);
    guard.stop();
}

TEST(NumberOnlyFilter, DigitsPassAsAsciiAndEverythingElseIsRefused)
{
    struct Case {
        const char* what;
        QString typed; // one character per key, or one paste
        QString expected;
        // Typed text is refused key by key, a paste as a whole: typing " -9" gives two refusals
        // and keeps "9", while pasting "۱a" gives one refusal and keeps nothing, not even its
        // digit.
        int refusals;
        bool pasted = false;
    };
    const QList<Case> cases = {
        {"ascii digits", "123", "123", 0},
        {"persian digits", QStringLiteral("۱۲۳"), "123", 0},
        {"arabic-indic digits", QStringLiteral("٤٥"), "45", 0},
        {"letters", "a1b", "1", 2},
        {"persian letter", QStringLiteral("س۷"), "7", 1},
        {"blank and sign", " -9", "9", 2},
        {"pasted persian digits", QStringLiteral("۱۲۳"), "123", 0, true},
        {"pasted arabic-indic digits", QStringLiteral("٤٥"), "45", 0, true},
        {"pasted text", QStringLiteral("۱a"), "", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        QLineEdit box;
        widgetkit::NumberOnlyFilter::install(&box, sink);
        box.show();
        if (c.pasted) {
            QApplication::clipboard()->setText(c.typed);
            QTest::keySequence(&box, QKeySequence::Paste);
        } else {
            // The character travels as the event's text under an unknown key code, so Persian and
            // Arabic digits arrive like any other key press.
            for (QChar ch : c.typed)
                QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        EXPECT_EQ(box.text(), c.expected);
        EXPECT_EQ(sink.messages.size(), c.refusals);
        for (const Message& m : sink.messages) {
            EXPECT_EQ(m.text, QStringLiteral("شما بايد عدد وارد كنيد"));
            EXPECT_TRUE(m.isSelfClosing());
        }
    }
}

// Keys that carry no digit must still work without a refusal: "42" less one Backspace leaves "4",
// and Return and the keypad's Enter each emit returnPressed once.
TEST(NumberOnlyFilter, BackspaceAndEnterPass)
{
    RecordingSink sink;
    QLineEdit box;
    widgetkit::NumberOnlyFilter::install(&box, sink);
    box.show();
    QSignalSpy entered(&box, &QLineEdit::returnPressed);
    QTest::keyClicks(&box, "42");
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Enter);
    EXPECT_EQ(box.text(), "4");
    EXPECT_EQ(entered.count(), 2);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(NumberOnlyFilter, TextArrivingWithoutKeysIsHeldToDigitsWhileTheUserWorksInTheBox)
{
    RecordingSink sink;
    QWidget window;
    auto* box = new QLineEdit(&window);
    widgetkit::NumberOnlyFilter::install(box, sink);
    // A window showing a stored value is not typing: it stands as stored.
    box->setText(QStringLiteral("25 "));
    EXPECT_EQ(box->text(), "25 ");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // From here on the box has the focus, and that is the difference from the stored "25 " above,
    // which was left alone.
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    QStringList seen; // what the window sees last is what the box shows
    QObject::connect(box, &QLineEdit::textChanged, [&](const QString& t) { seen << t; });
    // A middle-click paste and an accessibility tool put text in without key presses.
    box->setText("4");
    // Inserted after the "4", the Persian digit is turned into its ASCII form, giving "42".
    box->insert(QStringLiteral("۲"));
    EXPECT_EQ(box->text(), "42");
    // A refused text is dropped whole and the previous one comes back: the box shows "42", not the
    // "4" that stripping the letter would leave.
    box->setText("4x");
    EXPECT_EQ(box->text(), "42");
    // Emptying the box is no refusal, so the single message counted below belongs to "4x".
    box->setText("");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(seen.last(), box->text());
    EXPECT_EQ(sink.messages.size(), 1);
}

TEST(ScreenMessagesBox, BelongsToTheWindowThatAskedEvenRightAfterAnInputDialog)
{
    ScreenMessages screen;
    QWidget window;
    window.setObjectName("asker");
    window.setStyleSheet("QPushButton { padding: 4px 30px; }");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    {
        // A dialog that asked and went: it must not own what comes next, nor may a null active window.
        QInputDialog dialog(&window);
        dialog.show();
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog);
        dialog.close();
    }
    // With no active window left, show() cannot simply take the active one as parent and must
    // still find the asking window.
    QApplication::setActiveWindow(nullptr);

    struct Case {
        Message message;
        QString defaultText;
        QStringList buttons;
    };
    const QList<Case> cases = {
        {Message::waiting("خطا", "متن"), "تاييد", {"تاييد"}},
        {Message::question("VELOR", "حذف؟"), "خير", {"بله", "خير"}},
        {Message::unsavedWork("ذخيره نشده"), "بازگشت", {"ذخيره", "ذخيره نشود", "بازگشت"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultText.toStdString());
        QWidget* owner = nullptr;
        QString defaultText;
        QStringList texts;
        bool roomy = true;
        // A zero timer fires as soon as show() enters its event loop, when the box is already up.
        QTimer::singleShot(0, [&] {
            const QList<QMessageBox*> boxes = visibleBoxes();
            ASSERT_EQ(boxes.size(), 1);
            QMessageBox* box = boxes.first();
            owner = box->parentWidget();
            defaultText = box->defaultButton()->text();
            for (QAbstractButton* b : box->buttons()) {
                texts << b->text();
                // The window's style sheet pads a button by 30 pixels on each side, 60 in all.
                // Asking for 40 beyond the text leaves some slack, yet fails when the padding is
                // missing or the label is squeezed.
                roomy = roomy && b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + 40;
            }
            box->defaultButton()->click();
        });
        const MessageAnswer answer = screen.show(c.message);
        EXPECT_EQ(owner, &window);
        EXPECT_EQ(defaultText, c.defaultText);
        // The order of a message box's buttons follows the platform's style, so both lists are
        // sorted before comparing.
        texts.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(texts, expected);
        EXPECT_TRUE(roomy);
        // A message that names no default answer is expected to return Ok.
        EXPECT_EQ(answer, c.message.defaultAnswer.value_or(MessageAnswer::Ok));
    }
}

// The program's shared dialogs, walked as a screen reader would while each is open: every button of a
// message box of each kind, and the box and buttons of a typed or secret answer.
TEST(ScreenMessagesBox, SharedDialogsNameAndDescribeEveryControl)
{
    ScreenMessages screen;
    widgetkit::ScreenDialogs dialogs;
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList problems;
    // Without this count the test would pass with no dialog walked, since the problem list would
    // be empty then as well.
    int walked = 0;
    // Walks the modal dialog once it shows, then closes it with Esc.
    const auto walkWhenOpen = [&] {
        // One call serves one dialog, so it must be repeated before each blocking call.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            const QString found = unspokenControls(dialog);
            if (!found.isEmpty())
                problems << found;
            ++walked;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
    };
    for (const Message& message : {Message::waiting(QStringLiteral("خطا"), QStringLiteral("متن")),
                                   Message::question(QStringLiteral("VELOR"), QStringLiteral("حذف؟")),
                                   Message::unsavedWork(QStringLiteral("ذخيره نشده"))}) {
        walkWhenOpen();
        screen.show(message);
    }
    walkWhenOpen();
    EXPECT_FALSE(dialogs.askText(&window, QStringLiteral("كد آزمودني را وارد كنيد"), QStringLiteral(":كد")));
    walkWhenOpen();
    EXPECT_FALSE(dialogs.askSecret(&window, QStringLiteral("رمز"), QStringLiteral("رمز")));
    // Three message boxes plus the text and the secret dialog.
    EXPECT_EQ(walked, 5);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(QtPersian, StandardButtonsAndFileDialogsSpeakPersian)
{
    ASSERT_TRUE(widgetkit::installQtTranslations()) << "qtbase_fa.qm is missing (qt6-translations-l10n)";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QFileDialog files;
    // A native dialog has no Qt child widgets, so the label looked up next would not exist.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>("lookInLabel");
    ASSERT_TRUE(lookIn);
    // The file list names types through Qt's file icon provider, a context of its own.
    QFileSystemModel files2;
    const QString folderType = files2.type(files2.index(QDir::tempPath()));
    for (const QString& text : {buttons.button(QDialogButtonBox::Cancel)->text(),
                                buttons.button(QDialogButtonBox::Ok)->text(), lookIn->text(), folderType}) {
        EXPECT_FALSE(text.isEmpty());
        // Two Latin letters in a row mean an untranslated text, such as "Cancel"; a single one is
        // tolerated.
        EXPECT_FALSE(text.contains(QRegularExpression("[A-Za-z]{2}"))) << text.toStdString();
    }
}

TEST(QtPersian, FileDialogsShowPathsNamesAndDatesLeftToRight)
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QTemporaryDir dir;
    widgetkit::ScreenDialogs dialogs;
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        // Starts as the opposite of the expected direction, so the check fails if the timer never
        // reads the dialog.
        Qt::LayoutDirection whole = Qt::LeftToRight;
        QStringList leftToRight;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            whole = d->layoutDirection();
            for (const char* part : {"lookInCombo", "fileNameEdit", "treeView", "listView"}) {
                auto* w = d->findChild<QWidget*>(QLatin1String(part));
                // A part that is missing is left out of the list just like one in the wrong
                // direction, and either makes the comparison below fail.
                if (w && w->layoutDirection() == Qt::LeftToRight)
                    leftToRight << QLatin1String(part);
            }
            d->reject();
        });
        const QString chosen = save ? dialogs.saveFileName(nullptr, "x", dir.filePath("a.txt"), "*.txt")
                                    : dialogs.openFileName(nullptr, "x", dir.path(), "*.txt");
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_EQ(whole, Qt::RightToLeft);
        EXPECT_EQ(leftToRight, (QStringList{"lookInCombo", "fileNameEdit", "treeView", "listView"}));
        // The program's own direction is back once the dialog has closed.
        EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    }
    // The direction belongs to the whole application, so it is put back for the tests that follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
