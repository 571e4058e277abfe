/*
 * Shows an examinee's profile page in a window and sends it to a printed report or a Word
 * document. m_page is the shared state: open() fills it, activate() refreshes it from the
 * databases and the clinic's details, and painting and both exports draw from it. Printing and
 * exporting run in two steps, a switch to the print look and then a timer tick that captures the
 * page and restores the screen look. The interpretation panel lies over the page, and the
 * comparison window reports back through compareWith() and clearComparison().
 */
#include "profile/ui/profile_window.h"

#include "profile/retest_comparison.h"
#include "profile/ui/comparison_window.h"
#include "profile/ui/interpretation_panel.h"
#include "report/comparison_page.h"
#include "report/page_fonts.h"
#include "report/profile_painter.h"
#include "report/profile_report.h"
#include "report/ui/report_preview.h"
#include "report/word_document.h"
#include "report/word_document_setting.h"
#include "storage/examinee_store.h"
#include "storage/program_folder.h"
#include "widgetkit/unsaved_work.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace velor::profile {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "Frmp";
constexpr char kExitButton[] = "cmdexit";
constexpr char kPrintButton[] = "cmdprint";
constexpr char kWordButton[] = "Cmdword";
constexpr char kPersianButton[] = "Cmdper";
constexpr char kEnglishButton[] = "Cmdeng";
constexpr char kInterpretationButton[] = "CmdTaf";
constexpr char kComparisonButton[] = "CmdCompare";
} // namespace names

// The bitmap of the page the export leaves in the program folder: an empty base name.
const QString kBitmapName = QStringLiteral(".bmp");
constexpr double kScreenDpi = 96;

void showOpened(const widgetkit::Services& services, const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    // A caller can supply its own way of opening the file; without one the desktop's default
    // program opens it.
    if (services.openUrl)
        services.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

ProfileWindow::ProfileWindow(const widgetkit::Services& services, std::function<report::ClinicDetails()> clinic,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(services), m_clinic(std::move(clinic)), m_sources(services.folder)
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("پروفايل"), Qt::Window});
    // Qt no longer erases the background before painting, so paintEvent() has to cover the whole
    // window itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    struct BarButton {
        const char* name;
        const char* caption;
        const char* description;
        void (ProfileWindow::*action)();
    };
    // The order is fixed: positions 0, 3 and 4 are connected by index below, and placeChildren()
    // passes each position to report::layout::command(). A button put in the middle would shift
    // both.
    const BarButton buttons[] = {
        {names::kExitButton, "خروج", "پروفايل را مي بندد", nullptr},
        {names::kPrintButton, "پرينت", "پروفايل را با چاپگر چاپ مي كند", &ProfileWindow::print},
        {names::kWordButton, "خروجي Word ", "پروفايل را در يك فايل Word مي نويسد", &ProfileWindow::exportToWord},
        {names::kPersianButton, "فارسي", "پروفايل را به فارسي نشان مي دهد", nullptr},
        {names::kEnglishButton, "انگليسي", "پروفايل را به انگليسي نشان مي دهد", nullptr},
        {names::kInterpretationButton, "تفسير", "تفسير سيستمي آزمودني را براي خواندن و ويرايش باز مي كند",
         &ProfileWindow::showInterpretationPanel},
        {names::kComparisonButton, "مقايسه", "اين پروفايل را با آزمون پيشين همين آزمودني مقايسه مي كند",
         &ProfileWindow::openComparison},
    };
    for (const BarButton& c : buttons) {
        QPushButton* b = widgetkit::namedButton(c.name, QString::fromUtf8(c.caption), this);
        // A click leaves the keyboard focus where it was, for instance in the interpretation text;
        // Tab still reaches the button.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAccessibleName(b->text().trimmed());
        b->setAccessibleDescription(QString::fromUtf8(c.description));
        // The bar's buttons are small: a skin's wide padding would leave no room for the caption.
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 1px 2px; }"));
        // The rows without an action are connected after the loop, because they call
        // QWidget::close or pass a language and so do not fit the member pointer's type.
        if (c.action)
            connect(b, &QPushButton::clicked, this, c.action);
        m_barButtons.append(b);
    }
    connect(m_barButtons[0], &QPushButton::clicked, this, &QWidget::close);
    connect(m_barButtons[3], &QPushButton::clicked, this, [this] { setLanguage(report::Language::Persian); });
    connect(m_barButtons[4], &QPushButton::clicked, this, [this] { setLanguage(report::Language::English); });

    // The message sink is dereferenced here, so the services must carry one before the window is
    // built.
    m_interpretationPanel = new InterpretationPanel(*m_services.messages, this);
    m_interpretationPanel->hide();

    // The delay between the print look and the capture lets the event loop run first, so the
    // hidden buttons and the new look can reach the screen.
    m_printTimer.setSingleShot(true);
    m_printTimer.setInterval(kCaptureDelayMs);
    connect(&m_printTimer, &QTimer::timeout, this, &ProfileWindow::printTick);
    m_wordTimer.setSingleShot(true);
    m_wordTimer.setInterval(kCaptureDelayMs);
    connect(&m_wordTimer, &QTimer::timeout, this, &ProfileWindow::wordTick);

    // The page at its natural size, made smaller when the screen cannot hold it with the title bar.
    double perTwip = logicalDpiY() / 1440.0;
    // A twip is 1/1440 inch, so at 96 DPI the scale starts at 1/15 pixel per twip and 1500 twips
    // take 100 pixels. The smallest of the three scales wins and serves both directions, which
    // keeps the page's proportions. The 40 and 16 pixels are held back for the window's frame.
    if (QScreen* s = screen()) {
        const QRect available = s->availableGeometry();
        perTwip = std::min(
            {perTwip, (available.height() - 40) / report::kPageHeight, (available.width() - 16) / report::kPageWidth});
    }
    resize(qRound(report::kPageWidth * perTwip), qRound(report::kPageHeight * perTwip));
    // Below about three quarters of its natural size the page's small print would not be legible.
    setMinimumSize(qRound(report::kPageWidth / 20), qRound(report::kPageHeight / 20));
}

