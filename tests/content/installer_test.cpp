/*
 * Checks what the installer leaves on disk: a fresh program folder with its databases, skins and
 * guide, a second installation over an existing folder, and a content refresh. Tests reopen the
 * databases to read the results, and they close their own connections before a file is hashed or
 * the installer runs again. The last test needs no folder and examines the style sheets that the
 * content generates.
 */
#include "content/installer.h"
#include "content/inventory_content.h"
#include "support/program_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velor;
using velor::testing::ProgramFolder;

namespace {

// Hashes the whole content, so any changed byte shows. A file that cannot be opened gives an empty
// array, which never equals a real SHA-256 hash.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A failed query reads as 0 too, so an expected count of 0 does not prove that the table exists;
// the field comparison in the layout test does that.
qint64 rows(Database& db, const QString& table)
{
    QSqlQuery query(db.handle());
    query.exec("SELECT COUNT(*) FROM " + quoteIdentifier(table));
    query.next();
    return query.value(0).toLongLong();
}

TEST(Installer, LaysOutACompleteProgramFolder)
{
    ProgramFolder folder;
    const InventoryContent& content = InventoryContent::builtIn();
    for (DbFile file : schema::allFiles()) {
        auto db = folder.open(file);
        ASSERT_TRUE(db);
        // In "delete" mode SQLite removes its rollback journal after each transaction, so
        // committed data sits in the database file itself and not in a separate write-ahead log.
        QSqlQuery mode(db->handle());
        ASSERT_TRUE(mode.exec("PRAGMA journal_mode") && mode.next());
        EXPECT_EQ(mode.value(0).toString(), "delete");
        // Every table and field, with TEXT for everything the program writes.
        for (const TableSchema& table : schema::tablesOf(file)) {
            QSqlQuery info(db->handle());
            info.prepare("SELECT name, type FROM pragma_table_info(?)");
            info.addBindValue(table.name);
            ASSERT_TRUE(info.exec());
            QStringList names;
            while (info.next()) {
                const QString name = info.value(0).toString();
                const QString type = info.value(1).toString();
                names << name;
                // The key column is tested first, then Num, the one field expected to be REAL;
                // whatever remains must be TEXT.
                if (name == table.keyColumn)
                    EXPECT_EQ(type, "INTEGER");
                else if (name == "Num")
                    EXPECT_EQ(type, "REAL");
                else
                    EXPECT_EQ(type, "TEXT") << table.name.toStdString() << "." << name.toStdString();
            }
            // List equality also fixes the column order: key first, then the text columns, then
            // the real ones.
            EXPECT_EQ(names, QStringList{table.keyColumn} + table.textColumns + table.realColumns)
                << table.name.toStdString();
        }
    }
    auto main = folder.open(DbFile::Main);
    EXPECT_EQ(rows(*main, "QUS"), 175);
    EXPECT_EQ(rows(*main, "IDE"), 0);
    EXPECT_EQ(rows(*main, "Theme"), 1);
    auto norms = folder.open(DbFile::Norms);
    EXPECT_EQ(rows(*norms, "BRMail"), content.maleNorms.rows.size());
    EXPECT_EQ(rows(*norms, "BRFemail"), content.femaleNorms.rows.size());
    EXPECT_EQ(rows(*norms, "Sort1"), 11);
    EXPECT_EQ(rows(*norms, "Test"), 1);
    auto library = folder.open(DbFile::Library);
    EXPECT_EQ(rows(*library, "Taff"), 24);
    auto settings = folder.open(DbFile::Settings);
    TableView theme(*settings, "Theme");
    // Read without any call to move or filter, so a new view must already stand on a row.
    EXPECT_EQ(theme.text("Name"), "");
    EXPECT_EQ(theme.text("T7"), QStringLiteral("کد آزمودني"));

    QFile skinList(folder.file("skin/skin.txt"));
    ASSERT_TRUE(skinList.open(QIODevice::ReadOnly));
    EXPECT_EQ(skinList.readLine().trimmed(), "1");
    for (int n = 1; n <= 48; ++n)
        EXPECT_TRUE(QFile::exists(folder.file(QString("skin/%1.skn").arg(n)))) << n;
    EXPECT_TRUE(QDir(folder.file("Back")).exists());
    // No file with the `.partial` suffix may stay behind once the installation has finished.
    EXPECT_FALSE(QFile::exists(folder.file("DBVELOR.mdb.partial")));

    // The user's guide: a Persian page that covers the day's work, section by section.
    QFile guide(userGuidePath(folder.path()));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(guide.readAll());
    EXPECT_TRUE(page.contains(R"(dir="rtl")"));
    // Looks for the id attributes of the sections, so the headings may be reworded but the ids
    // must stay.
    for (const char* section : {"register", "administer", "sheet", "import", "score", "print", "backup", "faq"})
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(section))) << section;
}

