/*
 * Drives the main window through its settings panels with simulated clicks and keystrokes, then
 * checks what the widgets show, what the window reports and what is stored in the program folder.
 * Each test builds its own ShellFixture and takes a loaded window from it, so stored values that
 * the start must read are put in place before loadedWindow is called. Command9 comes before a
 * panel's own button because it opens the settings menu that holds those buttons. Messages are
 * collected in f.messages and file dialogs are answered from a queue in f.dialogs, so a test can
 * count the messages and supply a chosen file without a user.
 */
#include "support/shell_fixture.h"

#include "capture/test_lock.h"
#include "report/word_document_setting.h"
#include "shell/ui/main_window.h"
#include "storage/settings_store.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace velor;
using namespace velor::testing;
using velor::shell::MainWindow;

namespace {

// Finds a widget by both type and object name; the default type lets plain line edits go without a
// template argument. EXPECT does not stop the test, so a missing widget is reported by name and
// null is still returned. Use findChild directly where absence is the expected result.
template <typename T = QLineEdit> T* child(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// Sends each character as a key event carrying its text, so the box handles it as user input,
// which setText would bypass. Key_unknown works for Persian characters too, since the text is what
// gets inserted. Input goes in at the cursor or replaces a selection: callers that want a fresh
// value must select or clear first.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// An unreadable file gives a visible marker instead of an empty string. That matters for the style
// sheet check below, because startsWith with an empty string is true for any text and would hide a
// missing skin file.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// A write the database itself refuses, as a locked or damaged file would.
void refuseWrites(ProgramFolder& folder, DbFile file, const QString& table)
{
    // The trigger is part of the database file, so it outlives this connection and also stops
    // updates made by the window. Only UPDATE is refused; reads still work, which lets the window
    // load normally. The ASSERT leaves this helper alone, not the test that called it.
    auto db = folder.open(file);
    ASSERT_TRUE(db->exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 BEGIN "
                                        "SELECT RAISE(ABORT, 'disk is locked'); END")
                             .arg(table)))
        << db->lastError().toStdString();
}

// Reads the item's text from the database, not from the editor, so tests can tell a saved edit
// from one that is merely displayed.
QString storedItem(ProgramFolder& folder, int item)
{
    auto db = folder.open(DbFile::Main);
    TableView qus(*db, "QUS");
    qus.filter("ID", QString::number(item));
    return qus.text("MATN");
}

} // namespace

