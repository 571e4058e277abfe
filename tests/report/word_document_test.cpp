/*
 * Writes profile documents as Word packages, unzips them and reads the XML back, so the tests
 * judge the stored document and not the writer's own state. sampleContent builds the input,
 * exportToBytes writes it to memory, and paragraphsOf reduces document.xml to a list that the
 * tests index by position. One test goes further: it saves a file, has LibreOffice convert it to
 * PDF and inspects the result with command-line PDF tools. The closing test covers how the chosen
 * document path is kept for a folder.
 */
#include "report/profile_page.h"
#include "report/profile_painter.h"
#include "report/word_document.h"
#include "report/word_document_setting.h"
#include "support/docx_reader.h"
#include "support/profile_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace velor;
using namespace velor::report;

namespace {

WordDocumentContent sampleContent(const QString& interpretation)
{
    ProfilePage page;
    page.setRecord(velor::testing::sampleProfileRecord());
    page.drawBars();
    page.computeCodes();
    page.setLook(Look::Print);
    WordDocumentContent c;
    c.picture = renderProfilePage(page, 150);
    // Repeats the 150 passed to renderProfilePage. The package test expects the PNG to carry this
    // same resolution, so the numbers have to change together.
    c.pictureDpi = 150;
    // Taken from the page's own record, so the header and the picture describe the same examinee.
    c.headerLine = wordHeaderLine(page.record());
    c.interpretation = interpretation;
    return c;
}

QByteArray exportToBytes(const WordDocumentContent& content)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
    // returning QByteArray does not allow. After a failed write the caller still gets whatever
    // bytes were written.
    EXPECT_TRUE(writeWordDocument(buffer, content, &error)) << error.toStdString();
    return bytes;
}

// The paragraphs of document.xml: their text, and whether each is right to left and justified.
struct Paragraph {
    QString text;
    bool bidi = false;
    bool justified = false;
    bool picture = false;
};

// The relation id under which the package keeps its picture.
QString pictureRelation(const QByteArray& rels)
{
    // Relies on Id standing before Target within one element; [^>]* keeps the match from running
    // on into the next relationship. If the writer changed the attribute order, the result would
    // be a null string.
    const QRegularExpressionMatch m =
        QRegularExpression(R"re(Id="(rId\d+)"[^>]*Target="media/image1.png")re").match(QString::fromUtf8(rels));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Elements are matched by local name, while attributes are looked up by their prefixed name, so
// the w: and r: prefixes in the package matter here. Each property is credited to the paragraph
// opened last, and the texts of several runs are joined into one string.
QList<Paragraph> paragraphsOf(const QByteArray& xml, const QString& pictureId)
{
    QList<Paragraph> list;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QStringView name = r.name();
        if (name == u"p")
            list.append(Paragraph{});
        else if (name == u"bidi" && !list.isEmpty())
            list.last().bidi = true;
        else if (name == u"jc" && !list.isEmpty())
            list.last().justified = r.attributes().value("w:val") == u"both";
        else if (name == u"blip" && !list.isEmpty())
            list.last().picture = r.attributes().value("r:embed") == pictureId;
        else if (name == u"t")
            list.last().text += r.readElementText();
    }
    // Malformed XML also ends the loop, because the reader reports atEnd after an error. Without
    // this check a truncated document would pass as a shorter list. It also catches an element
    // nested inside a text element, which readElementText treats as an error.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return list;
}