ProfileWindow::~ProfileWindow() = default;

void ProfileWindow::open(const ProfileRecord& record, QWidget* opener)
{
    // The load step: a new opening starts with empty bars, Persian names and the panel hidden.
    m_page = report::ProfilePage();
    m_page.setRecord(record);
    m_opener = opener;
    QString error;
    // A failed connection is reported but does not stop the opening, since the record's own values
    // can still be shown.
    if (!m_sources.connect(&error))
        m_services.messages->show(Message::waiting(QStringLiteral("خطا"), error, MessageIcon::Warning));
    // The lambda is run when a draft is asked for, not now, so it sees the codes that activate()
    // computes later.
    m_interpretationPanel->setExaminee(&m_sources, record.code, [this] { return interpretationInput(); });
    // The comparison window outlives an opening, so the table of the last examinee has to be
    // emptied before this one is shown.
    if (m_comparisonWindow) {
        m_comparisonWindow->showComparison({});
        m_comparisonWindow->hide();
    }
    m_interpretationPanel->clear();
    m_interpretationPanel->hide();
    show();
    // The opener is hidden once this window is showing, so the user is not left without a window;
    // closeEvent() brings it back.
    if (opener)
        opener->hide();
    raise();
    activateWindow();
    // Called directly so that the page is filled even if the system sends no activation event. It
    // needs the record and the connection made above.
    activate();
}

InterpretationInput ProfileWindow::interpretationInput() const
{
    InterpretationInput in = interpretationInputFor(m_page.record(), m_page.codes());
    // paragraphs() is not const, hence the cast in this const method.
    in.paragraph = const_cast<ProfileSources&>(m_sources).paragraphs();
    return in;
}

