#include "support/shell_fixture.h"

#include "widgetkit/number_filter.h"
#include "widgetkit/screen_messages.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velor;
using namespace velor::testing;
using velor::widgetkit::ScreenMessages;

namespace {

QMessageBox* openBox(const QString& caption)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, QStringLiteral("متن"), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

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
    EXPECT_EQ(ScreenMessages::closeSelfClosingBoxes(), 1);
    flushDeletes();
    EXPECT_TRUE(!payam || !payam->isVisible());
    ASSERT_TRUE(refusal && almost);
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_TRUE(almost->isVisible());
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

    guard.start(10000);
    EXPECT_EQ(screen.show(Message::selfClosing(QStringLiteral("ذخيره شد"), 50)), MessageAnswer::Ok);
    EXPECT_FALSE(guardFired) << "the self-closing box did not close itself";

    // Same timer, another caption: the box is still there after the timer has run.
    bool stillOpenAfterTimer = false;
    QTimer::singleShot(400, [&] {
        const QList<QMessageBox*> boxes = visibleBoxes();
        stillOpenAfterTimer = boxes.size() == 1 && boxes[0]->windowTitle() == QStringLiteral("خطا");
        for (QMessageBox* box : boxes)
            box->defaultButton()->click();
    });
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