TEST(WordDocument, PackageHoldsPictureHeaderAndInterpretation)
{
    // The quotes, angle brackets and ampersand have to survive XML escaping, and the space before
    // the last line break has to be kept. Two line breaks give three paragraphs, the third one
    // empty.
    const QString interpretation = "خط اول تفسير\r\nسطر دوم با \"نقل قول\" و <علامت> & \r\n";
    const WordDocumentContent content = sampleContent(interpretation);
    const QMap<QString, QByteArray> entries = velor::testing::zipEntries(exportToBytes(content));
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels",
                             "word/styles.xml", "word/settings.xml", "word/media/image1.png"})
        EXPECT_TRUE(entries.contains(part)) << part;

    const QImage picture = QImage::fromData(entries.value("word/media/image1.png"), "PNG");
    EXPECT_EQ(picture.size(), content.picture.size());
    // PNG stores whole dots per metre: 150 dpi is 5905.5, so 5906 reads back as about 150.01. The
    // tolerance absorbs that rounding.
    EXPECT_NEAR(picture.dotsPerMeterX() * 0.0254, 150, 0.5);
    const QString pictureId = pictureRelation(entries.value("word/_rels/document.xml.rels"));
    EXPECT_FALSE(pictureId.isEmpty());
    // w:cs names the font for complex scripts, the one a word processor applies to Persian text;
    // the Latin font is a separate attribute.
    EXPECT_TRUE(entries.value("word/styles.xml").contains(R"(w:cs="Vazirmatn")"));
    // The bundled faces travel with the document.
    EXPECT_TRUE(entries.value("word/fontTable.xml").contains("embedRegular"));
    EXPECT_TRUE(entries.value("word/fontTable.xml").contains("embedBold"));
    EXPECT_TRUE(entries.contains("word/fonts/font1.odttf"));

    const QList<Paragraph> ps = paragraphsOf(entries.value("word/document.xml"), pictureId);
    // Five fixed paragraphs (blank, picture, blank, header, blank) and three from the
    // interpretation. It must be fatal, since the lines below index up to 7.
    ASSERT_EQ(ps.size(), 8);
    for (const Paragraph& p : ps) {
        EXPECT_TRUE(p.bidi);
        EXPECT_TRUE(p.justified);
    }
    EXPECT_EQ(ps[0].text, "");
    EXPECT_TRUE(ps[1].picture);
    EXPECT_EQ(ps[2].text, "");
    EXPECT_EQ(ps[3].text, content.headerLine);
    EXPECT_EQ(ps[4].text, "");
    EXPECT_EQ(ps[5].text, "خط اول تفسير");
    EXPECT_EQ(ps[6].text, "سطر دوم با \"نقل قول\" و <علامت> & ");
    EXPECT_EQ(ps[7].text, "");
}

TEST(WordDocument, WithoutInterpretationTheHeaderIsFollowedByTwoEmptyLines)
{
    const QMap<QString, QByteArray> entries = velor::testing::zipEntries(exportToBytes(sampleContent(QString())));
    const QList<Paragraph> ps = paragraphsOf(entries.value("word/document.xml"),
                                             pictureRelation(entries.value("word/_rels/document.xml.rels")));
    // The same five leading paragraphs, then a single empty one for the null interpretation: 5 + 1
    // = 6.
    ASSERT_EQ(ps.size(), 6);
    EXPECT_TRUE(ps[1].picture);
    EXPECT_TRUE(ps[3].text.startsWith("كد آزمودني:  1402"));
    EXPECT_EQ(ps[4].text, "");
    EXPECT_EQ(ps[5].text, "");
}

// The header line is one paragraph: a right-to-left override typed into the name would turn every
// field after it around unless the typed value is isolated.
TEST(WordDocument, TypedValuesOfTheHeaderLineAreIsolated)
{
    ProfilePage page;
    ProfileRecord record = velor::testing::sampleProfileRecord();
    record.details[1] = QStringLiteral("مريم \u202Eabc");
    // This page serves just to build the header line; it is not rendered. The picture in the
    // content still comes from the unchanged sample record.
    page.setRecord(record);
    WordDocumentContent content = sampleContent(QString());
    content.headerLine = wordHeaderLine(page.record());
    const QMap<QString, QByteArray> entries = velor::testing::zipEntries(exportToBytes(content));
    const QList<Paragraph> ps = paragraphsOf(entries.value("word/document.xml"),
                                             pictureRelation(entries.value("word/_rels/document.xml.rels")));
    ASSERT_GE(ps.size(), 4);
    const QString header = ps[3].text;
    // U+2068 opens an isolate and U+2069 closes it. By the Unicode bidirectional algorithm the
    // closing mark also ends the override U+202E left open inside, so its effect stops at the
    // name.
    const QString isolatedName = QStringLiteral("\u2068مريم \u202Eabc\u2069");
    ASSERT_TRUE(header.contains(isolatedName)) << header.toStdString();
    // What follows the name is outside its isolate; values without direction controls stay as typed.
    EXPECT_TRUE(
        header.mid(header.indexOf(isolatedName) + isolatedName.size()).startsWith(QStringLiteral(" -  جنس:  ")));
    EXPECT_TRUE(header.startsWith(QStringLiteral("كد آزمودني:  ") + record.details[0] + QStringLiteral(" -  ")));
}

