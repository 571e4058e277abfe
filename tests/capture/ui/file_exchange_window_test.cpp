// The examinee file window: selecting an examinee, importing an answer file or an answer workbook, and saving.
#include "capture/answer_workbook.h"
#include "capture/capture_messages.h"
#include "capture/capture_settings.h"
#include "capture/ui/capture_window_fixture.h"
#include "capture/ui/file_exchange_window.h"
#include "common/bidi.h"
#include "common/web_addresses.h"
#include "support/capture_fixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace velor::testing {
namespace {

using capture::FileExchangeWindow;
using capture::WorkbookLayout;

const QString kEnterCode = QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد");
const QString kNoSuchExaminee = QStringLiteral("فردي با اين مشخصات وجود ندارد");

using Row = AnswerFileRow;

struct FileExchangeTest : ::testing::Test {
    CaptureWindowFixture f;
    QTemporaryDir files;
    std::unique_ptr<FileExchangeWindow> window;
    const WorkbookLayout layout = WorkbookLayout::installed();

    void SetUp() override
    {
        f.addExaminee({"007", "مريم", "رضايي", "A"});
        f.addExaminee({"7", "علي", "احمدي", "C"});
    }

    FileExchangeWindow& open()
    {
        window = std::make_unique<FileExchangeWindow>(f.services());
        window->show();
        return *window;
    }

    template <typename T> T* child(const char* name) { return childOf<T>(window.get(), QLatin1String(name)); }

    bool enabled(const char* name) { return child<QPushButton>(name)->isEnabled(); }
    QString staging() const { return f.folder.file(DbFile::Staging); }
    QString file(const QString& name) const { return files.filePath(name); }

    void select(const std::optional<QString>& code)
    {
        f.dialogs.texts.enqueue(code);
        child<QPushButton>("Print_Btn")->click();
    }

    // Reads a workbook (empty name: the dialog is cancelled) for the selected examinee.
    void readWorkbook(const QString& path)
    {
        child<QRadioButton>("Option2")->click();
        if (!path.isEmpty())
            f.dialogs.fileNames.enqueue(path);
        child<QPushButton>("Send_BtnExcel")->click();
    }

    void loadAnswerFile(const QString& path)
    {
        child<QRadioButton>("Option1")->click();
        if (!path.isEmpty())
            f.dialogs.fileNames.enqueue(path);
        child<QPushButton>("Send_Btn")->click();
    }

    void save() { child<QPushButton>("Save_Btn")->click(); }

    QString workbook(const QString& name, const QMap<int, QVariant>& answers, const QString& marker = {},
                     const QString& sheet = {})
    {
        const QString path = file(name);
        EXPECT_TRUE(writeAnswerWorkbook(path, sheet.isEmpty() ? layout.sheet : sheet,
                                        marker.isEmpty() ? layout.marker : marker, answers));
        return path;
    }

    QString answerFile(const QString& name, const QList<Row>& rows) { return writeAnswerFile(file(name), rows); }