TEST(ThemePanel, KeepsTheNumberInRangeAndAppliesTheSkin)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    window->activateWindow();
    // Keyboard focus events reach a widget only in an active window, and the step that leaves the
    // box depends on the box receiving its focus-out event.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    click(window.get(), "Command9");
    click(window.get(), "Command68");
    auto* themePanel = child<QGroupBox>(window.get(), "Frame6");
    auto* box = child(window.get(), "Txtthema");
    EXPECT_TRUE(themePanel->isVisible());
    EXPECT_EQ(box->text(), "1");

    // The shown text and the skin number are separate because they can differ: "07" stays in the
    // box while skin 7 is applied.
    struct Step {
        const char* what;
        std::function<void()> act;
        QString shown;
        int skin;
    };
    const auto enter = [&] { QTest::keyClick(box, Qt::Key_Return); };
    // The steps share one box and build on each other, so their order matters. The text runs 1,
    // 48, 48, 1, 1, 17, 16, 07, 1, 9. The Persian digit is typed after the 1 left by the step
    // before and comes out as an ordinary 7, giving 17; back then gives 16.
    const QList<Step> steps = {
        {"typed 60 becomes 48 on Enter",
         [&] {
             box->selectAll();
             typeInto(box, "60");
             enter();
         },
         "48", 48},
        {"next stops at 48", [&] { click(window.get(), "Comdtnext"); }, "48", 48},
        {"cleared becomes 1 on Enter",
         [&] {
             box->selectAll();
             QTest::keyClick(box, Qt::Key_Backspace);
             enter();
         },
         "1", 1},
        {"back stops at 1", [&] { click(window.get(), "Comdtback"); }, "1", 1},
        {"typed Persian 7 after 1", [&] { typeInto(box, QStringLiteral("۷")), enter(); }, "17", 17},
        {"back", [&] { click(window.get(), "Comdtback"); }, "16", 16},
        {"leading zero names skin 7",
         [&] {
             box->setText("07");
             enter();
         },
         "07", 7},
        {"zero becomes 1",
         [&] {
             box->setText("0");
             enter();
         },
         "1", 1},
        {"leaving the box applies what was typed",
         [&] {
             box->selectAll();
             typeInto(box, "9");
             // Focus is set without clicking the button, so the result is 9 from leaving the box;
             // a click would also have asked for the next skin.
             child<QPushButton>(window.get(), "Comdtnext")->setFocus();
         },
         "9", 9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(box->text(), s.shown);
        EXPECT_EQ(window->skinNumber(), QString::number(s.skin));
        // The choice has to reach skin.txt at every step, not just when the panel closes.
        EXPECT_EQ(fileText(f.folder.file("skin/skin.txt")).trimmed(), QString::number(s.skin));
        // Compares only the beginning, so the window may add rules of its own after the skin
        // file's text.
        EXPECT_TRUE(
            window->styleSheet().startsWith(fileText(f.folder.file(QStringLiteral("skin/%1.skn").arg(s.skin)))));
    }

    // While the user types, nothing is applied: select all, Backspace, 5 is skin 5, never 1 or 15.
    auto* settle = window->findChild<QTimer*>("themeSettleTimer");
    ASSERT_TRUE(settle);
    box->setFocus();
    box->selectAll();
    // An emptied box stays empty while the user is still typing. Only Enter turned it into 1 in
    // the steps above.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "");
    typeInto(box, "5");
    EXPECT_EQ(box->text(), "5");
    // Still the 9 from the last step, although the box already shows 5.
    EXPECT_EQ(window->skinNumber(), "9");
    EXPECT_TRUE(settle->isActive()); // applies once typing settles
    // Enter applies the number at once and must also stop the pending timer, so the same entry is
    // not left waiting to be applied again.
    enter();
    EXPECT_FALSE(settle->isActive());
    EXPECT_EQ(window->skinNumber(), "5");
    EXPECT_EQ(fileText(f.folder.file("skin/skin.txt")).trimmed(), "5");
    // Closing the panel leads back to the settings menu, Frame8.
    click(window.get(), "Command46");
    EXPECT_FALSE(themePanel->isVisible());
    EXPECT_TRUE(child<QGroupBox>(window.get(), "Frame8")->isVisible());
}

TEST(ClinicPanel, LiveCaptionsAndTheContactBlock)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    click(window.get(), "Command67");
    auto* clinicPanel = child<QGroupBox>(window.get(), "Frame9");
    EXPECT_TRUE(clinicPanel->isVisible());

    // The code word and the clinic name show at once, before any save.
    auto* codeWord = child(window.get(), "Text2");
    // Cleared first because typed text is inserted into what the box already holds, and the
    // captions below are compared with the new word alone.
    codeWord->clear();
    typeInto(codeWord, QStringLiteral("شماره"));
    EXPECT_EQ(child<QPushButton>(window.get(), "Command4")->text(), QStringLiteral("نمايش شماره"));
    EXPECT_EQ(window->codeLabelText(), QStringLiteral(":شماره"));
    typeInto(child(window.get(), "Text31"), QStringLiteral("مهر"));
    EXPECT_EQ(child<QLabel>(window.get(), "lblClinic")->text(), QStringLiteral("مهر"));

    // Emptied so that only the two boxes filled below can add to the contact block. Each filled
    // box gives one line ending in CRLF, and an empty one leaves no blank line behind.
    for (const char* name : {"Text24", "Text27", "Text14", "Text28"})
        child(window.get(), name)->clear();
    child(window.get(), "Text29")->setText(QStringLiteral("@mehr_clinic"));
    child(window.get(), "Text33")->setText(QStringLiteral("021-88776655"));
    click(window.get(), "Command64");

    EXPECT_FALSE(clinicPanel->isVisible());
    EXPECT_EQ(window->contactBlock(), QStringLiteral("@mehr_clinic\r\n021-88776655\r\n"));
    // ASSERT rather than EXPECT: the next lines index the first message, which must exist.
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].text, QStringLiteral("تغييرات با موفقيت ذخيره شد"));
    EXPECT_TRUE(f.messages.messages[0].isSelfClosing());
    // Opens the settings database itself, so these checks cover what the save wrote and not what
    // the window still holds in memory.
    auto db = f.folder.open(DbFile::Settings);
    TableView theme(*db, "Theme");
    EXPECT_EQ(theme.text("Name"), QStringLiteral("مهر"));
    EXPECT_EQ(theme.text("T2"), QStringLiteral("@mehr_clinic"));
    EXPECT_EQ(theme.text("T7"), QStringLiteral("شماره"));
}