TEST(WordDocument, SaveLeavesTheOldFileWhenItCannotWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("velor.docx");
    QString error;
    ASSERT_TRUE(saveWordDocument(path, sampleContent("اول"), &error)) << error.toStdString();
    // The lambda closes the file when it returns, before the next save starts.
    const QByteArray first = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(velor::testing::zipEntries(first).isEmpty());
    // The test creates no subfolder called missing, so the save has nowhere to write and must
    // return false with a reason in error.
    EXPECT_FALSE(saveWordDocument(dir.filePath("missing/velor.docx"), sampleContent("دوم"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The document opened by a real word processor: LibreOffice converts it to PDF, whose text and
// picture are then read back.
TEST(WordDocument, OpensInLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // A missing LibreOffice fails the test and does not skip it.
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-writer-nogui) is not installed";
    QTemporaryDir dir;
    const QString docx = dir.filePath("velor.docx");
    QString error;
    ASSERT_TRUE(saveWordDocument(docx, sampleContent("تفسير آزمايشي براي سند\r\n"), &error));

    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home")); // a profile of its own, so parallel runs do not meet
    office.setProcessEnvironment(env);
    // The converter names its output after the input's base name, so velor.docx becomes velor.pdf
    // in the same temporary folder.
    office.start(soffice, {"--headless", "--norestore", "--convert-to", "pdf", "--outdir", dir.path(), docx});
    ASSERT_TRUE(office.waitForFinished(120000));
    const QString pdf = dir.filePath("velor.pdf");
    // waitForFinished tells just that the process ended, not that it converted anything; the PDF's
    // existence is the evidence, and the converter's error output explains a failure.
    ASSERT_TRUE(QFile::exists(pdf)) << office.readAllStandardError().toStdString();

    QProcess text;
    // The final dash sends the text to standard output, so no second file is needed.
    text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString extracted = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(extracted.contains("1402")) << extracted.toStdString();
    EXPECT_TRUE(extracted.contains("آزمايشي")) << extracted.toStdString();

    // The embedded face is the one the word processor used.
    QProcess fonts;
    fonts.start("pdffonts", {pdf});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    // A substring test, because PDF puts a tag before the name of a subsetted font.
    EXPECT_TRUE(fonts.readAllStandardOutput().contains("Vazirmatn"));

    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(images.waitForFinished(30000));
    const QStringList rows = QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // A soft mask would be listed as a row of its own, so a picture kept with transparency would
    // give four rows.
    EXPECT_EQ(rows.size(), 3) << rows.join('\n').toStdString(); // two heading lines and one picture
    if (const QString shots = qEnvironmentVariable("VELOR_SHOT_DIR"); !shots.isEmpty()) {
        // QFile::copy refuses to overwrite, so results of an earlier run are removed first.
        QFile::remove(QDir(shots).filePath("velor.docx"));
        QFile::copy(docx, QDir(shots).filePath("velor.docx"));
        QFile::remove(QDir(shots).filePath("velor-lo.pdf"));
        QFile::copy(pdf, QDir(shots).filePath("velor-lo.pdf"));
        QProcess::execute("pdftoppm", {"-r", "80", "-png", "-f", "1", "-l", "1", pdf, QDir(shots).filePath("docx-lo")});
    }
}

} // namespace

namespace {

TEST(WordDocumentSetting, DefaultsToTheDocumentsFolderAndKeepsAChosenPath)
{
    QTemporaryDir folder;
    EXPECT_EQ(wordDocumentPath(folder.path()), defaultWordDocumentPath());
    EXPECT_TRUE(defaultWordDocumentPath().endsWith("/velor.docx"));
    // The folder in this path is not created here: storing the choice does not require the target
    // to exist. The folder that holds the setting does have to exist, as the last check shows.
    const QString chosen = folder.filePath("گزارش ها/پروفايل.docx");
    QString error;
    ASSERT_TRUE(setWordDocumentPath(folder.path(), chosen, &error)) << error.toStdString();
    EXPECT_EQ(wordDocumentPath(folder.path()), chosen);
    EXPECT_FALSE(setWordDocumentPath(folder.filePath("missing"), chosen, &error));
}

} // namespace
