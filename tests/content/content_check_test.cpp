/*
 * Confirms that the built-in content passes its own checks and that damaged content is reported
 * with a specific message. Each damaged case copies the built-in data into a temporary folder,
 * changes one file through a stored function, then loads and checks that folder. Loading errors
 * and check failures end up in one report, so a case only has to name the expected text and not
 * the stage that finds it.
 */
#include "content/content_check.h"
#include "content/inventory_content.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace velor;

namespace {

QString readAll(const QString& path)
{
    // Opened without text translation, so line endings survive the round trip and an edit changes
    // nothing but its target line.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void writeAll(const QString& path, const QString& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

// A copy of the built-in data folder.
QString copyData(const QTemporaryDir& dir)
{
    const QDir source(InventoryContent::builtInFolder());
    // Takes only the files directly in the folder and passes each through a UTF-8 decode and
    // encode, which suits text files but would damage binary ones.
    for (const QString& name : source.entryList(QDir::Files))
        writeAll(dir.filePath(name), readAll(source.filePath(name)));
    // The directory is deleted together with `dir`, so the caller must keep that object alive for
    // as long as it uses the path.
    return dir.path();
}

// Rewrites the first line of a TSV file that `match` accepts.
std::function<void(const QString&)> editLine(const QString& file, std::function<bool(const QStringList&)> match,
                                             std::function<void(QStringList&)> change)
{
    // Captures by value because the returned function runs later, when the arguments of editLine
    // are gone. Anything a caller's own lambda captures by reference must still outlive the call.
    return [=](const QString& folder) {
        QStringList lines = readAll(folder + "/" + file).split('\n');
        for (QString& line : lines) {
            // The empty text after a final newline still splits into one field, so `f[0]` is valid
            // on any line. Later fields may be missing, which is why some matchers read them with
            // `value()`.
            QStringList fields = line.split('\t');
            if (match(fields)) {
                change(fields);
                line = fields.join('\t');
                break;
            }
        }
        writeAll(folder + "/" + file, lines.join('\n'));
    };
}

// Works like editLine for tables.json, but hands over the whole root object. Layout and key order
// of the file may change in the rewrite; only the values count.
std::function<void(const QString&)> editTables(std::function<void(QJsonObject&)> change)
{
    return [=](const QString& folder) {
        QJsonObject tables = QJsonDocument::fromJson(readAll(folder + "/tables.json").toUtf8()).object();
        change(tables);
        writeAll(folder + "/tables.json", QString::fromUtf8(QJsonDocument(tables).toJson()));
    };
}

CheckReport checkFolder(const QString& folder)
{
    InventoryContent content;
    QStringList errors;
    CheckReport report;
    // The checks run only on content that loaded. Loading errors are appended below in either
    // case, so a folder that cannot be read still gives a failing report.
    if (InventoryContent::load(folder, &content, &errors))
        report = checkContent(content);
    report.failures += errors;
    return report;
}

TEST(ContentCheck, ShippedContentIsSound)
{
    const CheckReport report = checkContent(InventoryContent::builtIn());
    EXPECT_TRUE(report.ok()) << report.failures.join('\n').toStdString();
    // A minimum number of passed checks keeps the test from succeeding when few or none of them
    // ran.
    EXPECT_GE(report.passed.size(), 10);
}

TEST(ContentCheck, ItemTextsReadAloneMatchTheWholeContent)
{
    // The start-up reads item texts alone; they must be the texts scoring and the test window see.
    const InventoryContent& content = InventoryContent::builtIn();
    ASSERT_EQ(content.items.size(), 175);
    // Runs one step past both ends: items 0 and 176 do not exist, and both ways of reading must
    // answer them with empty text.
    for (int item = 0; item <= 176; ++item)
        EXPECT_EQ(InventoryContent::builtInItemText(item), content.itemText(item)) << item;
    EXPECT_TRUE(InventoryContent::builtInItemText(0).isEmpty());
    EXPECT_TRUE(InventoryContent::builtInItemText(176).isEmpty());
}

TEST(ContentCheck, EachBrokenCopyIsNamedPrecisely)
{
    // The message counts follow from the single edit. Scale 2A has eight entries of weight 2, so
    // lowering one to weight 1 leaves seven. Renaming PP to QQ removes a paragraph without
    // changing the number of lines, and copying one skin colour over another gives equal colours,
    // whose contrast ratio is 1.00.
    const struct {
        const char* what;
        std::function<void(const QString&)> breakIt;
        // A fragment to look for in the joined failures; an edit may cause further messages
        // without failing the case.
        QString expected;
    } cases[] = {
        {"weight-2 count",
         editLine(
             "key.tsv", [&](const QStringList& f) { return f[0] == "2A" && f.value(3) == "2"; },
             [](QStringList& f) { f[3] = "1"; }),
         "key: scale 2A has 7 weight-2 entries, expected 8"},
        {"weight 2 keyed false",
         editLine(
             "key.tsv", [](const QStringList& f) { return f[0] == "S" && f.value(3) == "2"; },
             [](QStringList& f) { f[2] = "false"; }),
         "weight 2 on scale S is keyed false"},
        {"item twice on a scale",
         [&](const QString& folder) {
             // Carries state between matcher calls, relying on editLine trying lines in file
             // order. The first line of scale C is refused but its item number is kept; the second
             // is accepted and receives that number, so the item appears twice.
             QString first;
             editLine(
                 "key.tsv",
                 [&](const QStringList& f) {
                     if (f[0] != "C")
                         return false;
                     if (first.isEmpty()) {
                         first = f[1];
                         return false;
                     }
                     return true;
                 },
                 [&](QStringList& f) { f[1] = first; })(folder);
         },
         "twice on scale C"},
        {"falling norms",
         editLine(
             "norms-male.tsv", [](const QStringList& f) { return f[0] == "10"; }, [](QStringList& f) { f[6] = "0"; }),
         "norms-male: column 2b, raw 10: 0 falls below"},
        {"missing norm row",
         [](const QString& folder) {
             // Trimming removes the final newline; otherwise removeLast would take the empty
             // string after it instead of a row. Raw scores 0 to 32 need 33 rows, so 32 remain.
             QStringList lines = readAll(folder + "/norms-female.tsv").trimmed().split('\n');
             lines.removeLast();
             writeAll(folder + "/norms-female.tsv", lines.join('\n') + "\n");
         },
         "norms-female: 32 rows, expected raw scores 0 to 32"},
        {"gap in the X table", editTables([](QJsonObject& t) {
             QJsonArray x = t["xTable"].toArray();
             // Qt's JSON values are copies, so the changed row has to go back into the array and
             // the array into the root object. Index 1 is row 2 in the message, which counts from
             // one.
             QJsonObject row = x[1].toObject();
             row["low"] = row["low"].toInt() + 1;
             x[1] = row;
             t["xTable"] = x;
         }),
         "xTable: row 2"},
        {"two zero bands", editTables([](QJsonObject& t) {
             QJsonArray d = t["disclosure1"].toArray();
             // The table already has one band with amount 0, so zeroing the first band makes two.
             QJsonObject row = d[0].toObject();
             row["amount"] = 0;
             d[0] = row;
             t["disclosure1"] = d;
         }),
         "disclosure1: 2 bands with amount 0, expected exactly one"},
        {"fraction above one", editTables([](QJsonObject& t) {
             QJsonObject f = t["adFractions"].toObject();
             QJsonObject g = f["1"].toObject();
             g["group2"] = 1.5;
             f["1"] = g;
             t["adFractions"] = f;
         }),
         "adFractions: category 1 group 2 is 1.5, expected 0 to 1"},
        {"missing paragraph",
         editLine(
             "paragraphs.tsv", [](const QStringList& f) { return f[0] == "PP"; }, [](QStringList& f) { f[0] = "QQ"; }),
         "paragraphs: no paragraph for PP"},
        {"repeated item",
         editLine(
             "items.tsv", [](const QStringList& f) { return f[0] == "5"; },
             [](QStringList& f) { f[1] = InventoryContent::builtIn().itemText(4); }),
         "items: item 5 repeats the text of item 4"},
        {"character outside the code page",
         editLine(
             "items.tsv", [](const QStringList& f) { return f[0] == "9"; },
             [](QStringList& f) { f[1] += QChar(0x06CC); }),
         "items: item 9 has a character outside Windows-1256"},
        {"unreadable skin",
         editLine(
             "skins.tsv", [](const QStringList& f) { return f[0] == "3"; }, [](QStringList& f) { f[6] = f[2]; }),
         "skins: skin 3 text on window has contrast 1.00"},
        {"syntax",
         editLine(
             "key.tsv", [](const QStringList& f) { return f[0] == "Y"; }, [](QStringList& f) { f[2] = "yes"; }),
         "key.tsv:"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one case's damage from showing up in the next.
        QTemporaryDir dir;
        const QString folder = copyData(dir);
        c.breakIt(folder);
        const CheckReport report = checkFolder(folder);
        EXPECT_FALSE(report.ok()) << c.what;
        const QString all = report.failures.join('\n');
        EXPECT_TRUE(all.contains(c.expected)) << c.what << ":\n" << all.toStdString();
    }
}

} // namespace
