// Writes the seed workbooks of fuzz_xls into a folder: answer workbooks in the installed layout
// with every kind of cell record the reader knows, one in the mini stream and one beyond it, so
// mutations start from files that reach the cells.
#include "capture/answer_workbook.h"
#include "support/xls_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace velor::testing::xls;

namespace {

bool save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_xls_seeds DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const velor::capture::WorkbookLayout layout = velor::capture::WorkbookLayout::installed();

    // Answers down column C from row 2, the marker in Z3, as the blank workbook has them.
    QByteArray small = labelSst(2, 25, 0);
    QByteArray large = labelSst(2, 25, 2) + mulRk(1, 0, {rkInteger(1), rkInteger(250, true), rkDouble(2.5)});
    for (int item = 1; item <= 175; ++item) {
        small += rk(item, 2, rkInteger(item % 2 + 1));
        switch (item % 5) {
        case 0:
            large += number(item, 2, 1);
            break;
        case 1:
            large += labelSst(item, 2, quint32(item % 2));
            break;
        case 2:
            large += label(item, 2, QStringLiteral("2"));
            break;
        case 3:
            large += formulaText(item, 2, QStringLiteral("1"));
            break;
        default:
            large += formulaNumber(item, 2, 2) + boolErr(item, 0, 1, false);
            break;
        }
        large += number(item, 0, item);
    }
    QStringList strings{QStringLiteral("1"), QStringLiteral("بلي، پاسخ"), layout.marker};
    for (int i = 0; i < 30; ++i)
        strings << QStringLiteral("padding string %1 ").arg(i).repeated(4);
    const bool ok =
        save(out.filePath("mini.xls"),
             compoundFile(workbookStream({{layout.sheet, small}}, sharedStrings({layout.marker}))).bytes) &&
        save(out.filePath("regular.xls"),
             compoundFile(workbookStream({{QStringLiteral("Other"), number(1, 2, 1)}, {layout.sheet, large}},
                                         sharedStrings(strings, 300)))
                 .bytes);
    return ok ? 0 : 1;
}
