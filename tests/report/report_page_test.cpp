// The one report page: painted onto a PDF writer, read back as text and as a picture.

#include "report/profile_report.h"
#include "report/report_page.h"
#include "report/ui/report_preview.h"
#include "report/ui/window_capture.h"
#include "support/pdf_tools.h"
#include "support/shell_fixture.h"
#include "widgetkit/fonts.h"
#include "widgetkit/translations.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace velor::testing {
namespace {

using report::ReportRecord;

// Fills the text fields but leaves the interpretation, the logo and the picture empty; tests that
// need those add them. The contact has two lines ended by CR LF, as typed text may have.
ReportRecord filledRecord()
{
    ReportRecord r;
    r.clinicName = QStringLiteral("مرکز مشاوره آرامش");
    r.testDate = QStringLiteral("1403/02/11");
    r.code = QStringLiteral("4071");
    r.group = QStringLiteral("B");
    r.name = QStringLiteral("مريم احمدي");
    r.gender = QStringLiteral("زن");
    r.age = QStringLiteral("34");
    r.marital = QStringLiteral("متأهل");
    r.education = QStringLiteral("فوق ليسانس و بالاتر");
    r.inpatient = QStringLiteral("بستري بين يک تا چهار هفته");
    r.unanswered = QStringLiteral("3");
    r.address = QStringLiteral("تهران، خيابان وليعصر، کوچه نسترن، پلاک ۱۲");
    r.contact = QStringLiteral("تلفن 021-88776655\r\ninfo@example.org\r\n");
    return r;
}

QImage logoPicture()
{
    // A dark, opaque picture: it counts as ink all over, and without an alpha channel the PDF
    // needs no second image for a mask, which matters where images are counted.
    QImage logo(300, 280, QImage::Format_RGB32);
    logo.fill(QColor(20, 60, 140));
    return logo;
}

// A pixel rectangle of a page picture, from a control's place in twips.
QRect pixelsOf(const QString& control, const QImage& page)
{
    // The scale comes from the picture's own width, so the same control is found at 50, 72 or 100
    // dpi. One factor serves both directions.
    const QRectF twips = report::reportControlRect(control);
    const double scale = page.width() / report::kPageWidthTwips;
    return QRectF(twips.topLeft() * scale, twips.size() * scale).toRect();
}

// A small window with Persian text, as the score sheet's capture sees one.
struct SampleWindow {
    // A plain member; the frame, labels and button are its children and are deleted with it.
    QWidget window;
    SampleWindow()
    {
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        auto* frame = new QGroupBox(QStringLiteral("  مقياس روايي  "), &window);
        auto* inner = new QVBoxLayout(frame);
        inner->addWidget(new QLabel(QStringLiteral("(بالا) نمره خام 81.75"), frame));
        layout->addWidget(frame);
        layout->addWidget(new QPushButton(QStringLiteral("BR اوليه"), &window));
        // The capture test looks for this background again by its red 0xdf and blue 0xf0.
        window.setStyleSheet(QStringLiteral("QWidget { background: #dfe8f0; color: black; }"));
        // The capture test repeats 420 and 260 in its sums, so a new size has to be changed there
        // as well.
        window.resize(420, 260);
    }
};

// Each test gets its own folder for the files it writes, and the font is set up once for the whole
// suite.
class ReportPage : public ::testing::Test {
protected:
    // Runs before the first test, so the font is in place before any text is measured or drawn.
    static void SetUpTestSuite() { widgetkit::installApplicationFont(); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
    // write the path is still returned. A test that writes two pages passes two names, or the
    // second would replace the first.
    QString writePdf(const ReportRecord& record, const QString& name = QStringLiteral("page.pdf"))
    {
        const QString path = m_dir.filePath(name);
        QString error;
        EXPECT_TRUE(report::writeReportPdf(path, record, &error)) << error.toStdString();
        return path;
    }

    // Deletes the folder and its files when the test ends.
    QTemporaryDir m_dir;
};

TEST_F(ReportPage, PdfCarriesTheParticularsAsPersianTextInReadingOrder)
{
    const QString pdf = writePdf(filledRecord());
    const QString text = pdfText(pdf);
    for (const QString& expected : {QStringLiteral("مريم احمدي"), QStringLiteral("4071"), QStringLiteral("1403/02/11"),
                                    QStringLiteral("مرکز مشاوره آرامش"), QStringLiteral("نام و نام خانوادگي"),
                                    QStringLiteral("بستري بين يک تا چهار هفته"), QStringLiteral("فوق ليسانس و بالاتر"),
                                    QStringLiteral("info@example.org"), QStringLiteral("VELOR")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n--- pdftotext:\n" << text.toStdString();

    // Read back as a picture too: the text layer alone does not show that anything is visible.
    const QImage page = pdfPage(pdf);
    ASSERT_FALSE(page.isNull());
    // A4 portrait at 50 dpi.
    EXPECT_NEAR(page.width(), 413, 2);
    // 297 mm are 11.69 inches, which makes 585 pixels at 50 dpi; two pixels are allowed for
    // rounding.
    EXPECT_NEAR(page.height(), 585, 2);
    EXPECT_GT(inkIn(page, pixelsOf(QStringLiteral("Label4"), page)), 0.02) << "clinic name";
    EXPECT_GT(inkIn(page, pixelsOf(QStringLiteral("Label172"), page)), 0.02) << "examinee name";
}

// Copied or searched, the written PDF gives the letters a user types: no joined shapes (a
// ligature's letters in typing order), and spaces between words where TAB stood. The score sheet's
// page and the profile report, whose chart is painted in another face, alike.
TEST_F(ReportPage, PdfTextLayerHoldsTypedLettersAndSpaces)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    // Has no scores set. The scale names looked for below are painted on the chart all the same.
    report::ProfilePage profile;
    profile.setLook(report::Look::Print);
    const struct {
        const char* what;
        ReportRecord record;
        // Several of these contain lam followed by alef, which fonts draw as one joined shape. The
        // two letters must come back separately and in typing order.
        std::vector<const char*> words;
    } cases[] = {
        {"score sheet", filledRecord(), {"تعداد سوالات بدون پاسخ", "فوق ليسانس و بالاتر", "مريم احمدي", "تحصيلات"}},
        {"profile report",
         report::fillProfileReport(profile, report::ClinicDetails(), QString()),
         {"اسكيزوئيد", "خود شيفته", "ضداجتماعي", "وابستگي به الکل"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is named after the case, so the two reports do not overwrite each other.
        const QString text = pdfTextAsCopied(writePdf(c.record, QLatin1String(c.what) + QStringLiteral(".pdf")));
        for (const char* word : c.words)
            EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n--- pdftotext:\n" << text.toStdString();
        // The two ranges are the Unicode blocks of Arabic presentation forms, the ready-shaped
        // letters. Typed Persian letters lie outside them, so a single hit means that shapes were
        // written instead of letters.
        const auto joinedShape = [](QChar ch) {
            return (ch.unicode() >= 0xFB50 && ch.unicode() <= 0xFDFF) ||
                   (ch.unicode() >= 0xFE70 && ch.unicode() <= 0xFEFF);
        };
        EXPECT_EQ(std::count_if(text.begin(), text.end(), joinedShape), 0) << text.toStdString();
        EXPECT_FALSE(text.contains(u'\t'));
    }
}

// A line break inside one drawn text does not end an override: typed text is isolated line by
// line, so an override in one line cannot turn the next around.
TEST_F(ReportPage, DirectionOverrideTypedInOneLineStaysInThatLine)
{
    // U+202E forces the text after it to run right to left. The words looked for are Latin because
    // a wrongly turned line is then easy to tell: "plain second line" would come back as "enil
    // dnoces nialp".
    ReportRecord record = filledRecord();
    record.contact = QStringLiteral("tel \u202E021 abc\r\ninfo@example.org\r\n");
    record.interpretation = QStringLiteral("first line \u202Eturned\r\nplain second line");
    // The name is followed by other texts on the page, and VELOR must still read forwards.
    record.name = QStringLiteral("\u202Emaryam");
    const QString text = pdfText(writePdf(record));
    for (const char* expected : {"info@example.org", "plain second line", "VELOR"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n--- pdftotext:\n" << text.toStdString();
}

TEST_F(ReportPage, LogoAppearsOnlyWhenGiven)
{
    // Pairs the input with the expected look of the logo's place.
    struct Case {
        bool withLogo;
        bool inked;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        ReportRecord record = filledRecord();
        if (c.withLogo)
            record.logo = logoPicture();
        const QString pdf = writePdf(record, c.withLogo ? QStringLiteral("logo.pdf") : QStringLiteral("none.pdf"));
        const QImage page = pdfPage(pdf);
        ASSERT_FALSE(page.isNull());
        const double ink = inkIn(page, pixelsOf(QStringLiteral("Image4"), page));
        if (c.inked)
            EXPECT_GT(ink, 0.5);
        else
            EXPECT_EQ(ink, 0.0);
        // This record has no captured window, so the logo is the one bitmap the file may hold, and
        // without it there is none.
        EXPECT_EQ(pdfImages(pdf).size(), c.withLogo ? 1 : 0) << pdfImages(pdf).join(u'\n').toStdString();
    }
}

TEST_F(ReportPage, CapturedWindowIsDrawnAsVectorsNotAsABitmap)
{
    SampleWindow sample;
    // Shown first, so that the layout has placed the children before the window is captured.
    sample.window.show();
    ReportRecord record = filledRecord();
    record.picture = report::CaptureWholeWindow(&sample.window);
    ASSERT_FALSE(record.picture.isEmpty());
    // The picture reports its size in the window's own pixels, which gives the proportions used
    // below.
    EXPECT_EQ(record.picture.size(), sample.window.size());

    const QString pdf = writePdf(record);
    // The window is not a bitmap on the page: its background, frames and text are paths; only
    // pieces the style keeps as pictures (a button's shading) come as small images.
    for (const QString& image : pdfImages(pdf)) {
        // Each row describes one image, with its width in the fourth column and its height in the
        // fifth. simplified shrinks the padding to single blanks so that split yields exactly the
        // columns.
        const QStringList columns = image.simplified().split(u' ');
        ASSERT_GT(columns.size(), 4) << image.toStdString();
        // The limit is a fifth of the window, 420 * 260 / 5 = 21840 pixels: room for a button's
        // shading but not for the window as a whole.
        EXPECT_LT(columns[3].toInt() * columns[4].toInt(), 420 * 260 / 5) << image.toStdString();
    }
    const QImage page = pdfPage(pdf, 100);
    ASSERT_FALSE(page.isNull());
    // The picture fills the width of its area, keeping the window's proportions.
    const QRect area = pixelsOf(QStringLiteral("Image2"), page);
    // The height follows from the width. An area 700 pixels wide would hold a picture 433 high,
    // since 700 * 260 / 420 is 433.3, centred between the area's top and bottom.
    const int height = qRound(area.width() * 260.0 / 420.0);
    const QRect picture(area.left(), area.center().y() - height / 2, area.width(), height);
    // Five pixels in from the corner is past the edge but still in the margin around the frame.
    const QRgb background = page.pixel(picture.left() + 5, picture.top() + 5);
    EXPECT_NEAR(qRed(background), 0xdf, 8);
    EXPECT_NEAR(qBlue(background), 0xf0, 8);
    EXPECT_GT(inkIn(page, picture), 0.01) << "text of the window";
    // The strip above the picture must be blank, which shows that the picture is centred and not
    // stretched to the area's height. Three pixels are left out for a soft edge.
    EXPECT_EQ(inkIn(page, QRect(area.left(), area.top(), area.width(), picture.top() - area.top() - 3)), 0.0);

    // Played back at four times the screen size, letters keep crisp edges: far fewer half-tone
    // pixels than the screen picture blown up to the same size.
    const QSize size = sample.window.size() * 4;
    // Plays the recording straight into an image four times as large, so the letters are drawn
    // anew at that size.
    const QImage sharp = [&] {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        record.picture.play(painter, QRectF(QPointF(0, 0), QSizeF(size)));
        return image;
    }();
    // The comparison picture: screen pixels enlarged smoothly, which turns each letter edge into a
    // wide grey ramp.
    const QImage blownUp = sample.window.grab()
                               .toImage()
                               .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
    const auto halfTones = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The background has a grey value of about 230 and the text is black, so values
                // between 40 and 160 come mainly from blurred letter edges.
                const int g = qGray(image.pixel(x, y));
                // The condition adds 1 or 0.
                count += g > 40 && g < 160;
            }
        return count;
    };
    EXPECT_LT(halfTones(sharp) * 2, halfTones(blownUp));
}

TEST_F(ReportPage, PrintingTwiceGivesTheSamePage)
{
    SampleWindow sample;
    sample.window.show();
    // One record serves both prints, so the test also shows that playing the picture does not use
    // it up.
    ReportRecord record = filledRecord();
    record.logo = logoPicture();
    record.picture = report::CaptureWholeWindow(&sample.window);
    const QImage first = pdfPage(writePdf(record, QStringLiteral("first.pdf")), 72);
    const QImage second = pdfPage(writePdf(record, QStringLiteral("second.pdf")), 72);
    // Two null images would compare equal, so an unreadable file has to be ruled out first.
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first == second);
}

TEST_F(ReportPage, LongTextsShrinkInsteadOfRunningIntoTheirNeighbours)
{
    ReportRecord record = filledRecord();
    record.name = QStringLiteral("عبدالرحمن غلامحسين زاده اصفهاني نژاد کرمانشاهي تبريزي");
    // 120 repeats give far more text than the area holds at its normal size.
    record.interpretation = QString(QStringLiteral("نمره مقياس در دامنه بالا قرار دارد. ")).repeated(120);
    const QString pdf = writePdf(record);
    const QImage page = pdfPage(pdf, 100);
    ASSERT_FALSE(page.isNull());
    // The gender caption to the left of the name and the space under the interpretation stay clear.
    const QRect name = pixelsOf(QStringLiteral("Label172"), page);
    EXPECT_GT(inkIn(page, name), 0.02);
    const QRect taf = pixelsOf(QStringLiteral("CmdTaf"), page);
    EXPECT_GT(inkIn(page, taf), 0.02);
    // bottom() is the last row inside the field, so the strip starts one pixel below it. Any ink
    // there would be text that ran out of the area.
    EXPECT_EQ(inkIn(page, QRect(taf.left(), taf.bottom() + 1, taf.width(), 3)), 0.0);
    // A word from late in the name is still in the file, so the text was made smaller and not cut
    // off.
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("اصفهاني")));
}

// The preview window: print through the print dialog seam, save through the file dialog seam.
struct PreviewFixture : ShellFixture {
    // Stays empty until the print dialog has been opened, so a test can tell whether printing got
    // that far.
    QString printedTo;
    widgetkit::Services previewServices(const QString& printTarget)
    {
        widgetkit::Services s = services();
        // Takes the place of showing a dialog, so no test waits for a user. The function keeps a
        // pointer to this fixture, which must therefore outlive the window that uses the services.
        s.runModal = [this, printTarget](QDialog& dialog) {
            modalWindows.append(dialog.metaObject()->className());
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            // Any dialog other than the print dialog is answered as if it had been cancelled.
            if (!print)
                return int(QDialog::Rejected);
            // Directs the dialog's own printer to a PDF file, so the normal printing path runs and
            // its page can be read back.
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(printTarget);
            printedTo = printTarget;
            return int(QDialog::Accepted);
        };
        return s;
    }
};

TEST_F(ReportPage, PreviewPrintsAndSavesTheSamePageItShows)
{
    PreviewFixture f;
    const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
    const QString saved = m_dir.filePath(QStringLiteral("saved"));
    // Queued without an ending, because the window is expected to add ".pdf" itself.
    f.dialogs.fileNames.enqueue(saved);

    ReportRecord record = filledRecord();
    record.logo = logoPicture();
    report::ReportPreviewWindow preview(f.previewServices(printed), record);
    preview.show();
    for (const char* name : {"cmdPrint", "cmdPdf", "cmdZoomIn", "cmdZoomOut", "cmdFitPage", "cmdFitWidth"})
        ASSERT_TRUE(preview.findChild<QPushButton*>(QLatin1String(name))) << name;

    preview.findChild<QPushButton*>(QStringLiteral("cmdPrint"))->click();
    ASSERT_EQ(f.printedTo, printed);
    preview.findChild<QPushButton*>(QStringLiteral("cmdPdf"))->click();
    ASSERT_TRUE(QFile::exists(saved + QStringLiteral(".pdf"))) << "the .pdf ending is added";
    EXPECT_TRUE(f.texts().contains(QStringLiteral("گزارش ذخيره شد")));

    const QImage fromPrinter = pdfPage(printed, 72);
    const QImage fromFile = pdfPage(saved + QStringLiteral(".pdf"), 72);
    ASSERT_FALSE(fromPrinter.isNull());
    // Says that the page has some ink: with a blank page the left side would be exactly 1.
    EXPECT_LT(1.0 - inkIn(fromPrinter, fromPrinter.rect()), 1.0);
    EXPECT_EQ(fromPrinter.size(), fromFile.size());
    // The printer's page matches the saved one (within antialiasing).
    int different = 0;
    for (int y = 0; y < fromFile.height(); ++y)
        for (int x = 0; x < fromFile.width(); ++x)
            if (std::abs(qGray(fromFile.pixel(x, y)) - qGray(fromPrinter.pixel(x, y))) > 60)
                ++different;
    // One pixel in 500 may differ clearly. An A4 page at 72 dpi has about 595 * 842 pixels, so
    // that is roughly 1000.
    EXPECT_LT(different, fromFile.width() * fromFile.height() / 500);
    EXPECT_TRUE(pdfText(printed).contains(QStringLiteral("مريم احمدي")));

    // Zoom steps and the page fit.
    preview.fitPage();
    const double fit = preview.zoom();
    preview.zoomIn();
    EXPECT_GT(preview.zoom(), fit);
    // Fitting again after a zoom step must give the first value back, so the fit does not depend
    // on the current zoom.
    preview.fitPage();
    EXPECT_DOUBLE_EQ(preview.zoom(), fit);

    // Saving over an existing file asks first; "no" keeps the old file.
    f.dialogs.fileNames.enqueue(saved + QStringLiteral(".pdf"));
    f.messages.queueAnswer(MessageAnswer::No);
    const qint64 before = QFileInfo(saved + QStringLiteral(".pdf")).size();
    // Cutting the file to 10 bytes marks it: if the save went ahead in spite of the "no", the size
    // would change.
    QFile::resize(saved + QStringLiteral(".pdf"), 10);
    preview.saveAsPdf();
    EXPECT_EQ(QFileInfo(saved + QStringLiteral(".pdf")).size(), 10);
    // Confirms that the saved file was longer than the mark, so a rewritten file could not be
    // taken for the cut one.
    EXPECT_GT(before, 10);
}

// The print and file dialogs the preview opens are Qt's own; with its catalogue they speak Persian.
TEST_F(ReportPage, QtDialogsSpeakPersian)
{
    // Installed before the button box is made, because the standard buttons get their texts then.
    ASSERT_TRUE(widgetkit::installQtTranslations());
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    for (QDialogButtonBox::StandardButton b : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        const QString text = buttons.button(b)->text();
        // Tests the script of the letters and not the exact words, so a reworded Qt translation
        // still passes.
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; }))
            << text.toStdString();
    }
}

TEST_F(ReportPage, FailedSaveIsReportedInPersian)
{
    PreviewFixture f;
    // The folder does not exist, so the file cannot be created and the save must fail.
    f.dialogs.fileNames.enqueue(m_dir.filePath(QStringLiteral("no-such-folder/page.pdf")));
    // The print target is empty because this test prints nothing.
    report::ReportPreviewWindow preview(f.previewServices(QString()), filledRecord());
    preview.saveAsPdf();
    ASSERT_FALSE(f.messages.messages.isEmpty());
    // Compares the beginning alone, which leaves the text after it free to give details.
    EXPECT_TRUE(f.messages.messages.last().text.startsWith(QStringLiteral("گزارش ذخيره نشد.")));
}

} // namespace
} // namespace velor::testing