// The panels are built when they first open: what the start loaded is what other windows read
// before then, and what each panel shows when it opens.
TEST(ClinicPanel, PanelsOpenedLaterShowWhatTheStartLoaded)
{
    ShellFixture f;
    {
        auto settings = f.folder.open(DbFile::Settings);
        // Written before the window is made, because the values have to arrive through the start's
        // own loading. The inner scope releases this handle first.
        ASSERT_TRUE(settings->exec(
            QStringLiteral("UPDATE Theme SET Name = ?, Adress = ?, T7 = ?"),
            {QStringLiteral("کلينيک آرامش"), QStringLiteral("تهران، خيابان آزادي"), QStringLiteral("شماره پرونده")}));
    }
    // An unusual size makes the picture recognisable after loading. JPEG does not keep exact
    // pixels, so the checks below compare sizes and not colours.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(f.folder.file(QStringLiteral("VELOR-Logo.jpg")), "JPG"));

    auto window = loadedWindow(f);
    // Uses findChild directly since null is the expected answer here; the child helper would
    // record a failure.
    for (const char* panel : {"Frame1", "Frame3", "Frame6", "Frame8", "Frame9", "Frame10"})
        EXPECT_FALSE(window->findChild<QWidget*>(QLatin1String(panel))) << panel << " built before it opened";
    EXPECT_EQ(window->clinicName(), QStringLiteral("کلينيک آرامش"));
    EXPECT_EQ(window->clinicAddress(), QStringLiteral("تهران، خيابان آزادي"));
    EXPECT_EQ(window->codeWord(), QStringLiteral("شماره پرونده"));
    EXPECT_EQ(window->codeLabelText(), QStringLiteral(":شماره پرونده"));
    EXPECT_TRUE(window->showLogo()); // installed as set
    EXPECT_EQ(window->logo().size(), QSize(40, 20));

    // The code word label sits in a panel opened from outside the settings menu, and it too must
    // pick up the value loaded at the start.
    click(window.get(), "Command1");
    EXPECT_EQ(child<QLabel>(window.get(), "lblCodeWord")->text(), QStringLiteral(":شماره پرونده"));
    click(window.get(), "Command9");
    auto* showLogoBox = child<QCheckBox>(window.get(), "Check1");
    EXPECT_TRUE(showLogoBox->isChecked());
    EXPECT_EQ(showLogoBox->text(), QStringLiteral("آرم را نمايش دهد"));
    EXPECT_EQ(child<QLabel>(window.get(), "Picture2")->pixmap().size(), QSize(40, 20));
    click(window.get(), "Command67");
    EXPECT_EQ(child(window.get(), "Text31")->text(), QStringLiteral("کلينيک آرامش"));
    EXPECT_EQ(child(window.get(), "Text30")->text(), QStringLiteral("تهران، خيابان آزادي"));
    EXPECT_EQ(child(window.get(), "Text2")->text(), QStringLiteral("شماره پرونده"));
    // Once typed, the boxes are what other windows read, saved or not.
    child(window.get(), "Text31")->setText(QStringLiteral("کلينيک نو"));
    EXPECT_EQ(window->clinicName(), QStringLiteral("کلينيک نو"));
    // Opening panels and editing a box without saving must not bring up a message.
    EXPECT_TRUE(f.messages.messages.isEmpty());
}

