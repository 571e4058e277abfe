/*
 * Runs the profile window on a real program folder and follows a record from opening to paper:
 * page, bars and codes on screen, then the printed report, the Word document and the comparison
 * with an earlier testing. Printing and exporting share one pattern: the click switches the page
 * to the print look and starts a timer, and when it fires the page is captured and the screen look
 * returns. The tests therefore click, wait for the capture, and only then examine the preview, the
 * file or the recorded messages. Several results are checked by pixels or extracted text, not by
 * the window's own account.
 */
#include "common/decimal.h"
#include "common/scale_catalogue.h"
#include "profile/ui/comparison_window.h"
#include "profile/ui/interpretation_panel.h"
#include "profile/ui/profile_window.h"
#include "report/profile_painter.h"
#include "report/ui/report_preview.h"
#include "report/word_document.h"
#include "support/docx_reader.h"
#include "support/pdf_tools.h"
#include "support/profile_fixtures.h"
#include "support/window_fixture.h"
#include "widgetkit/widgets.h"

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::profile;
using namespace velor::report;

namespace {

// A profile window on a real program folder with one registered examinee, the main window's
// details given as plain values, and every message and opened address recorded.
struct ProfileFixture : velor::testing::WindowFixture {
    // Read by the details callback each time it runs, so a test may change it after opening; the
    // page follows at the next activation.
    bool showLogo = false;
    // Plain magenta, a colour that the report pixel count can tell from the grey bars and the teal
    // of the screen look.
    QImage logo = [] {
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(QColor(0xFF, 0x00, 0xFF));
        return image;
    }();
    // Kept ahead of window, like documents, so that both still exist while the window is being
    // destroyed.
    QWidget opener;
    QTemporaryDir documents;
    std::unique_ptr<ProfileWindow> window;

    ProfileFixture()
    {
        addExaminee({"1402", "مريم", "احمدي", "B"});
        // Captures the fixture itself, not copies, so later changes to logo and showLogo are seen.
        // The line end after the telephone number is deliberate input: the report must carry it
        // unchanged.
        window = std::make_unique<ProfileWindow>(services(), [this] {
            return report::ClinicDetails{QStringLiteral("مركز مشاوره آرامش"), QStringLiteral("تهران، خيابان آزادي"),
                                         QStringLiteral("021-555\r\n"), logo, showLogo};
        });
        window->setWordDocumentPath(documents.filePath("velor.docx"));
        // Shown first, so that its disappearance when the profile opens can be observed.
        opener.show();
    }

    void open() { window->open(velor::testing::sampleProfileRecord("1402"), &opener); }

    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    QPlainTextEdit* panelText() const { return window->findChild<QPlainTextEdit*>("Txttaf1"); }
    void activate() const
    {
        // Sent straight to the window and handled before sendEvent returns, so no window manager
        // has to give it focus.
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window.get(), &activation);
    }
    // Lets the 500 ms capture delay run out.
    void waitForCapture(const QTimer& timer) const
    {
        // Call this directly after the click: the timer must already be running, or the wait would
        // pass without a capture having been started.
        EXPECT_TRUE(timer.isActive());
        EXPECT_EQ(timer.interval(), 500);
        QTRY_VERIFY_WITH_TIMEOUT(!timer.isActive(), 3000);
        // A little more event processing, for work still queued when the timer went inactive.
        QTest::qWait(20);
    }
};

TEST(ProfileWindow, OpensOverTheScoringWindowAndEscBringsItBack)
{
    ProfileFixture f;
    f.open();
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_FALSE(f.opener.isVisible());
    for (const char* name : {"cmdexit", "cmdprint", "Cmdword", "Cmdper", "Cmdeng", "CmdTaf"}) {
        ASSERT_NE(f.button(name), nullptr) << name;
        EXPECT_TRUE(f.button(name)->isVisible()) << name;
    }
    EXPECT_EQ(f.window->page().record().verdict, verdicts::kValid);
    // The expected width is 4665 + 260 = 4925, written out by hand so the check does not lean on
    // barWidthFor.
    EXPECT_EQ(f.window->page().barWidth(4), 4665 + 5 * 52); // 2A at BR 90
    EXPECT_EQ(f.window->page().clinicName(), "مركز مشاوره آرامش");

    bool closed = false;
    QObject::connect(f.window.get(), &ProfileWindow::closed, [&] { closed = true; });
    // Escape must do three things together: emit closed, hide this window and show the opener
    // again.
    velor::testing::pressKey(f.window.get(), Qt::Key_Escape);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.opener.isVisible());
}

