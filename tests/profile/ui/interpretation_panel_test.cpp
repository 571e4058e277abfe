/*
 * Exercises the interpretation panel of the profile window through its own buttons, on a database
 * holding examinee 1402. The text can be in three places, and the tests compare them: the editor,
 * the Taf column of IDE, and the Word document or printout made from the stored text. Answers to
 * questions are queued before the click that raises them, because the click runs the whole
 * exchange. Export and print finish on a timer, so their results are read only after it has
 * stopped.
 */
#include "profile/ui/interpretation_panel.h"
#include "profile/ui/profile_window.h"
#include "report/ui/report_preview.h"
#include "support/docx_reader.h"
#include "support/profile_fixtures.h"
#include "support/window_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::profile;
using namespace velor::report;

namespace {

const QString kQuestion = "آيا ميخواهيد تغييرات جديد را ذخيره كنيد؟";

// Opens the window with the panel already showing, so a test can type at once. The database row is
// 1402 whatever code is passed; another code gives a window whose examinee has no row.
struct PanelFixture : velor::testing::WindowFixture {
    // Declared before window, as is opener: members are destroyed in reverse order, so the folder
    // and the opener outlive the window that uses them.
    QTemporaryDir documents;
    QWidget opener;
    std::unique_ptr<ProfileWindow> window;

    explicit PanelFixture(const QString& code = "1402")
    {
        addExaminee({"1402", "مريم", "احمدي", "B"});
        widgetkit::Services s = services();
        // Swallows the request to open the exported document, so no word processor starts during a
        // test.
        s.openUrl = [](const QUrl&) {};
        window = std::make_unique<ProfileWindow>(s, [] { return report::ClinicDetails(); });
        window->setWordDocumentPath(documents.filePath("velor.docx"));
        window->open(velor::testing::sampleProfileRecord(code), &opener);
        click("CmdTaf");
    }