TEST(ClinicPanel, CancelDropsTheEdits)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    click(window.get(), "Command67");
    // Taken before the edits, so the caption check at the end compares with the code word the
    // panel opened with.
    const QString before = child(window.get(), "Text2")->text();
    child(window.get(), "Text31")->setText(QStringLiteral("نام موقت"));
    child(window.get(), "Text2")->setText(QStringLiteral("پرونده"));
    click(window.get(), "Command7");
    EXPECT_FALSE(child<QGroupBox>(window.get(), "Frame9")->isVisible());
    // The panel is hidden but its widgets still exist, so the box can be read. It is empty again
    // because this fixture starts without a clinic name.
    EXPECT_EQ(child(window.get(), "Text31")->text(), QString());
    // Without a clinic name the title band carries the program's name.
    EXPECT_EQ(child<QLabel>(window.get(), "lblClinic")->text(), "VELOR");
    // The caption followed the typing live, so cancelling has to put back the caption as well as
    // the box.
    EXPECT_EQ(child<QPushButton>(window.get(), "Command4")->text(), QStringLiteral("نمايش ") + before);
    EXPECT_TRUE(f.messages.messages.isEmpty());
}

TEST(ClinicPanel, FailedSaveSaysSoAndKeepsWhatWasTyped)
{
    ShellFixture f;
    // Only updates are blocked, so the window still loads its settings and the failure appears at
    // the save.
    refuseWrites(f.folder, DbFile::Settings, "Theme");
    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    click(window.get(), "Command67");
    child(window.get(), "Text31")->setText(QStringLiteral("کلينيک نو"));
    click(window.get(), "Command64");
    // The panel stays open after a failed save, so the user can try again without retyping.
    EXPECT_TRUE(child<QGroupBox>(window.get(), "Frame9")->isVisible());
    EXPECT_EQ(child(window.get(), "Text31")->text(), QStringLiteral("کلينيک نو"));
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].caption, QStringLiteral("خطا"));
    // The success message closes by itself; a failure has to wait until the user has seen it.
    EXPECT_FALSE(f.messages.messages[0].isSelfClosing());
    EXPECT_TRUE(f.messages.messages[0].text.contains(QStringLiteral("ذخيره نشد")));
}

TEST(ItemEditor, NumberStaysWithinTheItems)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    click(window.get(), "Command66");
    auto* number = child(window.get(), "Text22");
    auto* text = child<QPlainTextEdit>(window.get(), "Text23");
    EXPECT_TRUE(child<QGroupBox>(window.get(), "Frame1")->isVisible());
    EXPECT_EQ(number->text(), "1");
    EXPECT_EQ(text->toPlainText(), storedItem(f.folder, 1));

    // One action and the item number it must leave in the box; the expected text is looked up from
    // that number.
    struct Step {
        const char* what;
        std::function<void()> act;
        int item;
    };
    // The steps run in order on one box: 1, 2, 175, 175, 1, 1, 88, 88. Unlike the theme box, no
    // Enter is sent, so the number is corrected as it changes: typing 200 passes through 2 and 20
    // and ends at 175, and clearing gives 1 straight away. The letter typed after 88 leaves it
    // unchanged.
    const QList<Step> steps = {
        {"back from 1", [&] { click(window.get(), "CmdBack"); }, 1},
        {"next", [&] { click(window.get(), "CmdNext"); }, 2},
        {"typed 200",
         [&] {
             number->selectAll();
             typeInto(number, "200");
         },
         175},
        {"next from 175", [&] { click(window.get(), "CmdNext"); }, 175},
        {"cleared", [&] { number->clear(); }, 1},
        {"zero", [&] { number->setText("0"); }, 1},
        {"Persian digits",
         [&] {
             number->selectAll();
             typeInto(number, QStringLiteral("۸۸"));
         },
         88},
        {"letters refused", [&] { typeInto(number, "x"); }, 88},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // toInt gives 0 for text that is not a number, so an empty box would fail the lower bound
        // below.
        const int shown = number->text().toInt();
        EXPECT_EQ(shown, s.item);
        EXPECT_GE(shown, 1);
        EXPECT_LE(shown, 175);
        // The text must follow the number at every step, including those where the number was
        // corrected.
        EXPECT_EQ(text->toPlainText(), storedItem(f.folder, s.item));
    }
}