    void expectLastMessage(const Message& expected)
    {
        ASSERT_FALSE(f.messages.messages.isEmpty());
        const Message& m = f.messages.messages.last();
        EXPECT_EQ(m.caption, expected.caption);
        EXPECT_EQ(m.text, expected.text);
        EXPECT_EQ(m.icon, expected.icon);
    }
};

TEST_F(FileExchangeTest, OpensWithOnlySelectionDownloadAndExit)
{
    open();
    EXPECT_EQ(window->objectName(), "FrmFaile");
    const struct {
        const char* name;
        QString caption;
        bool enabled;
    } buttons[] = {{"Print_Btn", "انتخاب آزمودني", true},           {"Send_Btn", "انتخاب فايل ارسالي", false},
                   {"Send_BtnExcel", "انتخاب فايل اكسل", false},    {"Save_Btn", "ذخيره", false},
                   {"Down_BtnExcel", "دانلود فايل خام اكسل", true}, {"Exit_Btn", "خروج", true}};
    for (const auto& b : buttons) {
        EXPECT_EQ(child<QPushButton>(b.name)->text(), b.caption) << b.name;
        EXPECT_EQ(enabled(b.name), b.enabled) << b.name;
    }
    EXPECT_FALSE(child<QGroupBox>("Frame2")->isVisible());
    EXPECT_EQ(child<QRadioButton>("Option1")->text(), " فايل نرم افزار");
    EXPECT_EQ(child<QRadioButton>("Option2")->text(), "فايل اكسل");
    EXPECT_FALSE(child<QLineEdit>("Text16")->isVisible());
    auto* address = child<QLineEdit>("Text3");
    EXPECT_TRUE(address->isReadOnly());
    EXPECT_EQ(address->text(), web::kExamineeProgramDownload);
    EXPECT_EQ(child<QLabel>("lblDownload")->text(), "لينك دانلود  نرم افزار آزمودني");
}

TEST_F(FileExchangeTest, TheBlankWorkbookIsWrittenWhereTheUserSaysNoAddressNeeded)
{
    open();
    // Cancelled: nothing written, nothing said.
    child<QPushButton>("Down_BtnExcel")->click();
    ASSERT_EQ(f.dialogs.fileCalls().size(), 1);
    EXPECT_TRUE(
        f.dialogs.fileCalls()[0].path.startsWith(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    EXPECT_TRUE(f.dialogs.fileCalls()[0].path.endsWith(".xlsx"));
    EXPECT_TRUE(f.messages.messages.isEmpty());

    // Written with the program's own writer: the workbook the file window reads back, all unanswered.
    const QString path = file("blank"); // the extension is added
    f.dialogs.fileNames.enqueue(path);
    child<QPushButton>("Down_BtnExcel")->click();
    ASSERT_TRUE(QFile::exists(path + ".xlsx"));
    EXPECT_TRUE(f.opened.isEmpty());
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].icon, MessageIcon::Information);
    EXPECT_TRUE(f.messages.messages[0].text.contains("blank.xlsx"));
    select(QStringLiteral("007"));
    readWorkbook(path + ".xlsx");
    expectLastMessage(capture::messages::workbookRead());
    for (const QString& answer : window->importedAnswers())
        EXPECT_EQ(answer, "");

    // An existing file is replaced only when the user says so; Enter says no.
    const QString kept = workbook("kept.xlsx", {{1, 1}});
    const QByteArray before = [&] {
        QFile in(kept);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    f.messages.messages.clear();
    f.messages.queueAnswer(MessageAnswer::No);
    f.dialogs.fileNames.enqueue(kept);
    child<QPushButton>("Down_BtnExcel")->click();
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_EQ(f.messages.messages[0].defaultAnswer, MessageAnswer::No);
    QFile after(kept);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(FileExchangeTest, SelectionAsksForTheCodeAndOffersTheSources)
{
    f.addExaminee({"12", "زهرا", "كريمي", "B"}, false);
    open();
    select(std::nullopt); // cancelled
    select(QString());
    select(QStringLiteral("8"));
    EXPECT_EQ(f.texts(), (QStringList{kEnterCode, kEnterCode, kNoSuchExaminee}));
    for (const Message& m : f.messages.messages)
        EXPECT_TRUE(m.isSelfClosing());
    ASSERT_EQ(f.dialogs.textCalls().size(), 3);
    EXPECT_EQ(f.dialogs.textCalls()[0].caption, "Enter Code ");
    EXPECT_EQ(f.dialogs.textCalls()[0].text, " Plese Insert Code ");
    EXPECT_FALSE(child<QGroupBox>("Frame2")->isVisible());
    EXPECT_FALSE(enabled("Send_Btn"));
    EXPECT_EQ(f.rowsOf("Answer", "8"), 0);

    f.messages.messages.clear();
    select(QStringLiteral("12"));
    EXPECT_TRUE(f.messages.messages.isEmpty());
    EXPECT_EQ(child<QLabel>("SkinLblName")->text(), bidiIsolated("زهرا") + " " + bidiIsolated("كريمي"));
    EXPECT_EQ(child<QLineEdit>("Text16")->text(), "12");
    EXPECT_TRUE(child<QGroupBox>("Frame2")->isVisible());
    EXPECT_TRUE(enabled("Send_Btn"));
    EXPECT_FALSE(enabled("Save_Btn"));
    // Missing answer rows are created, holding only the code.
    EXPECT_EQ(f.rowsOf("Answer", "12"), 1);
    EXPECT_EQ(f.rowsOf("B2", "12"), 1);
    EXPECT_EQ(f.fieldOf("B2", "12", "Group"), "");

    // Each option leaves one source button enabled; the options stay, so the choice can change.
    child<QRadioButton>("Option2")->click();
    EXPECT_TRUE(child<QGroupBox>("Frame2")->isVisible());
    EXPECT_TRUE(enabled("Send_BtnExcel"));
    EXPECT_FALSE(enabled("Send_Btn"));
    child<QRadioButton>("Option1")->click();
    EXPECT_TRUE(enabled("Send_Btn"));
    EXPECT_FALSE(enabled("Send_BtnExcel"));
    // A screen reader's action on an option does what a click does.
    QAccessibleInterface* excel = QAccessible::queryAccessibleInterface(child<QRadioButton>("Option2"));
    ASSERT_NE(excel, nullptr);
    ASSERT_FALSE(excel->actionInterface()->actionNames().isEmpty());
    excel->actionInterface()->doAction(excel->actionInterface()->actionNames().first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QRadioButton>("Option2")->isChecked(); }, 1000));
    EXPECT_TRUE(enabled("Send_BtnExcel"));
    EXPECT_FALSE(enabled("Send_Btn"));
    select(QStringLiteral("12"));
    EXPECT_TRUE(child<QGroupBox>("Frame2")->isVisible());
    EXPECT_FALSE(child<QRadioButton>("Option2")->isChecked());
    child<QRadioButton>("Option1")->click();
    EXPECT_TRUE(enabled("Send_Btn"));
    EXPECT_FALSE(enabled("Send_BtnExcel"));
}

TEST_F(FileExchangeTest, WorkbookAnswersAreRecodedAndStored)
{
    f.storeDirectly("007", 3, "2");
    open();
    select(QStringLiteral("007"));
    readWorkbook(workbook("answers.xlsx", {{1, 1}, {2, 2}, {100, QStringLiteral("1")}, {101, 2}, {175, 1}}));
    expectLastMessage(capture::messages::workbookRead());
    EXPECT_TRUE(enabled("Save_Btn"));
    EXPECT_EQ(f.stored("007", 1), ""); // nothing before the save
    save();
    expectLastMessage(capture::messages::answersStored());
    const struct {
        int item;
        QString stored;
    } cases[] = {{1, "2"}, {2, "1"}, {3, ""}, {100, "2"}, {101, "1"}, {175, "2"}, {50, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(f.stored("007", c.item), c.stored) << c.item;
    EXPECT_EQ(f.stored("7", 1), "");
    EXPECT_TRUE(enabled("Save_Btn")); // the window stays ready for the next examinee
}

TEST_F(FileExchangeTest, ASecondWorkbookClearsAnItemItLeavesEmpty)
{
    open();
    select(QStringLiteral("007"));
    readWorkbook(workbook("first.xlsx", {{5, 1}, {6, 2}}));
    save();
    ASSERT_EQ(f.stored("007", 5), "2");
    select(QStringLiteral("007"));
    readWorkbook(workbook("second.xlsx", {{6, 2}}));
    save();
    EXPECT_EQ(f.stored("007", 5), "");
    EXPECT_EQ(f.stored("007", 6), "1");
}

TEST_F(FileExchangeTest, LegacyXlsWorkbookIsRead)
{
    open();
    select(QStringLiteral("7"));
    readWorkbook(QStringLiteral(CAPTURE_FIXTURES "/answers.xls"));
    expectLastMessage(capture::messages::workbookRead());
    save();
    // The fixture holds i mod 3 for item i (0 left empty).
    for (int item : {1, 2, 3, 100, 101, 175})
        EXPECT_EQ(f.stored("7", item), item % 3 == 1 ? "2" : item % 3 == 2 ? "1" : "") << item;
}

TEST_F(FileExchangeTest, RefusedWorkbooksLeaveSaveDisabledAndStoreNothing)
{
    f.storeDirectly("007", 1, "1");
    const QString corrupt = file("corrupt.xlsx");
    ASSERT_TRUE(writeBytes(corrupt, junk(4000)));
    const QString truncated = file("truncated.xlsx");
    ASSERT_TRUE(writeBytes(truncated, readBytes(workbook("whole.xlsx", {{1, 2}})).left(900)));
    const struct {
        QString name;
        QString path;
        Message message;
    } cases[] = {
        {"wrong marker", workbook("marker.xlsx", {{1, 2}}, "another marker"), capture::messages::wrongMarker()},
        {"missing worksheet", workbook("sheet.xlsx", {{1, 2}}, {}, "Sheet1"), capture::messages::unreadableWorkbook()},
        {"corrupt", corrupt, capture::messages::unreadableWorkbook()},
        {"truncated", truncated, capture::messages::unreadableWorkbook()},
        {"cancelled", QString(), capture::messages::noWorkbookChosen()},
    };
    const QByteArray stagingBefore = readBytes(staging());
    open();
    for (const auto& c : cases) {
        select(QStringLiteral("007"));
        f.messages.messages.clear();
        readWorkbook(c.path);
        ASSERT_EQ(f.messages.messages.size(), 1) << c.name.toStdString();
        expectLastMessage(c.message);
        EXPECT_FALSE(enabled("Save_Btn")) << c.name.toStdString();
    }
    EXPECT_EQ(f.stored("007", 1), "1");
    EXPECT_EQ(readBytes(staging()), stagingBefore);

    // A refusal after a good workbook does not leave the earlier answers ready to be saved.
    readWorkbook(workbook("good.xlsx", {{1, 2}}));
    EXPECT_TRUE(enabled("Save_Btn"));
    readWorkbook(corrupt);
    EXPECT_FALSE(enabled("Save_Btn"));
    EXPECT_EQ(f.stored("007", 1), "1");
}

// Files built to crash, freeze or poison a reader are refused with the usual messages; the read
// runs in another process, so this one goes on, its window usable and its database untouched.
TEST_F(FileExchangeTest, HostileFilesAreRefusedAndTheWindowGoesOn)
{
    QByteArray manyAttributes = R"(<row r="2"><c r="C2")";
    for (int i = 0; i < 200000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    manyAttributes += "><v>1</v></c></row>";
    const QString attributes = file("attributes.xlsx");
    ASSERT_TRUE(writeZip(attributes, minimalPackage(worksheetXml(manyAttributes))));
    const QString generated = answerFile("generated.VELOR", {{{1, "2"}}});
    const QString triggered = answerFile("triggered.VELOR", {{{1, "2"}}});
    {
        QString error;
        auto db = Database::open(generated, &error);
        ASSERT_TRUE(db->exec("ALTER TABLE Answer ADD COLUMN big TEXT GENERATED ALWAYS AS "
                             "(printf('%.*c', 1000000000, 'x'))"));
        db = Database::open(triggered, &error);
        ASSERT_TRUE(db->exec("CREATE TRIGGER t AFTER INSERT ON Answer BEGIN DELETE FROM B2; END"));
    }

    open();
    select(QStringLiteral("007"));
    f.storeDirectly("007", 1, "1");
    const QByteArray mainBefore = readBytes(f.folder.file(DbFile::Main));
    const QByteArray stagingBefore = readBytes(staging());
    const struct {
        const char* name;
        bool workbook;
        QString path;
        QString caption;
        QString contains;
    } cases[] = {
        {"crashes the .xls reader", true, QStringLiteral(VELOR_TEST_FIXTURES "/hostile/xls-crashes-reader.xls"),
         "Error A4", "اين فايل دستكاري شده"},
        {"200 000 attributes", true, attributes, "Error A4", "اين فايل دستكاري شده"},
        {"computed column", false, generated, "انتخاب فايل", "ستون محاسبه شده"},
        {"trigger", false, triggered, "انتخاب فايل", "تريگر"},
    };
    for (const auto& c : cases) {
        f.messages.messages.clear();
        if (c.workbook)
            readWorkbook(c.path);
        else
            loadAnswerFile(c.path);
        ASSERT_EQ(f.messages.messages.size(), 1) << c.name;
        EXPECT_EQ(f.messages.messages[0].caption, c.caption) << c.name;
        EXPECT_TRUE(f.messages.messages[0].text.contains(c.contains))
            << c.name << ": " << f.messages.messages[0].text.toStdString();
        EXPECT_FALSE(enabled("Save_Btn")) << c.name;
        EXPECT_TRUE(window->isEnabled()) << c.name;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
        EXPECT_EQ(readBytes(f.folder.file(DbFile::Main)), mainBefore) << c.name;
        EXPECT_EQ(readBytes(staging()), stagingBefore) << c.name;
        select(QStringLiteral("007"));
    }
    // And the next honest workbook is read and stored as ever.
    readWorkbook(workbook("good.xlsx", {{1, 1}}));
    expectLastMessage(capture::messages::workbookRead());
    save();
    EXPECT_EQ(f.stored("007", 1), "2");
}

// A name is shown as written: markup stays text (no image is loaded, nothing is bold), and a
// right-to-left override inside it cannot reverse the rest of the label.
TEST_F(FileExchangeTest, NamesAreShownAsWrittenAndIsolated)
{
    const QString html = QStringLiteral("<b>مينا</b><img src=\"/etc/hosts\">");
    const QString overriding = QStringLiteral("\u202Eabc.exe");
    f.addExaminee({"44", html, overriding, "A"});
    open();
    select(QStringLiteral("44"));
    auto* name = child<QLabel>("SkinLblName");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), bidiIsolated(html) + " " + bidiIsolated(overriding));
    // Every label of the window is plain text, message boxes included (see PlainTextLabels).
    for (QLabel* label : window->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(FileExchangeTest, AnAnswerFileIsStoredFromItsFirstRow)
{
    const Row first = {{1, "2"}, {2, "1"}, {100, "2"}, {101, "1"}, {175, "2"}};
    const Row second = {{1, "1"}, {3, "2"}, {101, "2"}, {150, "1"}};
    const QString chosen = answerFile("examinee.VELOR", {first, second});
    open();
    select(QStringLiteral("007"));
    loadAnswerFile(chosen);
    ASSERT_EQ(f.dialogs.fileCalls().size(), 1);
    EXPECT_TRUE(f.dialogs.fileCalls()[0].text.contains("*.VELOR"));
    expectLastMessage(capture::messages::answerFileLoaded());
    EXPECT_EQ(readBytes(staging()), readBytes(chosen));
    EXPECT_TRUE(enabled("Save_Btn"));
    save();
    expectLastMessage(capture::messages::answersStored());
    const struct {
        int item;
        QString stored;
    } cases[] = {{1, "2"}, {2, "1"}, {3, ""}, {100, "2"}, {101, "1"}, {150, ""}, {175, "2"}};
    for (const auto& c : cases)
        EXPECT_EQ(f.stored("007", c.item), c.stored) << c.item;
}

TEST_F(FileExchangeTest, CancelledAnswerFileDialogSaysNothing)
{
    open();
    select(QStringLiteral("007"));
    loadAnswerFile(QString());
    EXPECT_TRUE(f.messages.messages.isEmpty());
    EXPECT_FALSE(enabled("Save_Btn"));
}

TEST_F(FileExchangeTest, FilesThatAreNoAnswerFilesAreRefusedAndNothingChanges)
{
    // A good file first, so Logo.skn and the examinee's answers have something to lose.
    open();
    select(QStringLiteral("007"));
    loadAnswerFile(answerFile("good.VELOR", {{{1, "2"}, {120, "1"}}}));
    save();
    ASSERT_EQ(f.stored("007", 1), "2");
    const QByteArray stagingBefore = readBytes(staging());

    const QString text = file("letter.VELOR");
    ASSERT_TRUE(writeBytes(text, QByteArray("not a database at all\n").repeated(50)));
    const QString noTables = file("empty.VELOR");
    ASSERT_TRUE(Database::create(noTables, nullptr));
    for (const QString& refused : {text, noTables, file("missing.VELOR")}) {
        select(QStringLiteral("007"));
        f.messages.messages.clear();
        loadAnswerFile(refused);
        ASSERT_EQ(f.messages.messages.size(), 1) << refused.toStdString();
        const Message& m = f.messages.messages.first();
        EXPECT_EQ(m.caption, "انتخاب فايل");
        EXPECT_TRUE(m.text.startsWith("در بارگذاري فايل خطايي رخ داده است")) << m.text.toStdString();
        EXPECT_EQ(m.icon, MessageIcon::Warning);
        EXPECT_FALSE(enabled("Save_Btn"));
        EXPECT_EQ(readBytes(staging()), stagingBefore);
    }
    EXPECT_EQ(f.stored("007", 1), "2");
    EXPECT_EQ(f.stored("007", 120), "1");
}

TEST_F(FileExchangeTest, ANewSelectionDisablesSaveAgain)
{
    open();
    select(QStringLiteral("007"));
    readWorkbook(workbook("answers.xlsx", {{1, 1}}));
    ASSERT_TRUE(enabled("Save_Btn"));
    select(QStringLiteral("7"));
    EXPECT_FALSE(enabled("Save_Btn"));
    EXPECT_TRUE(enabled("Send_Btn"));
    // A code that finds nobody leaves the selected examinee as it was.
    readWorkbook(workbook("answers.xlsx", {{1, 1}}));
    select(QStringLiteral("8"));
    EXPECT_EQ(child<QLabel>("SkinLblName")->text(), bidiIsolated("علي") + " " + bidiIsolated("احمدي"));
    EXPECT_EQ(window->selectedCode(), "7");
    save();
    EXPECT_EQ(f.stored("7", 1), "2");
    EXPECT_EQ(f.stored("007", 1), "");
    EXPECT_EQ(f.rowsOf("Answer", "8"), 0);
}

TEST_F(FileExchangeTest, AFailedSaveIsReportedAndNothingIsStored)
{
    open();
    select(QStringLiteral("007"));
    readWorkbook(workbook("answers.xlsx", {{1, 1}, {150, 2}}));
    f.breakWritesToB2();
    f.messages.messages.clear();
    save();
    ASSERT_EQ(f.messages.messages.size(), 1);
    const Message& m = f.messages.messages.first();
    EXPECT_TRUE(m.text.startsWith(capture::messages::answersNotStored(QString()).text)) << m.text.toStdString();
    EXPECT_EQ(m.icon, MessageIcon::Error);
    EXPECT_EQ(f.stored("007", 1), "");
    EXPECT_TRUE(enabled("Save_Btn"));
    f.repairWritesToB2();
    save();
    expectLastMessage(capture::messages::answersStored());
    EXPECT_EQ(f.stored("007", 1), "2");
    EXPECT_EQ(f.stored("007", 150), "1");
}

TEST_F(FileExchangeTest, LeavingAnImportThatWasNotSavedAsksFirst)
{
    const QString path = workbook("one.xlsx", {{1, 1}});
    for (const UnsavedAnswersCase& c : kUnsavedAnswersCases) {
        SCOPED_TRACE(c.how);
        f.storeDirectly("007", 1, "");
        open();
        select(QStringLiteral("007"));
        readWorkbook(path);
        ASSERT_TRUE(window->hasUnsavedImport());
        f.messages.messages.clear();
        ASSERT_NO_FATAL_FAILURE(
            f.leaveUnsavedAnswers("007", c.answer, [&] { child<QPushButton>("Exit_Btn")->click(); }));
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(f.stored("007", 1), c.storedItem1);
    }

    // Saved, or nothing imported: the window closes without a question.
    open();
    select(QStringLiteral("007"));
    readWorkbook(path);
    save();
    f.messages.messages.clear();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(f.messages.messages.isEmpty());
}

TEST_F(FileExchangeTest, SelectingAnotherExamineeAsksBeforeDroppingAnImport)
{
    open();
    select(QStringLiteral("007"));
    readWorkbook(workbook("one.xlsx", {{1, 2}}));
    f.messages.messages.clear();
    f.messages.queueAnswer(MessageAnswer::Back);
    select(QStringLiteral("7"));
    EXPECT_EQ(window->selectedCode(), "007");
    EXPECT_TRUE(enabled("Save_Btn"));
    f.messages.queueAnswer(MessageAnswer::Discard);
    select(QStringLiteral("7"));
    EXPECT_EQ(window->selectedCode(), "7");
    EXPECT_FALSE(window->hasUnsavedImport());
    EXPECT_EQ(f.stored("007", 1), "");
}

} // namespace
} // namespace velor::testing