    void click(const char* name)
    {
        auto* b = window->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QPlainTextEdit* text() const { return window->findChild<QPlainTextEdit*>("Txttaf1"); }
    void type(const QString& t)
    {
        // Replacing the text from code leaves the cursor at the start; without this move typed
        // words would land in front of the existing ones.
        text()->moveCursor(QTextCursor::End);
        velor::testing::typeText(text(), t);
    }
    // Reads the database, not the editor, and looks at row 1402 even if the window was opened for
    // another code.
    QString stored() { return fieldOf("IDE", "1402", "Taf"); }
    void store(const QString& t)
    {
        // Writes behind the window's back, so the editor and its unsaved state are untouched.
        QSqlQuery q(main->handle());
        q.prepare("UPDATE IDE SET Taf = ? WHERE Code = '1402'");
        q.addBindValue(t);
        ASSERT_TRUE(q.exec());
    }
    // The interpretation paragraphs of the exported document, joined by CR LF.
    QString exportedInterpretation()
    {
        click("Cmdword");
        // Waiting runs the event loop, which the timer needs in order to fire; the file is
        // complete only afterwards.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->wordTimer().isActive(); }, 3000));
        QFile file(documents.filePath("velor.docx"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(velor::testing::zipEntries(file.readAll()).value("word/document.xml"));
        // One entry per p element, with the text of its t elements appended, so a paragraph split
        // into several runs still comes out whole. QXmlStreamReader's name() leaves out the w:
        // prefix.
        QStringList paragraphs;
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"p")
                paragraphs.append(QString());
            else if (r.isStartElement() && r.name() == u"t")
                paragraphs.last() += r.readElementText();
        }
        // Picture, header and the two line breaks come first.
        return paragraphs.mid(5).join("\r\n");
    }
};

TEST(InterpretationPanel, DraftEditSaveAndViewAfterReopening)
{
    PanelFixture f;
    ASSERT_TRUE(f.window->interpretationPanel()->isVisible());
    f.click("CmdTafneuBoland");
    const QString draft = f.text()->toPlainText();
    EXPECT_TRUE(draft.startsWith("اين يك تفسير سيستمي مي باشد")) << draft.toStdString();
    EXPECT_TRUE(draft.contains("گام پنجم")); // all five steps of a valid protocol
    // A generated draft does not count as the user's edit, so leaving it would raise no question.
    EXPECT_FALSE(f.window->interpretationPanel()->hasUnsavedEdits());

    f.type("افزوده درمانگر");
    EXPECT_TRUE(f.window->interpretationPanel()->hasUnsavedEdits());
    f.messages.queueAnswer(MessageAnswer::Yes);
    f.click("CmdSave");
    // The question comes first and the confirmation second, both recorded within the one click.
    ASSERT_EQ(f.messages.messages.size(), 2);
    EXPECT_EQ(f.messages.messages[0].caption, "هشدار");
    EXPECT_EQ(f.messages.messages[0].text, kQuestion);
    EXPECT_EQ(f.messages.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(f.messages.messages[0].icon, MessageIcon::Information);
    EXPECT_TRUE(f.messages.messages[1].isSelfClosing());
    EXPECT_EQ(f.messages.messages[1].text, "ذخيره شد");
    // Stored with the CR LF line ends of the draft.
    const QString saved = f.text()->toPlainText();
    EXPECT_TRUE(saved.endsWith("افزوده درمانگر"));
    // The editor separates lines with LF, the column with CR LF: "a\nb" in the editor is stored as
    // "a\r\nb".
    EXPECT_EQ(f.stored(), QString(saved).replace("\n", "\r\n"));
    EXPECT_TRUE(f.stored().startsWith(draft.left(20)));
    EXPECT_FALSE(f.window->interpretationPanel()->hasUnsavedEdits());

    // A new opening for the same examinee finds it again.
    f.window->close();
    f.window->open(velor::testing::sampleProfileRecord("1402"), &f.opener);
    // Opening empties the editor; the stored text comes back only through CmdTafalt.
    EXPECT_EQ(f.text()->toPlainText(), "");
    f.click("CmdTaf");
    f.click("CmdTafalt");
    EXPECT_EQ(f.text()->toPlainText(), saved);
}

TEST(InterpretationPanel, ViewWithoutSavedTextEmptiesThePanelAndNoKeepsTheStoredText)
{
    PanelFixture f;
    f.type("متن موقت");
    f.click("CmdTafalt");
    EXPECT_EQ(f.text()->toPlainText(), "");
    // Viewing replaces typed text without asking, even though it was not saved.
    EXPECT_TRUE(f.messages.messages.isEmpty());

    f.store("تفسير قبلي");
    f.type("متن جديد");
    f.messages.queueAnswer(MessageAnswer::No);
    f.click("CmdSave");
    // Answering No ends it after the question: no confirmation, no write, and the editor keeps the
    // new text.
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].text, kQuestion);
    EXPECT_EQ(f.stored(), "تفسير قبلي");
    EXPECT_EQ(f.text()->toPlainText(), "متن جديد");
}

TEST(InterpretationPanel, LongTextWithQuotesAndLineBreaksComesBackExactly)
{
    PanelFixture f;
    QString text;
    while (text.size() < 20000)
        text += "سطر \"نقل\" و 'تك' ; DROP TABLE IDE; -- \\ %\n";
    // The loop overshoots by part of a row; cutting makes the length exactly 20000, so the size
    // check below can use that number.
    text.truncate(20000);
    f.text()->setPlainText(text);
    f.messages.queueAnswer(MessageAnswer::Yes);
    f.click("CmdSave");
    EXPECT_EQ(f.stored(), QString(text).replace("\n", "\r\n"));
    // Each LF grows into two characters, so the stored text is longer by the number of line
    // breaks.
    EXPECT_EQ(f.stored().size(), 20000 + text.count('\n'));
    f.text()->clear();
    f.click("CmdTafalt");
    EXPECT_EQ(f.text()->toPlainText(), text);
}

TEST(InterpretationPanel, RefusedWriteIsReportedAndTheTextStays)
{
    PanelFixture f("9999"); // no such examinee row: the write changes nothing
    f.type("متن تايپ شده");
    f.messages.queueAnswer(MessageAnswer::Yes);
    f.click("CmdSave");
    ASSERT_EQ(f.messages.messages.size(), 2);
    EXPECT_TRUE(f.messages.messages[1].text.startsWith("تفسير ذخيره نشد")) << f.messages.messages[1].text.toStdString();
    // Unlike the confirmation, the failure notice waits for the user to close it.
    EXPECT_FALSE(f.messages.messages[1].isSelfClosing());
    EXPECT_EQ(f.text()->toPlainText(), "متن تايپ شده");
    EXPECT_TRUE(f.window->interpretationPanel()->hasUnsavedEdits());
}

TEST(InterpretationPanel, DocumentCarriesTheSavedTextNotLaterEdits)
{
    PanelFixture f;
    EXPECT_EQ(f.exportedInterpretation(), ""); // nothing saved: the header is followed by two empty lines
    f.text()->setPlainText("تفسير ذخيره شده\nخط دوم");
    f.messages.queueAnswer(MessageAnswer::Yes);
    f.click("CmdSave");
    // Exporting hides the panel, so it is brought back before typing.
    f.click("CmdTaf");
    f.type(" ويرايش بعدي");
    EXPECT_EQ(f.exportedInterpretation(), "تفسير ذخيره شده\r\nخط دوم");
    EXPECT_FALSE(f.window->interpretationPanel()->isVisible());

    // The printout too.
    f.click("CmdTaf");
    f.type(" ويرايش ديگر");
    f.click("cmdprint");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.window->printTimer().isActive(); }, 3000));
    auto* preview = qobject_cast<report::ReportPreviewWindow*>(f.window->reportWindow());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->record().interpretation, "تفسير ذخيره شده\r\nخط دوم");
}

TEST(InterpretationPanel, LeavingWithUnsavedEditsAsksAndEnterKeepsThem)
{
    const struct {
        const char* how;
        MessageAnswer answer;
        bool closes;
        const char* stored;
    } cases[] = {
        {"back", MessageAnswer::Back, false, ""},
        {"discard", MessageAnswer::Discard, true, ""},
        {"save", MessageAnswer::Save, true, "كار تايپ شده"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh fixture per case, so that neither stored text nor a closed window carries over.
        PanelFixture f;
        f.type("كار تايپ شده");
        f.leaveUnsavedWork(c.answer, [&] { f.window->close(); });
        EXPECT_EQ(f.window->isVisible(), !c.closes);
        EXPECT_EQ(f.opener.isVisible(), c.closes);
        // Closing leaves the editor's content alone in all three cases, even after discarding;
        // what differs is the column and which window is visible.
        EXPECT_EQ(f.text()->toPlainText(), "كار تايپ شده");
        EXPECT_EQ(f.stored(), c.stored);
    }
}

} // namespace