TEST(ItemEditor, SaveStoresAndCloseDropsUnsavedEdits)
{
    ShellFixture f;
    // Read before anything is edited, as the reference for both the dropped edit and the reopened
    // panel.
    const QString original5 = storedItem(f.folder, 5);
    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    click(window.get(), "Command66");
    auto* number = child(window.get(), "Text22");
    auto* text = child<QPlainTextEdit>(window.get(), "Text23");

    number->setText("5");
    text->setPlainText(QStringLiteral("متن ويرايش نشده"));
    // Closes without saving: the edit is dropped without a question, and the number returns to 1
    // for the next opening.
    click(window.get(), "Command15");
    EXPECT_FALSE(child<QGroupBox>(window.get(), "Frame1")->isVisible());
    EXPECT_EQ(number->text(), "1");
    EXPECT_EQ(storedItem(f.folder, 5), original5);
    EXPECT_TRUE(f.messages.messages.isEmpty());

    click(window.get(), "Command66");
    number->setText("5");
    // After reopening, item 5 must come from the database again and not from the abandoned edit.
    EXPECT_EQ(text->toPlainText(), original5);
    text->setPlainText(QStringLiteral("متن تازه سوال پنج"));
    // The save button is the path that writes; the same edit followed by Command15 above left the
    // stored text alone.
    click(window.get(), "Command16");
    EXPECT_EQ(storedItem(f.folder, 5), QStringLiteral("متن تازه سوال پنج"));
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].text, QStringLiteral("ذخيره شد"));
    EXPECT_TRUE(f.messages.messages[0].isSelfClosing());
}

TEST(ItemEditor, FailedSaveSaysSoAndKeepsTheText)
{
    ShellFixture f;
    const QString original = storedItem(f.folder, 3);
    // Reading QUS still works with the trigger in place, so item 3 loads normally and only its
    // save fails.
    refuseWrites(f.folder, DbFile::Main, "QUS");
    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    click(window.get(), "Command66");
    child(window.get(), "Text22")->setText("3");
    auto* text = child<QPlainTextEdit>(window.get(), "Text23");
    text->setPlainText(QStringLiteral("متن جديد"));
    click(window.get(), "Command16");
    EXPECT_TRUE(child<QGroupBox>(window.get(), "Frame1")->isVisible());
    // The typed text must survive the failed save, while the stored text stays as it was.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("متن جديد"));
    EXPECT_EQ(storedItem(f.folder, 3), original);
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].caption, QStringLiteral("خطا"));
}

TEST(Logo, ChosenPictureIsSavedAsTheClinicLogo)
{
    ShellFixture f;
    const QString picture = f.folder.file("chosen.png");
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 200));
    ASSERT_TRUE(image.save(picture));
    // Named like a picture but holding plain text, so a check of the file extension alone would
    // accept it.
    QFile notPicture(f.folder.file("notes.png"));
    ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("not a picture");
    notPicture.close();

    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    // Nothing chosen yet in this run: nothing is stored.
    click(window.get(), "Command65");
    EXPECT_FALSE(QFile::exists(f.folder.file("VELOR-Logo.jpg")));
    EXPECT_TRUE(f.messages.messages.isEmpty());

    // The queue answers the next file dialog. With nothing queued, as in the click above, the
    // dialog counts as cancelled.
    f.dialogs.fileNames.enqueue(notPicture.fileName());
    click(window.get(), "Command65");
    EXPECT_FALSE(QFile::exists(f.folder.file("VELOR-Logo.jpg")));
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].caption, QStringLiteral("توجه"));

    // Emptied so that the count below covers only the successful save, not the refusal before it.
    f.messages.messages.clear();
    f.dialogs.fileNames.enqueue(picture);
    click(window.get(), "Command65");
    // Loading the file back proves more than its existence: the image is null if the file is
    // missing or cannot be decoded.
    QImage saved(f.folder.file("VELOR-Logo.jpg"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(60, 30));
    EXPECT_FALSE(window->logo().isNull());
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].text, QStringLiteral(" لوگو ذخيره شد"));
    EXPECT_EQ(f.messages.messages[0].caption, QStringLiteral("توجه"));
    EXPECT_EQ(f.messages.messages[0].icon, MessageIcon::Information);
    // Choosing a logo leaves the settings menu open.
    EXPECT_TRUE(child<QGroupBox>(window.get(), "Frame8")->isVisible());
}