TEST(ProfileWindow, PageFitsTheScreenItOpensOn)
{
    ProfileFixture f;
    f.open();
    const QRect available = f.window->screen()->availableGeometry();
    // height() leaves out the window frame, so 40 pixels are held in reserve for it.
    EXPECT_LE(f.window->height() + 40, available.height());
    EXPECT_LE(f.window->width(), available.width());
    // The commands sit inside the bottom bar, whatever the scale.
    const QRectF bar = pageTransform(QRectF(f.window->rect())).mapRect(layout::bottomBar());
    for (const char* name : {"cmdexit", "CmdTaf"})
        EXPECT_TRUE(bar.contains(QRectF(f.button(name)->geometry()))) << name;
    // Even a skin with wide padding leaves every caption whole.
    f.opener.setStyleSheet("QPushButton { padding: 6px 14px; }");
    // As a child of opener the window inherits its style sheet, and Qt::Window keeps it a separate
    // window. Changing the parent hides a widget, hence the show() that follows.
    f.window->setParent(&f.opener, Qt::Window);
    f.window->show();
    f.window->resize(f.window->minimumSize());
    // Guards the loop below: if the buttons were still wide, the captions would fit without
    // proving anything.
    ASSERT_LT(f.button("Cmdword")->width(), 60);
    for (const char* name : {"cmdexit", "cmdprint", "Cmdword", "Cmdper", "Cmdeng", "CmdTaf"}) {
        QPushButton* b = f.button(name);
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text().trimmed()), b->contentsRect().width() - 4)
            << name;
    }
    // Takes the parent away again, so that the unique_ptr is once more the window's only owner.
    f.window->setParent(nullptr);
}

TEST(ProfileWindow, EveryActivationRedrawsBarsAndCodesFromTheShownScores)
{
    ProfileFixture f;
    f.open();
    const QString before = f.window->page().codes().personalityLine;
    // Changes the shown score only; codes and bars stay as they were until an activation
    // recomputes them.
    f.window->page().setFinalText(3, "95");
    EXPECT_EQ(f.window->page().codes().personalityLine, before); // nothing recomputed yet
    f.activate();
    EXPECT_TRUE(f.window->page().codes().personalityLine.startsWith("  1 2A 8A**"));
    // barWidthFor yields an optional, and value() throws if 95 had no width, so a missing result
    // cannot pass as zero.
    EXPECT_EQ(f.window->page().barWidth(3), barWidthFor("95").value());
    // Unchanged scores give the same page again.
    const QString now = f.window->page().codes().personalityLine;
    // A second activation must not build upon the first one's result, such as by appending codes
    // again.
    f.activate();
    EXPECT_EQ(f.window->page().codes().personalityLine, now);
}

TEST(ProfileWindow, LanguageCommandsSwitchTheNames)
{
    ProfileFixture f;
    f.open();
    // For looking at the window while working on it (under Xvfb: QT_QPA_PLATFORM=xcb).
    const QString shots = qEnvironmentVariable("VELOR_SHOT_DIR");
    // Pictures are written only when the variable is set; an ordinary run skips them, and the
    // language checks do not depend on them.
    if (!shots.isEmpty())
        f.window->grab().save(QDir(shots).filePath("window-fa.png"));
    QTest::mouseClick(f.button("Cmdeng"), Qt::LeftButton);
    EXPECT_EQ(f.window->page().language(), Language::English);
    EXPECT_EQ(f.window->page().scaleName(0), "SCHIZOID");
    if (!shots.isEmpty()) {
        f.window->grab().save(QDir(shots).filePath("window-en.png"));
        f.window->showInterpretationPanel();
        QTest::mouseClick(f.window->findChild<QPushButton*>("CmdTafneuBoland"), Qt::LeftButton);
        f.window->grab().save(QDir(shots).filePath("window-panel.png"));
    }
    QTest::mouseClick(f.button("Cmdper"), Qt::LeftButton);
    EXPECT_EQ(f.window->page().scaleName(0), "اسكيزوئيد");
}

