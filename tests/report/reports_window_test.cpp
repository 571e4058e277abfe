#include "report/ui/reports_window.h"
#include "support/pdf_tools.h"
#include "support/profile_fixtures.h"
#include "support/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::report;

namespace {

// The window of a day's reports on a program folder with five examinees of one group, tested on
// two days, one of them never scored.
struct ReportsFixture : velor::testing::WindowFixture {
    QTemporaryDir out;
    std::unique_ptr<ReportsWindow> window;

    ReportsFixture()
    {
        const struct {
            const char* code;
            const char* first;
            const char* date;
            bool scored;
        } examinees[] = {{"21", "سارا", "1403/05/20", true},
                         {"22", "نادر", "1403/05/20", true},
                         {"23", "مينا", "1403/05/20", false},
                         {"24", "كاوه", "1403/05/20", true},
                         {"25", "ژاله", "1403/05/21", true}};
        for (const auto& e : examinees) {
            addExaminee({e.code, QString::fromUtf8(e.first), QStringLiteral("نوري"), QStringLiteral("D")});
            sql(QStringLiteral("UPDATE IDE SET Date = '%1' WHERE Code = '%2'").arg(e.date, e.code));
            if (e.scored)
                velor::testing::scoreWithAnswers(*main, e.code, unsigned(QString(e.code).toInt()));
        }
        window = std::make_unique<ReportsWindow>(services());
        edit("txtOutFolder")->setText(out.path());
        window->show();
    }

    QLineEdit* edit(const char* name) const { return window->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// The day chosen by its Persian date: one file per format for each scored examinee of that day, the
// unscored one listed as skipped, and each PDF naming its own examinee.
TEST(ReportsWindow, WritesTheReportsOfADay)
{
    ReportsFixture f;
    f.edit("txtFromDate")->setText("۱۴۰۳/۰۵/۲۰");
    f.edit("txtUntilDate")->setText("1403/5/20");
    f.window->findChild<QCheckBox*>("chkWord")->setChecked(true);
    f.button("cmdMakeReports")->click();

    EXPECT_EQ(f.files(), QStringList({"21-سارا نوري.docx", "21-سارا نوري.pdf", "22-نادر نوري.docx", "22-نادر نوري.pdf",
                                      "24-كاوه نوري.docx", "24-كاوه نوري.pdf"}));
    auto* skipped = f.window->findChild<QListWidget*>("lstSkipped");
    ASSERT_EQ(skipped->count(), 1);
    EXPECT_TRUE(skipped->item(0)->text().startsWith("23")) << skipped->item(0)->text().toStdString();
    auto* progress = f.window->findChild<QProgressBar*>("prgReports");
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_EQ(progress->maximum(), 4);
    ASSERT_FALSE(f.messages.messages.isEmpty());
    EXPECT_TRUE(f.messages.messages.last().text.contains("6 فايل")) << f.messages.messages.last().text.toStdString();
    for (const QString& name : f.files()) {
        if (!name.endsWith(".pdf"))
            continue;
        const QString text = velor::testing::pdfText(QDir(f.out.path()).filePath(name));
        if (text.isEmpty())
            continue; // pdftotext is missing
        const QString first = name.section(u'-', 1).section(u' ', 0, 0);
        EXPECT_TRUE(text.contains(first + " نوري")) << name.toStdString();
        for (const char* other : {"سارا", "نادر", "كاوه", "ژاله"}) {
            if (first != QString::fromUtf8(other)) {
                EXPECT_FALSE(text.contains(QString::fromUtf8(other) + " نوري")) << name.toStdString();
            }
        }
    }

    // A date the calendar does not have is refused in Persian, and nothing more is written.
    f.edit("txtFromDate")->setText("1403/13/40");
    f.button("cmdMakeReports")->click();
    EXPECT_TRUE(f.messages.messages.last().text.contains("سال/ماه/روز"))
        << f.messages.messages.last().text.toStdString();
    EXPECT_EQ(f.files().size(), 6);
}

// Cancel, pressed while the group's reports are being written, stops the run after the examinee in
// hand: whole files only, and nothing else in the folder.
TEST(ReportsWindow, CancelStopsBetweenExaminees)
{
    ReportsFixture f;
    f.window->findChild<QComboBox*>("cboGroup")->setCurrentText("D");
    QTimer::singleShot(0, f.window.get(), [&f] {
        EXPECT_TRUE(f.window->isRunning());
        EXPECT_TRUE(f.button("cmdCancelReports")->isEnabled());
        EXPECT_FALSE(f.button("cmdMakeReports")->isEnabled());
        f.button("cmdCancelReports")->click();
    });
    f.button("cmdMakeReports")->click();
    EXPECT_FALSE(f.window->isRunning());
    EXPECT_TRUE(f.window->lastOutcome().cancelled);
    const QStringList files = f.files();
    EXPECT_EQ(files, QStringList({"21-سارا نوري.pdf"}));
    for (const QString& name : files)
        EXPECT_FALSE(velor::testing::pdfPage(QDir(f.out.path()).filePath(name)).isNull()) << name.toStdString();
    EXPECT_TRUE(f.messages.messages.last().text.contains("متوقف")) << f.messages.messages.last().text.toStdString();
}

// File names of reports: code and name, nothing a file system or a reader could take amiss.
TEST(ReportFileNames, AreSafeAndShort)
{
    const struct {
        QString code, name, stem;
    } cases[] = {
        {"12", "علي  رضايي", "12-علي رضايي"},
        {"12", "a/b\\c:d", "12-a_b_c_d"},
        {"..", "x", "-x"},                                                        // no leading dot
        {"7", QString::fromUtf8("\u202Eعلي\u200Cرضا\u2066"), "7-_علي\u200Cرضا_"}, // the non-joiner stays
        {"7", "a\nb\u0007", "7-a b_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reportFileStem(c.code, c.name), c.stem) << c.name.toStdString();
    const QString longest = reportFileStem("7", QString(300, QChar(0x0645)));
    EXPECT_TRUE(longest.startsWith("7-"));
    EXPECT_LE(longest.toUtf8().size(), 150);
}

TEST(ReportDates, TakeJalaliDatesAsTheProgramShowsThem)
{
    const struct {
        QString typed;
        std::optional<QString> stored;
    } cases[] = {
        {"۱۴۰۳/۰۵/۲۰", "1403/05/20"}, {"١٤٠٣/٠٥/٢٠", "1403/05/20"}, {" 1403/5/2 ", "1403/05/02"},
        {"1403/13/01", std::nullopt}, {"1403/05/32", std::nullopt}, {"1403-05-20", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storedTestDate(c.typed), c.stored) << c.typed.toStdString();
}

} // namespace