TEST(WordDocumentPath, ChosenInTheSettingsMenu)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    click(window.get(), "CmdWordPath"); // cancelled: nothing changes
    // With no choice stored, the path falls back to the default, so a cancelled dialog must leave
    // that default in force.
    EXPECT_EQ(report::wordDocumentPath(f.folder.path()), report::defaultWordDocumentPath());
    ASSERT_EQ(f.dialogs.calls.size(), 1);
    // The dialog is offered the path currently in use as its starting point.
    EXPECT_EQ(f.dialogs.calls[0].path, report::defaultWordDocumentPath());

    // Chosen without an extension on purpose; the stored path must gain ".docx".
    f.dialogs.fileNames.enqueue(f.folder.file("گزارش"));
    click(window.get(), "CmdWordPath");
    EXPECT_EQ(report::wordDocumentPath(f.folder.path()), f.folder.file("گزارش.docx"));
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_TRUE(f.messages.messages[0].isSelfClosing());
    EXPECT_TRUE(child<QGroupBox>(window.get(), "Frame8")->isVisible());
    // Saves a picture of the menu only when the variable names a folder. It checks nothing, so the
    // test's result does not depend on it.
    if (const QString shots = qEnvironmentVariable("VELOR_SHOT_DIR"); !shots.isEmpty())
        window->grab().save(shots + "/settings-menu.png");
}

TEST(ShowLogoFlag, StoredOnEveryChange)
{
    ShellFixture f;
    auto window = loadedWindow(f);
    click(window.get(), "Command9");
    auto* showLogoBox = child<QCheckBox>(window.get(), "Check1");
    EXPECT_TRUE(showLogoBox->isChecked()); // installed as set
    EXPECT_EQ(showLogoBox->text(), QStringLiteral("آرم را نمايش دهد"));
    // Opens the database at each call, so every check sees the value stored at that moment.
    const auto stored = [&] {
        auto db = f.folder.open(DbFile::Norms);
        return TableView(*db, "Test").text("Ch2");
    };
    // setChecked emits toggled but not clicked, so the flag has to be stored on the change of
    // state, however it came about.
    showLogoBox->setChecked(false);
    EXPECT_EQ(showLogoBox->text(), QStringLiteral("آرم را نمايش ندهد"));
    EXPECT_EQ(stored(), "0");
    EXPECT_FALSE(window->showLogo());
    showLogoBox->setChecked(true);
    EXPECT_EQ(stored(), "1");
    EXPECT_TRUE(f.messages.messages.isEmpty());

    // Blocked only now, after two changes were stored, so the window is already open and the last
    // stored value is 1.
    refuseWrites(f.folder, DbFile::Norms, "Test");
    showLogoBox->setChecked(false);
    // The refused change has to be undone in the box. Going back to checked is a change of state
    // too; if it were saved in turn, that write would also be refused and give a second message,
    // which the count of one below rules out.
    EXPECT_TRUE(showLogoBox->isChecked()) << "the box shows what is stored";
    EXPECT_EQ(stored(), "1");
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].caption, QStringLiteral("خطا"));
}