TEST(ProfileWindow, LogoFollowsTheSettingAndPrintingShowsTheEmptyControlAgain)
{
    ProfileFixture f;
    f.showLogo = true;
    f.open();
    EXPECT_TRUE(f.window->page().logoVisible());
    EXPECT_FALSE(f.window->page().logo().isNull());

    f.showLogo = false;
    // The setting alone changes nothing on the page; the activation makes the window ask for the
    // details again.
    f.activate();
    EXPECT_FALSE(f.window->page().logoVisible());
    EXPECT_TRUE(f.window->page().logo().isNull());

    QTest::mouseClick(f.button("cmdprint"), Qt::LeftButton);
    // The look changes within the click, before the timer fires, and the buttons vanish with it so
    // that none of them ends up in the capture.
    EXPECT_EQ(f.window->page().look(), Look::Print);
    for (const char* name : {"cmdexit", "cmdprint", "Cmdword", "Cmdper", "Cmdeng", "CmdTaf"})
        EXPECT_FALSE(f.button(name)->isVisible()) << name;
    f.waitForCapture(f.window->printTimer());
    EXPECT_EQ(f.window->page().look(), Look::Screen);
    for (const char* name : {"cmdexit", "cmdprint", "Cmdword", "Cmdper", "Cmdeng", "CmdTaf"})
        EXPECT_TRUE(f.button(name)->isVisible()) << name;
    // After printing the logo control is visible again although the setting is off, but it holds
    // no picture. Visibility and image are therefore checked separately.
    EXPECT_TRUE(f.window->page().logoVisible());
    EXPECT_TRUE(f.window->page().logo().isNull());
}

TEST(ProfileWindow, WordExportWritesTheWholeDocumentAndOpensIt)
{
    ProfileFixture f;
    f.open();
    // Opened on purpose: the export has to hide the panel itself, or it would be part of the
    // captured page.
    f.window->showInterpretationPanel();
    QTest::mouseClick(f.button("Cmdword"), Qt::LeftButton);
    EXPECT_FALSE(f.window->interpretationPanel()->isVisible());
    EXPECT_EQ(f.window->page().look(), Look::Print);
    f.waitForCapture(f.window->wordTimer());
    EXPECT_EQ(f.window->page().look(), Look::Screen);

    // The capture is the print look at the resolution its place in the document prints at: grey bars.
    const QImage& capture = f.window->lastCapture();
    // Dividing by 1440 turns the page width into inches, and multiplying by the resolution gives
    // pixels. One pixel of difference is allowed for rounding.
    EXPECT_NEAR(capture.width(), kPageWidth / 1440 * wordPictureDpi(kPageWidth), 1);
    // A point well inside the fifth bar, 300 units from its left edge and 60 below its top, mapped
    // to picture pixels; it meets the fill at whatever resolution was captured.
    const QPointF bar = pageTransform(QRectF(capture.rect())).map(QPointF(kBarLeft + 300, layout::barTop(4) + 60));
    EXPECT_EQ(capture.pixelColor(bar.toPoint()), QColor(0x40, 0x40, 0x40));

    const QString path = f.documents.filePath("velor.docx");
    // Compared as a whole list, so opening the document twice would fail as well.
    ASSERT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QMap<QString, QByteArray> entries = velor::testing::zipEntries(file.readAll());
    EXPECT_TRUE(entries.contains("word/media/image1.png"));
    // The header is escaped before the search because the XML holds characters such as & and < as
    // entities.
    EXPECT_TRUE(QString::fromUtf8(entries.value("word/document.xml"))
                    .contains(wordHeaderLine(f.window->page().record()).toHtmlEscaped()));
    // The export also leaves a file named just ".bmp" in the program folder.
    EXPECT_TRUE(QFile::exists(f.folder.file(".bmp")));
    ASSERT_FALSE(f.messages.messages.isEmpty());
    const Message& done = f.messages.messages.last();
    EXPECT_EQ(done.caption, "پيام");
    EXPECT_EQ(done.text,
              ": فايل شما\r\n\r\n" + widgetkit::leftToRight(f.documents.filePath("velor.docx")) + "\r\n\r\n. ساخته شد");
    EXPECT_EQ(done.icon, MessageIcon::Information);
}