void ProfileWindow::activate()
{
    // Runs at opening and again whenever the window becomes active in the screen look, so changes
    // made meanwhile in another window show up on return.
    const report::ClinicDetails clinic = m_clinic ? m_clinic() : report::ClinicDetails();
    ProfileSources::ClinicHeader header = m_sources.clinicHeader();
    // An installation leaves the main database's clinic row empty; the clinic's own details then stand in.
    m_page.setClinic(header.name.isEmpty() ? clinic.name : header.name,
                     header.address.isEmpty() ? clinic.address : header.address);
    if (const std::optional<QString> saved = m_sources.savedInterpretation(m_page.record().code))
        m_savedInterpretation = *saved;
    m_page.drawBars();
    // With the logo switched off an empty image goes in too, so the page holds no logo that
    // restoreScreenLook() could bring back.
    m_page.setLogo(clinic.showLogo ? clinic.logo : QImage(), clinic.showLogo);
    // interpretationInput() reads these codes, so a draft depends on this step having run.
    m_page.computeCodes();
    update();
}

void ProfileWindow::setLanguage(report::Language language)
{
    // Just the page changes language; the captions of the bar's buttons stay as they are.
    m_page.setLanguage(language);
    update();
}

void ProfileWindow::showInterpretationPanel()
{
    // The panel is shown with whatever text it holds; drafting or loading is left to its own
    // buttons.
    m_interpretationPanel->show();
    m_interpretationPanel->raise();
}

bool ProfileWindow::event(QEvent* event)
{
    // In the print look a capture is pending, and activate() would alter the page under it. The
    // event goes on to QWidget in either case.
    if (event->type() == QEvent::WindowActivate && m_page.look() == report::Look::Screen)
        activate();
    return QWidget::event(event);
}

void ProfileWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The page is fitted to the whole window, the same rectangle placeChildren() maps, so the
    // buttons meet their places on the page.
    report::paintProfilePage(painter, QRectF(rect()), m_page);
}

void ProfileWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

// The commands and the panel stand where the page puts them, through the page's own mapping.
void ProfileWindow::placeChildren()
{
    const QTransform map = report::pageTransform(QRectF(rect()));
    // Pixels per twip. A point is 20 twips, so 9 points at a scale of 1/15 give 9 * 20 / 15 = 12
    // pixels. The floor of 9 applies on a smaller window.
    const double scale = map.m11();
    QFont font = report::pageFont(report::Script::Persian, 9, true);
    font.setPixelSize(qMax(9, qRound(9 * 20 * scale)));
    font.setHintingPreference(QFont::PreferDefaultHinting);
    for (qsizetype i = 0; i < m_barButtons.size(); ++i) {
        QPushButton* b = m_barButtons[i];
        // toAlignedRect() rounds outwards, so a button is never smaller than its place on the
        // page.
        b->setGeometry(map.mapRect(report::layout::command(int(i))).toAlignedRect());
        // A skin's padding must not cut a caption: the type gets smaller instead.
        QFont fitted = font;
        // The type shrinks one pixel at a time until the caption fits with 10 pixels to spare, and
        // stops at 8 pixels even if it is still too wide, which also ends the loop for a very
        // narrow button.
        while (fitted.pixelSize() > 8 && QFontMetrics(fitted).horizontalAdvance(b->text().trimmed()) > b->width() - 10)
            fitted.setPixelSize(fitted.pixelSize() - 1);
        b->setFont(fitted);
    }
    m_interpretationPanel->setGeometry(map.mapRect(report::layout::interpretationPanel()).toAlignedRect());
    // At a scale of 1/15 this gives 14.25 * 20 / 15 = 19 pixels, the size the panel starts with;
    // it does not go below 16.
    m_interpretationPanel->setTextPixelSize(qMax(16, qRound(14.25 * 20 * scale)));
    QFont panelButtons = font;
    panelButtons.setPixelSize(qMax(12, font.pixelSize()));
    for (QPushButton* b : m_interpretationPanel->findChildren<QPushButton*>())
        b->setFont(panelButtons);
}

void ProfileWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // close() leads to closeEvent(), so Escape also asks about unsaved edits.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProfileWindow::closeEvent(QCloseEvent* event)
{
    // The question comes before anything is torn down, so a refusal leaves the timers, the
    // comparison window and the opener untouched. Without unsaved edits it is not asked at all.
    if (m_interpretationPanel->hasUnsavedEdits() &&
        !widgetkit::mayLeaveUnsaved(*m_services.messages,
                                    QStringLiteral("تغييرات تفسير ذخيره نشده است. آيا پيش از بستن پنجره ذخيره شوند؟"),
                                    [this] { return m_interpretationPanel->store(); })) {
        event->ignore();
        return;
    }
    // A capture still waiting must not fire after the window has closed and bring up a report or a
    // document.
    m_printTimer.stop();
    m_wordTimer.stop();
    if (m_comparisonWindow)
        m_comparisonWindow->close();
    event->accept();
    // The opener was hidden by open() and is shown again before closed() tells the listeners.
    if (m_opener)
        m_opener->show();
    emit closed();
}

void ProfileWindow::setPrintLook()
{
    m_interpretationPanel->hide();
    // From here until restoreScreenLook() the event handler no longer refreshes the page, so each
    // call needs its counterpart in the timer's tick.
    m_page.setLook(report::Look::Print);
    for (QPushButton* b : m_barButtons)
        b->hide();
    update();
}

void ProfileWindow::restoreScreenLook()
{
    m_page.setLook(report::Look::Screen);
    for (QPushButton* b : m_barButtons)
        b->show();
    // The logo control is shown again whatever the setting; without a logo it stays empty.
    m_page.setLogo(m_page.logo(), true);
    // printTick() sets a wait cursor that has to be taken off again; wordTick() arrives without
    // setting one, hence the test.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    update();
}

QImage ProfileWindow::capturePage() const
{
    // The picture is rendered from m_page and not grabbed from the window, so its resolution does
    // not depend on the window's size. It takes the look set at that moment, so it belongs between
    // setPrintLook() and restoreScreenLook().
    return report::renderProfilePage(m_page, report::wordPictureDpi(report::kPageWidth));
}

void ProfileWindow::print()
{
    setPrintLook();
    // The work continues in printTick(); this method returns at once to the event loop.
    m_printTimer.start();
}

void ProfileWindow::printTick()
{
    m_printTimer.stop();
    // Set while the report is built and removed by restoreScreenLook() at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const report::ClinicDetails clinic = m_clinic ? m_clinic() : report::ClinicDetails();
    // The report carries what is saved, never edits still open in the panel.
    const QString saved = m_sources.savedInterpretation(m_page.record().code).value_or(m_savedInterpretation);
    // The page is drawn into the report by its own painter: the printed picture is the print look
    // at the printer's resolution, with its text kept as text.
    const report::ReportRecord record = fillProfileReport(m_page, clinic, saved);
    m_report = report::showReport(m_services, record, this);
    if (!m_report)
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("گزارش پروفايل ساخته نشد؛ چاپ انجام نشد."), MessageIcon::Warning));
    // Reached whether or not the report was made; otherwise the bar would stay hidden and the wait
    // cursor would remain.
    restoreScreenLook();
}

void ProfileWindow::exportToWord()
{
    m_interpretationPanel->hide();
    // The header line is taken from the record when the export is asked for and used by wordTick()
    // after the delay.
    m_wordHeaderLine = report::wordHeaderLine(m_page.record());
    setPrintLook();
    m_wordTimer.start();
}