// The locked test screen's settings, on a settings file from before the lock: no PIN, no lock, and
// the fields added on the first save.
TEST(TestLockPanel, TheLockNeedsAPinAndThePinIsKeptOnlyAsAnArgon2idString)
{
    ShellFixture f;
    {
        // Dropping both columns gives the table its older shape. This happens before the window
        // loads, so the start has to cope without them.
        auto settings = f.folder.open(DbFile::Settings);
        for (const char* column : {"PinHash", "LockTest"})
            ASSERT_TRUE(settings->exec(QStringLiteral("ALTER TABLE Theme DROP COLUMN %1").arg(column)));
    }
    const QString pin = QStringLiteral("73915082"); // digits no settings file holds by chance
    auto window = loadedWindow(f);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    click(window.get(), "Command9");
    click(window.get(), "CmdTestLock");
    EXPECT_TRUE(child<QGroupBox>(window.get(), "FrameTestLock")->isVisible());
    auto* newPin = child(window.get(), "TxtNewPin");
    auto* repeatPin = child(window.get(), "TxtRepeatPin");
    auto* lockBox = child<QCheckBox>(window.get(), "ChkLockTest");
    // The panel opens with the cursor in the first PIN box, ready for typing.
    EXPECT_EQ(window->focusWidget(), newPin);
    EXPECT_EQ(newPin->echoMode(), QLineEdit::Password);
    // Without a PIN the lock cannot be chosen, and the panel says why.
    EXPECT_FALSE(lockBox->isEnabled());
    EXPECT_EQ(child<QLabel>(window.get(), "lblLockNote")->text(), capture::pinNeededText());
    // Without this, the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(child<QLabel>(window.get(), "lblLockNote")->text().isEmpty());

    // A PIN typed differently twice, or too short, is refused and nothing is stored.
    struct Refused {
        // The first pair differs only in its last digit. The second pair matches, so it gets past
        // the comparison and is refused for its length. The third field is a part of the message
        // that tells the two reasons apart.
        const char* pin;
        const char* repeated;
        const char* says;
    } const refused[] = {{"73915082", "73915083", "يكسان نيست"}, {"123", "123", "دست كم"}};
    for (const Refused& r : refused) {
        // Each round expects exactly one message, so the one from the round before has to go.
        f.messages.messages.clear();
        typeInto(newPin, QString::fromUtf8(r.pin));
        typeInto(repeatPin, QString::fromUtf8(r.repeated));
        click(window.get(), "CmdSavePin");
        ASSERT_EQ(f.messages.messages.size(), 1) << r.pin;
        EXPECT_TRUE(f.messages.messages[0].text.contains(QString::fromUtf8(r.says)))
            << f.messages.messages[0].text.toStdString();
        EXPECT_FALSE(lockBox->isEnabled());
        // typeInto adds to what is there, so leftovers would become part of the next PIN.
        newPin->clear();
        repeatPin->clear();
    }
    {
        auto settings = f.folder.open(DbFile::Settings);
        // A refused PIN must leave no trace, even though the save button was pressed.
        EXPECT_FALSE(capture::hasClinicianPin(*settings));
    }

    typeInto(newPin, pin);
    // The two boxes hold different characters for the same digits, so they match only if the
    // digits are converted before the comparison.
    typeInto(repeatPin, QStringLiteral("۷۳۹۱۵۰۸۲")); // the same PIN from a Persian keyboard
    // Enter in the repeat box saves, just as the button does.
    QTest::keyClick(repeatPin, Qt::Key_Return);
    EXPECT_TRUE(newPin->text().isEmpty());
    EXPECT_TRUE(lockBox->isEnabled());
    // Setting a PIN makes the lock available but does not turn it on; that is a separate choice.
    EXPECT_FALSE(lockBox->isChecked());
    // click does nothing on a disabled box, so this relies on the PIN just saved. The choice is
    // stored at once, with no further save button.
    lockBox->click();
    {
        auto settings = f.folder.open(DbFile::Settings);
        const TestLockSettings stored = readTestLock(*settings);
        // The prefix names the hash scheme inside the stored string.
        EXPECT_TRUE(stored.pinHash.startsWith(QStringLiteral("$argon2id$"))) << stored.pinHash.toStdString();
        EXPECT_TRUE(stored.lockTest);
        EXPECT_TRUE(capture::testLocks(*settings));
        EXPECT_TRUE(capture::checkClinicianPin(*settings, pin));
        // One digit off must be refused; otherwise a check that accepts everything would pass the
        // line above.
        EXPECT_FALSE(capture::checkClinicianPin(*settings, QStringLiteral("73915083")));
    }
    // Nowhere in the settings file's bytes, nor in any other file of the program folder.
    QDirIterator files(f.folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(pin.toUtf8())) << path.toStdString();
        // The same digits as UTF-16, two bytes each: 8 characters make 16 bytes. The zero byte in
        // each pair would keep the UTF-8 search above from finding them.
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(pin.utf16()), pin.size() * 2)))
            << path.toStdString();
    }

    // Taking the PIN away takes the lock with it.
    click(window.get(), "CmdRemovePin");
    // Removal has to undo both states at once: the box is unchecked and can no longer be chosen.
    EXPECT_FALSE(lockBox->isEnabled());
    EXPECT_FALSE(lockBox->isChecked());
    auto settings = f.folder.open(DbFile::Settings);
    EXPECT_FALSE(capture::testLocks(*settings));
    QString error;
    // Calls the function directly, past the disabled check box, to show that the rule holds below
    // the panel too. The refusal gives the same text the panel shows as its note.
    EXPECT_FALSE(capture::chooseTestLock(*settings, true, &error));
    EXPECT_EQ(error, capture::pinNeededText());
}