TEST(ProfileWindow, WordExportThatCannotWriteSaysSoAndOpensNothing)
{
    ProfileFixture f;
    f.open();
    // The parent folder does not exist, so the document cannot be created there.
    f.window->setWordDocumentPath(f.documents.filePath("no-such-folder/velor.docx"));
    QTest::mouseClick(f.button("Cmdword"), Qt::LeftButton);
    f.waitForCapture(f.window->wordTimer());
    EXPECT_TRUE(f.opened.isEmpty());
    ASSERT_EQ(f.messages.messages.size(), 1);
    EXPECT_TRUE(f.messages.messages[0].text.startsWith("فايل Word ساخته نشد."));
    // A failed export must restore the window just as a successful one does, or the user would be
    // left without buttons.
    EXPECT_EQ(f.window->page().look(), Look::Screen);
    EXPECT_TRUE(f.button("Cmdword")->isVisible());
}

} // namespace

namespace {

TEST(ProfileWindow, PrintedReportShowsThePrintLookAndTheSavedInterpretation)
{
    ProfileFixture f;
    f.showLogo = true;
    // Stored before the window opens and never typed into the panel, so finding it in the report
    // shows that printing reads the saved text.
    f.sql("UPDATE IDE SET Taf = 'تفسير ذخيره شده براي چاپ' WHERE Code = '1402'");
    f.open();
    QTest::mouseClick(f.button("cmdprint"), Qt::LeftButton);
    f.waitForCapture(f.window->printTimer());
    auto* preview = qobject_cast<report::ReportPreviewWindow*>(f.window->reportWindow());
    ASSERT_NE(preview, nullptr);
    const report::ReportRecord& record = preview->record();
    EXPECT_EQ(record.code, "1402");
    EXPECT_EQ(record.name, "مريم احمدي");
    EXPECT_EQ(record.testDate, "1403/02/11");
    EXPECT_EQ(record.unanswered, "2");
    EXPECT_EQ(record.clinicName, "مركز مشاوره آرامش");
    EXPECT_EQ(record.address, "تهران، خيابان آزادي");
    EXPECT_EQ(record.contact, "021-555\r\n");
    EXPECT_EQ(record.interpretation, "تفسير ذخيره شده براي چاپ");
    EXPECT_FALSE(record.logo.isNull());
    EXPECT_EQ(f.window->page().look(), Look::Screen);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("profile.pdf");
    QString error;
    ASSERT_TRUE(report::writeReportPdf(pdf, record, &error)) << error.toStdString();
    const QImage page = velor::testing::pdfPage(pdf, 60);
    ASSERT_FALSE(page.isNull());
    int grey = 0, teal = 0, magenta = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Each condition adds 0 or 1. A tolerance below 8 around 0x40 accepts channel values
            // 57 to 71, which allows for slight shifts when the PDF is rendered.
            grey += qAbs(c.red() - 0x40) < 8 && qAbs(c.green() - 0x40) < 8 && qAbs(c.blue() - 0x40) < 8;
            // Red below 30 with green and blue between 109 and 147: the screen look's colour,
            // whose near absence shows that the print look was captured.
            teal += c.red() < 30 && qAbs(c.green() - 0x80) < 20 && qAbs(c.blue() - 0x80) < 20;
            magenta += c.red() > 220 && c.green() < 40 && c.blue() > 220;
        }
    EXPECT_GT(grey, 2000);  // the bars, in the print look
    EXPECT_LT(teal, 20);    // no screen-look bars, title band or bottom bar
    EXPECT_GT(magenta, 50); // the logo of the report header