TEST(Installer, NeverTouchesWhatIsThere)
{
    ProgramFolder folder;
    {
        // The inner scope closes the view and the database before the file is hashed and the
        // installer runs.
        auto db = folder.open(DbFile::Main);
        TableView ide(*db, "IDE");
        ide.addNew();
        ide.setValue("Code", "007");
        ASSERT_TRUE(ide.commit());
    }
    // Leaves the second run exactly one thing to create. The list comparison below then fails if
    // the installer reports any other file as created.
    QFile::remove(folder.file("skin/7.skn"));
    const QByteArray before = fileHash(folder.file(DbFile::Main));
    const QByteArray settingsBefore = fileHash(folder.file(DbFile::Settings));

    const InstallReport again = installMissing(folder.path(), InventoryContent::builtIn());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.created, QStringList{folder.file("skin/7.skn")});
    EXPECT_EQ(fileHash(folder.file(DbFile::Main)), before);
    EXPECT_EQ(fileHash(folder.file(DbFile::Settings)), settingsBefore);
}

TEST(Installer, RefreshReplacesContentButKeepsExaminees)
{
    ProgramFolder folder;
    {
        auto db = folder.open(DbFile::Main);
        // Prepares both sides of the rule: an examinee's row that must survive, and an item text
        // and a norm value that must be put back to the built-in ones.
        ASSERT_TRUE(db->exec("INSERT INTO IDE (Code, FName) VALUES ('12', 'x')"));
        ASSERT_TRUE(db->exec("UPDATE QUS SET MATN = 'old text' WHERE ID = 5"));
        auto norms = folder.open(DbFile::Norms);
        // The column name needs quotes because a plain SQL identifier cannot start with a digit.
        ASSERT_TRUE(norms->exec("UPDATE BRMail SET \"2a\" = '999' WHERE Code = '3'"));
    }
    const InstallReport report = refreshContent(folder.path(), InventoryContent::builtIn());
    ASSERT_TRUE(report.ok()) << report.errors.join(u'\n').toStdString();

    auto db = folder.open(DbFile::Main);
    TableView items(*db, "QUS");
    items.filter("ID", "5");
    EXPECT_EQ(items.text("MATN"), InventoryContent::builtIn().itemText(5));
    TableView ide(*db, "IDE");
    // Count and code together show that the row was neither dropped nor duplicated.
    EXPECT_EQ(ide.count(), 1);
    EXPECT_EQ(ide.text("Code"), "12");
    auto norms = folder.open(DbFile::Norms);
    TableView male(*norms, "BRMail");
    // Code is a text column holding the raw score, so filtering on "3" selects the row that
    // `value(3, ...)` reads from the content.
    male.filter("Code", "3");
    EXPECT_EQ(male.text("2a"), InventoryContent::builtIn().maleNorms.value(3, "2a"));
}

} // namespace

TEST(Installer, EverySkinMarksKeyboardFocusInItsTextColour)
{
    // A focused button or box is drawn in the skin's text colour: readable on every background,
    // and unlike the dashed border of a disabled button.
    const InventoryContent& content = InventoryContent::builtIn();
    ASSERT_EQ(content.skins.size(), 48);
    // `[^}]*` cannot cross a closing brace, so a border belonging to a later rule does not count.
    // The capture is the six-digit colour.
    const QRegularExpression focusRule(R"(QPushButton:focus\s*\{[^}]*border:\s*2px solid (#[0-9A-Fa-f]{6}))");
    for (const SkinColours& skin : content.skins) {
        const QString sheet = content.skinSheet(skin.number);
        const QRegularExpressionMatch match = focusRule.match(sheet);
        // Ends the test when the rule is absent, since the captured colour has a meaning only
        // after a match.
        ASSERT_TRUE(match.hasMatch()) << skin.number;
        // Both sides are upper-cased because hex digits may be written in either case.
        EXPECT_EQ(match.captured(1).toUpper(), skin.colours.value("text").toUpper()) << skin.number;
        EXPECT_TRUE(sheet.contains("QLineEdit:focus")) << skin.number;
        EXPECT_TRUE(sheet.contains("QRadioButton:focus")) << skin.number;
    }
}