void ProfileWindow::wordTick()
{
    // Both pictures are taken before restoreScreenLook(), because rendering follows the page's
    // current look.
    m_capture = capturePage();
    const QImage screenPicture = report::renderProfilePage(m_page, kScreenDpi);
    restoreScreenLook();
    m_wordTimer.stop();

    // The bitmap beside the program, as the export has always left it.
    screenPicture.save(programPath(m_services.folder, kBitmapName), "BMP");

    report::WordDocumentContent content;
    content.picture = m_capture;
    // This must be the resolution capturePage() rendered at, as it relates the picture's pixels to
    // the page's real size. Change the two together.
    content.pictureDpi = report::wordPictureDpi(report::kPageWidth);
    content.headerLine = m_wordHeaderLine;
    // The document carries what is saved, never edits still open in the panel.
    content.interpretation = m_sources.savedInterpretation(m_page.record().code).value_or(m_savedInterpretation);
    report::addComparisonPage(content, m_page);
    // A path set in m_wordPath takes precedence over the one derived from the program folder.
    const QString path = m_wordPath.isEmpty() ? report::wordDocumentPath(m_services.folder) : m_wordPath;
    QString error;
    // The path stands between U+2066 and U+2069, an isolate that keeps it left to right inside the
    // Persian message. The return leaves out both the opening and the success message.
    if (!report::saveWordDocument(path, content, &error)) {
        m_services.messages->show(Message::waiting(QStringLiteral("خطا"),
                                                   QStringLiteral("فايل Word ساخته نشد.\n") + QChar(0x2066) + path +
                                                       QChar(0x2069) + u'\n' + error,
                                                   MessageIcon::Warning));
        return;
    }
    showOpened(m_services, path);
    // The file's name on the blank lines of the message, left to right.
    m_services.messages->show(Message::waiting(QStringLiteral("پيام"),
                                               QStringLiteral(": فايل شما\r\n\r\n") + widgetkit::leftToRight(path) +
                                                   QStringLiteral("\r\n\r\n. ساخته شد"),
                                               MessageIcon::Information));
}

void ProfileWindow::openComparison()
{
    // Built at the first request and kept afterwards, with this window as its parent and owner.
    if (!m_comparisonWindow)
        m_comparisonWindow = new ComparisonWindow([this](const QString& code) { compareWith(code); },
                                                  [this] { clearComparison(); }, this);
    // The same person's other testings: registered under the same first and last name.
    const QString code = m_page.record().code;
    Database* examinees = m_sources.examinees();
    // Without an examinee database or a registered code there are no suggestions, but the window
    // still opens and a code can be typed.
    const std::optional<ExamineeRecord> examinee = examinees ? loadExaminee(*examinees, code) : std::nullopt;
    m_comparisonWindow->setSuggestions(
        examinee ? sameNameCodes(*examinees, examinee->person.firstName, examinee->person.lastName, code)
                 : QStringList());
    m_comparisonWindow->show();
    m_comparisonWindow->raise();
    m_comparisonWindow->activateWindow();
}

bool ProfileWindow::compareWith(const QString& earlierCode)
{
    QString error;
    std::optional<EarlierTesting> earlier;
    // An examinee's own code is refused, since comparing a testing with itself would give zero
    // differences throughout. The branches each leave a reason in error, so the one check below
    // reports them all.
    if (earlierCode.isEmpty() || earlierCode == m_page.record().code)
        error = QStringLiteral("كد يك آزمون قبلي همين آزمودني را وارد كنيد.");
    else if (!m_sources.examinees())
        error = QStringLiteral("پرونده آزمودني ها باز نشد.");
    else
        earlier = loadEarlierTesting(*m_sources.examinees(), earlierCode, &error);
    if (!earlier) {
        m_services.messages->show(Message::waiting(QStringLiteral("خطا"), error, MessageIcon::Warning));
        // The page has not been touched yet, so a comparison shown earlier stays in place after a
        // failed attempt.
        return false;
    }
    m_page.setEarlier(std::move(earlier));
    // The table is built from the page's stored copy because earlier has just been moved from. The
    // window may not exist, as this method does not depend on openComparison().
    if (m_comparisonWindow)
        m_comparisonWindow->showComparison(report::comparisonPage(m_page.record(), *m_page.earlier()));
    update();
    return true;
}

void ProfileWindow::clearComparison()
{
    m_page.setEarlier(std::nullopt);
    // An empty page makes the window drop its rows and particulars, while its code box keeps its
    // text for another try.
    if (m_comparisonWindow)
        m_comparisonWindow->showComparison({});
    update();
}

} // namespace velor::profile