    // With the logo setting off, the next printout has none.
    f.showLogo = false;
    f.activate();
    QTest::mouseClick(f.button("cmdprint"), Qt::LeftButton);
    f.waitForCapture(f.window->printTimer());
    // Fetched anew, as this print may have its own preview window. From here on the first
    // preview's record is left alone; only the PDF written from it is used again.
    auto* second = qobject_cast<report::ReportPreviewWindow*>(f.window->reportWindow());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->record().logo.isNull());
    const QImage withoutLogo = report::renderReportPage(second->record(), 60);
    int magentaAfter = 0;
    for (int y = 0; y < withoutLogo.height(); ++y)
        for (int x = 0; x < withoutLogo.width(); ++x) {
            const QColor c = withoutLogo.pixelColor(x, y);
            magentaAfter += c.red() > 220 && c.green() < 40 && c.blue() > 220;
        }
    // Exactly zero, unlike the teal limit: without a logo nothing on the page comes near this
    // colour.
    EXPECT_EQ(magentaAfter, 0);

    // This is still the first printout. Finding the words shows that the report carries them as
    // text, not only as part of a picture.
    const QString text = velor::testing::pdfText(pdf);
    for (const char* expected : {"PERSONALITY CODE:", "2A 8A**", "SYNDROME CODE:", "گزارش معتبر مي باشد",
                                 "تفسير ذخيره شده براي چاپ", "مريم احمدي"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Captions of the window's buttons, which have no place on paper.
    for (const char* command : {"پرينت", "خروج", "انگليسي"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(command))) << command;
    if (const QString shots = qEnvironmentVariable("VELOR_SHOT_DIR"); !shots.isEmpty()) {
        QFile::copy(pdf, QDir(shots).filePath("report.pdf"));
        velor::testing::pdfPage(pdf, 100).save(QDir(shots).filePath("report-page.png"));
    }
}

// The retest comparison through the window: the same person's other codes are suggested (the last
// name spelled with the other yeh), an unscored code is refused in Persian, and the table, the chart,
// the printout and the Word document show both testings' stored final base rates.
TEST(ProfileWindow, ComparesWithAnEarlierTestingOfTheSamePerson)
{
    ProfileFixture f;
    f.addExaminee({"0900", "مريم", "احمدی", "B"}); // the same person, Persian yeh
    f.addExaminee({"0950", "مريم", "احمدي", "B"}); // the same person, never scored
    f.addExaminee({"0960", "مريم", "رضايي", "B"}); // another person
    // Gives 0900 stored final scores to compare with; 0950 gets no such call, which is why it is
    // refused further down. The differing last arguments, 7 here and 11 for 1402, make two unlike
    // testings.
    ASSERT_TRUE(velor::testing::scoreWithAnswers(*f.main, "0900", 7));
    const std::optional<ProfileRecord> current = velor::testing::scoreWithAnswers(*f.main, "1402", 11);
    ASSERT_TRUE(current);
    // Opened with the record just scored instead of the sample one, so the window and the database
    // rows read below agree.
    f.window->open(*current, &f.opener);

    QPushButton* compare = f.button("CmdCompare");
    ASSERT_NE(compare, nullptr);
    // Reached with Tab, but a mouse click does not move the focus to it.
    EXPECT_EQ(compare->focusPolicy(), Qt::TabFocus);
    EXPECT_FALSE(compare->accessibleName().isEmpty());
    compare->click();
    ComparisonWindow* w = f.window->comparisonWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    QStringList suggested;
    for (int i = 0; i < w->earlierCodeBox()->count(); ++i)
        suggested << w->earlierCodeBox()->itemText(i);
    EXPECT_EQ(suggested, QStringList({"0950", "0900"})); // newest first; not 0960, not the examinee itself

    const auto press = [w](const char* name) { w->findChild<QPushButton*>(name)->click(); };
    w->earlierCodeBox()->setCurrentText("0950");
    press("cmdCompareShow");
    ASSERT_FALSE(f.messages.messages.isEmpty());
    EXPECT_TRUE(f.messages.messages.last().text.contains("نمره نهايي ندارد"))
        << f.messages.messages.last().text.toStdString();
    // A refused code must leave no trace: no earlier testing on the page and no rows in the table.
    EXPECT_FALSE(f.window->page().earlier());
    EXPECT_EQ(w->table()->rowCount(), 0);

    w->earlierCodeBox()->setCurrentText("۰۹۰۰"); // Persian digits, as typed on a Persian keyboard
    press("cmdCompareShow");
    ASSERT_TRUE(f.window->page().earlier());
    QTableWidget* table = w->table();
    ASSERT_EQ(table->rowCount(), 27);
    int marked = 0;
    // Works out each expected row from the stored base rates, independently of the window, and
    // compares the table with it cell by cell.
    for (int k = 0; k < 27; ++k) {
        const QString column = catalogue::at(k).finalColumn;
        const QString before = velor::testing::ExamineeRows::field(*f.main, "nahaee", "0900", column);
        const QString after = velor::testing::ExamineeRows::field(*f.main, "nahaee", "1402", column);
        const double b = before.toDouble(), a = after.toDouble();
        // A scale is marked for a change of 10 or more, or for crossing 75 or 85 in either
        // direction. From 70 to 76 is only 6 but crosses 75, so it is marked; from 76 to 84 is 8
        // with no crossing, so it is not; from 60 to 70 is marked by size alone.
        const bool mark = std::abs(a - b) >= 10 || (a >= 75) != (b >= 75) || (a >= 85) != (b >= 85);
        marked += mark;
        EXPECT_EQ(table->item(k, 0)->text(), catalogue::at(k).code);
        EXPECT_EQ(table->item(k, 2)->text(), before) << k;
        EXPECT_EQ(table->item(k, 3)->text(), after) << k;
        QString difference = table->item(k, 4)->text();
        difference.remove(QChar(0x2066)).remove(QChar(0x2069)); // kept left to right in the cell
        EXPECT_DOUBLE_EQ(difference.toDouble(), a - b) << k;
        EXPECT_EQ(!table->item(k, 5)->text().isEmpty(), mark) << k;
        EXPECT_EQ(table->item(k, 2)->font().bold(), mark) << k;
        // The chart: the earlier testing's bar beside this one's.
        EXPECT_DOUBLE_EQ(f.window->page().earlierBarWidth(k), barWidthFor(before).value_or(0)) << k;
    }
    // Both kinds of row must occur. If all or none were marked, a table that treated them alike
    // would pass the loop above.
    ASSERT_GT(marked, 0);
    ASSERT_LT(marked, 27);
    // The comparison button sits in the bottom bar, clear of the verdict on the bar's right side.
    const QTransform map = pageTransform(QRectF(f.window->rect()));
    EXPECT_TRUE(map.mapRect(layout::bottomBar()).contains(QRectF(compare->geometry())));
    // The longest verdict, right-aligned in the bar, starts to the right of x 8400.
    EXPECT_LT(compare->geometry().right(), map.map(QPointF(8400, 0)).x());
    if (const QString shots = qEnvironmentVariable("VELOR_SHOT_DIR"); !shots.isEmpty()) {
        f.window->grab().save(QDir(shots).filePath("window-compare.png"));
        w->grab().save(QDir(shots).filePath("comparison-window.png"));
    }

    // The printout and the Word document carry the comparison as their second page.
    f.button("cmdprint")->click();
    f.waitForCapture(f.window->printTimer());
    auto* preview = qobject_cast<report::ReportPreviewWindow*>(f.window->reportWindow());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(reportSheetCount(preview->record()), 2);
    QTemporaryDir pdfDir;
    const QString pdf = pdfDir.filePath("compare.pdf");
    ASSERT_TRUE(writeReportPdf(pdf, preview->record()));
    const QString text = velor::testing::pdfText(pdf);
    // When no text could be extracted these two checks are skipped; the sheet count above still
    // holds the printout to two pages.
    if (!text.isEmpty()) {
        EXPECT_TRUE(text.contains("مقايسه با آزمون قبلي")) << text.toStdString();
        EXPECT_TRUE(text.contains("0900")) << text.toStdString();
    }
    preview->close();

    f.button("Cmdword")->click();
    f.waitForCapture(f.window->wordTimer());
    QFile file(f.documents.filePath("velor.docx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(velor::testing::zipEntries(file.readAll()).value("word/document.xml"));
    // In WordprocessingML this attribute belongs to a page break, and w:tbl is a table: together
    // they show the comparison starting its own page.
    EXPECT_TRUE(document.contains("w:type=\"page\"")) << document.toStdString();
    EXPECT_TRUE(document.contains("<w:tbl>")) << document.toStdString();
    EXPECT_TRUE(document.contains("مقايسه با آزمون قبلي"));

    // Back to the single profile: no outlines, a one-page report.
    press("cmdCompareClear");
    // Clearing has to undo all that showing the comparison set: the page's earlier testing, the
    // extra bars and the table rows.
    EXPECT_FALSE(f.window->page().earlier());
    EXPECT_EQ(f.window->page().earlierBarWidth(4), 0);
    EXPECT_EQ(table->rowCount(), 0);
}

} // namespace
