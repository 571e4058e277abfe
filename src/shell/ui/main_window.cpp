#include "shell/ui/main_window.h"

#include "capture/ui/answer_sheet_window.h"
#include "capture/ui/file_exchange_window.h"
#include "capture/ui/test_window.h"
#include "common/version.h"
#include "content/installer.h"
#include "content/inventory_content.h"
#include "profile/ui/profile_window.h"
#include "registry/examinee_selection.h"
#include "registry/ui/lookup_window.h"
#include "registry/ui/registration_panel.h"
#include "report/ui/reports_window.h"
#include "scoring/ui/scoring_window.h"
#include "shell/shell_rules.h"
#include "shell/startup.h"
#include "shell/ui/about_window.h"
#include "shell/ui/pictures.h"
#include "shell/ui/settings_panels.h"
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/program_folder.h"
#include "update/ui/progress_window.h"
#include "update/ui/update_window.h"
#include "update/version_check.h"
#include "widgetkit/accessible_widgets.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace velor::shell {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "Frm1";
constexpr char kVersionTimer[] = "versionTimer";
constexpr char kTitle[] = "lblClinic";
constexpr char kVersionRow[] = "versionRow";
constexpr char kVersionCaption[] = "lblVersionCaption";
constexpr char kVersion[] = "lblVersion";
constexpr char kHint[] = "lblHint";
constexpr char kContactLabel[] = "Txtmosh";
constexpr char kUpdatePanel[] = "Frame3";
constexpr char kUpdateCloseButton[] = "Command18";
constexpr char kUpdateOpenButton[] = "cmdOpenUpdate";
constexpr char kNewerRelease[] = "lblNewerRelease";
constexpr char kBanner[] = "Picture1";
constexpr char kInvitation[] = "lblChannel";
constexpr char kLinkRow[] = "linkRow";
constexpr char kChannelButton[] = "Cmandkanal";
constexpr char kProgramListButton[] = "Command13";
constexpr char kHelpButton[] = "CmdHelp";
constexpr char kMenuPanel[] = "menuPanel";
constexpr char kRegisterButton[] = "Command1";
constexpr char kTestButton[] = "Command2";
constexpr char kScoringButton[] = "Command3";
constexpr char kLookupButton[] = "Command4";
constexpr char kReportsButton[] = "cmdReports";
constexpr char kAnswerSheetButton[] = "Command11";
constexpr char kFileButton[] = "Command5";
constexpr char kSettingsButton[] = "Command9";
constexpr char kAboutButton[] = "Command12";
constexpr char kUpdateButton[] = "Command17";
constexpr char kExitButton[] = "Command6";
} // namespace names

using widgetkit::twipsToPixels;

constexpr int kWindowWidth = 10980;
constexpr int kWindowHeight = 8340;
constexpr int kContentRight = 552; // the menu column starts here
// Below the title band and the version: the banner and links, or the open panels in their place.
constexpr int kStageTop = 100;
constexpr int kHintHeight = 50;

QRect stageRect()
{
    return QRect(8, kStageTop, kContentRight - 8, twipsToPixels(kWindowHeight) - kStageTop - 8);
}

// The banner fills the stage above the invitation, the links and the hint bar's place.
QSize bannerSize()
{
    return QSize(kContentRight - 48, stageRect().height() - 30 - 36 - kHintHeight - 3 * 12);
}

// The hints of the hint bar, by menu button.
const QList<QPair<const char*, QString>>& hints()
{
    static const QList<QPair<const char*, QString>> list = {
        {names::kRegisterButton,
         QStringLiteral(" شما بايد هر آزمودني را ابتدا ثبت نام کرده و سپس روي دکمه اجراي تست کليک کرده و "
                        "کد آزمودني را وارد کنيد")},
        {names::kTestButton,
         QStringLiteral(" جهت جواب دادن به سؤالها روي اين دکمه کليک کنيد و کد آزمودني مورد نظر را وارد کنيد ")},
        {names::kScoringButton, QStringLiteral(" جهت نمره گذاري ، محاسبات و ترسيم پروفابل روي اين دکمه کليک کنيد")},
        {names::kLookupButton,
         QStringLiteral(
             " درصورتيکه کد آزمودني را فراموش کرده ايد با کليک بر روي  اين قسمت مي توانيد آن را بدست بياوريد")},
        {names::kSettingsButton,
         QStringLiteral("با کليک بر روي اين دکمه شمامي توانيد:1- تم برنامه را عوض کنيد 2- نام و آدرس "
                        "کلينيک را وارد کنيد 3- سوالات پرسشنامه را ويرايش نماييد")},
    };
    return list;
}

} // namespace

MainWindow::MainWindow(const widgetkit::Services& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_versionTimer(this),
      m_codeLabel(registry::RegistrationPanel::defaultCodeLabel())
{
    // The banner's text is the first to load the fonts: painted on a thread of its own from the
    // start, that overlaps building the window, opening the database files and applying the skin.
    m_bannerPainting = std::async(std::launch::async, [canvas = bannerCanvas(bannerSize())]() mutable {
        paintBanner(canvas, bannerSize());
        return canvas;
    });
    // Fixed single border, no maximise button.
    widgetkit::startWindow(*this,
                           {names::kWindow, QStringLiteral("VELOR"),
                            Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint});
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(twipsToPixels(kWindowWidth), twipsToPixels(kWindowHeight));
    setMouseTracking(true);
    m_versionTimer.setObjectName(QLatin1String(names::kVersionTimer));
    m_versionTimer.setSingleShot(true);
    m_versionTimer.setInterval(10000);
    connect(&m_versionTimer, &QTimer::timeout, this, &MainWindow::runVersionCheck);
    m_settingsPanels = new SettingsPanels(m_services, this,
                                          {[this](QWidget* panel, const QRect& twips) { placePanel(panel, twips); },
                                           [this](QWidget* panel) { showPanel(panel); }, [this] { panelReset(); }});
    connect(m_settingsPanels, &SettingsPanels::clinicDetailsShown, this, &MainWindow::showClinicDetails);
    connect(m_settingsPanels, &SettingsPanels::clinicNameTyped, this, &MainWindow::showClinicTitle);
    connect(m_settingsPanels, &SettingsPanels::codeWordTyped, this, &MainWindow::showCodeWord);
    buildWindow();
}

MainWindow::~MainWindow()
{
    delete m_progress; // a download still running goes with it, leaving no partial file
    unload();
}

// ---------------------------------------------------------------------------------------------
// Building the window

void MainWindow::buildWindow()
{
    m_title = new QLabel(this);
    m_title->setObjectName(QLatin1String(names::kTitle));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.9);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setGeometry(12, 8, kContentRight - 24, 52);

    // The version, at the left below the title.
    auto* versionRow = new QWidget(this);
    versionRow->setObjectName(QLatin1String(names::kVersionRow));
    auto* versionLayout = new QHBoxLayout(versionRow);
    versionLayout->setContentsMargins(0, 0, 0, 0);
    auto* versionCaption = new QLabel(QStringLiteral("ورژن نرم افزار شما"), versionRow);
    versionCaption->setObjectName(QLatin1String(names::kVersionCaption));
    auto* version = new QLabel(versionText(), versionRow);
    version->setObjectName(QLatin1String(names::kVersion));
    version->setLayoutDirection(Qt::LeftToRight);
    QFont bold = font();
    bold.setBold(true);
    version->setFont(bold);
    versionLayout->addStretch();
    versionLayout->addWidget(versionCaption);
    versionLayout->addWidget(version);
    versionRow->setGeometry(16, 62, 300, 30);

    buildLinks();
    buildMenu();

    m_hint = new QLabel(this);
    m_hint->setObjectName(QLatin1String(names::kHint));
    m_hint->setWordWrap(true);
    // Absolute: in a right-to-left window a plain AlignRight lands on the left.
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_hint->setFrameShape(QFrame::StyledPanel);
    m_hint->setMargin(4);
    // Under the banner and links, beside the menu column.
    m_hint->setGeometry(10, twipsToPixels(kWindowHeight) - 8 - kHintHeight, kContentRight - 12, kHintHeight);
    m_hint->hide();

    m_contactLabel = new QLabel(this);
    m_contactLabel->setObjectName(QLatin1String(names::kContactLabel));
    m_contactLabel->hide();
}

registry::RegistrationPanel* MainWindow::registrationPanel()
{
    if (m_registrationPanel)
        return m_registrationPanel;
    m_registrationPanel = new registry::RegistrationPanel(*m_services.messages, this);
    m_registrationPanel->setCodeLabel(m_codeLabel);
    connect(m_registrationPanel, &registry::RegistrationPanel::saved, this, &MainWindow::registrationClosed);
    connect(m_registrationPanel, &registry::RegistrationPanel::cancelled, this, &MainWindow::registrationClosed);
    placePanel(m_registrationPanel, QRect(1200, 780, 6975, 2895));
    m_registrationPanel->hide();
    return m_registrationPanel;
}

QGroupBox* MainWindow::updatePanel()
{
    if (m_updatePanel)
        return m_updatePanel;
    m_updatePanel = new QGroupBox(QStringLiteral("آپديت جديد نرم افزار"), this);
    m_updatePanel->setObjectName(QLatin1String(names::kUpdatePanel));
    auto* updateLayout = new QVBoxLayout(m_updatePanel);
    m_newerRelease = new QLabel(m_updatePanel);
    m_newerRelease->setObjectName(QLatin1String(names::kNewerRelease));
    m_newerRelease->setWordWrap(true);
    auto* advice = new QLabel(QStringLiteral("قبل از بروزرساني حتما بكاپ بگيريد"), m_updatePanel);
    advice->setWordWrap(true);
    auto* open = widgetkit::namedButton(names::kUpdateOpenButton, QStringLiteral("پنجره بروزرساني"), m_updatePanel);
    auto* close = widgetkit::namedButton(names::kUpdateCloseButton, QStringLiteral("بستن"), m_updatePanel);
    open->setAccessibleDescription(QStringLiteral("پنجره بروزرساني را براي دانلود نسخه تازه باز مي كند"));
    close->setAccessibleDescription(QStringLiteral("خبر نسخه تازه را مي بندد"));
    connect(open, &QPushButton::clicked, this, &MainWindow::openUpdate);
    connect(close, &QPushButton::clicked, m_updatePanel, &QWidget::hide);
    updateLayout->addWidget(m_newerRelease);
    updateLayout->addWidget(advice);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(close);
    buttons->addStretch();
    updateLayout->addLayout(buttons);
    placePanel(m_updatePanel, QRect(240, 6000, 4500, 1500));
    m_updatePanel->hide();
    return m_updatePanel;
}

void MainWindow::buildLinks()
{
    auto* banner = new QLabel(this);
    banner->setObjectName(QLatin1String(names::kBanner));
    banner->setGeometry(QRect(QPoint(24, stageRect().top()), bannerSize()));
    m_banner = banner;
    banner->setCursor(Qt::PointingHandCursor);
    banner->setToolTip(QStringLiteral("جهت ورود به سايت کليک کنيد"));
    banner->setProperty(widgetkit::AccessiblePictureButton::kPictureButton, true);
    banner->setAccessibleName(banner->toolTip());
    banner->installEventFilter(this);

    auto* invitation =
        new QLabel(QStringLiteral("براي اطلاع از بروزرساني ها و نسخه هاي جديد برنامه، عضو کانال ما شويد."), this);
    invitation->setObjectName(QLatin1String(names::kInvitation));
    invitation->setWordWrap(true);
    invitation->setAlignment(Qt::AlignCenter);
    invitation->setGeometry(24, banner->geometry().bottom() + 13, kContentRight - 48, 30);

    auto* row = new QWidget(this);
    row->setObjectName(QLatin1String(names::kLinkRow));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* channel = widgetkit::namedButton(names::kChannelButton, QStringLiteral("عضويت در کانال"), row);
    auto* list = widgetkit::namedButton(names::kProgramListButton, QStringLiteral("دانلود ليست نرم افزار "), row);
    auto* help = widgetkit::namedButton(names::kHelpButton, QStringLiteral("راهنما و پرسش و پاسخ"), row);
    // The guide is a page in the program folder: no connection needed.
    help->setToolTip(QStringLiteral("راهنماي استفاده از برنامه و پرسش و پاسخ"));
    for (QPushButton* b : {channel, list, help}) {
        b->setMinimumHeight(32);
        layout->addWidget(b);
    }
    row->setGeometry(60, invitation->geometry().bottom() + 13, kContentRight - 120, 36);
    m_home = {banner, invitation, row};

    banner->setAccessibleDescription(QStringLiteral("سايت برنامه را در مرورگر باز مي كند"));
    widgetkit::describeControls(
        row, {
                 {names::kChannelButton, QStringLiteral("كانال برنامه را براي خبر بروزرساني ها در مرورگر باز مي كند")},
                 {names::kProgramListButton, QStringLiteral("فهرست نرم افزارهاي ما را در مرورگر باز مي كند")},
             });

    connect(channel, &QPushButton::clicked, this,
            [this] { widgetkit::followLink(m_services, m_services.web.channel); });
    connect(list, &QPushButton::clicked, this,
            [this] { widgetkit::followLink(m_services, m_services.web.programList); });
    connect(help, &QPushButton::clicked, this, &MainWindow::openGuide);
}

void MainWindow::placeBanner()
{
    if (m_bannerPainting.valid())
        m_banner->setPixmap(QPixmap::fromImage(m_bannerPainting.get()));
}

void MainWindow::showClinicTitle(const QString& clinicName)
{
    // The band is never empty: before a clinic name is set it carries the program's name.
    m_title->setText(clinicName.trimmed().isEmpty() ? QLatin1String(kProgramTitle) : clinicName);
}

void MainWindow::openGuide()
{
    const QString guide = userGuidePath(m_services.folder);
    if (!QFileInfo::exists(guide)) {
        m_services.messages->show(
            Message::waiting(QLatin1String(kProgramTitle),
                             QStringLiteral("راهنماي برنامه در پوشه برنامه پيدا نشد:") + u'\n' +
                                 widgetkit::leftToRight(QDir::toNativeSeparators(guide)) + u'\n' +
                                 QStringLiteral("با فرمان velor-cli install پوشه برنامه را كامل كنيد."),
                             MessageIcon::Warning));
        return;
    }
    widgetkit::followLink(m_services, QUrl::fromLocalFile(guide));
}

QPushButton* MainWindow::menuButton(const char* name, const QString& caption)
{
    auto* b = widgetkit::namedButton(name, caption, m_menuPanel);
    b->setMinimumHeight(38);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = static_cast<QBoxLayout*>(m_menuPanel->layout());
    if (column->count() > 0)
        column->addStretch();
    column->addWidget(b);
    return b;
}

void MainWindow::buildMenu()
{
    m_menuPanel = new QFrame(this);
    m_menuPanel->setObjectName(QLatin1String(names::kMenuPanel));
    static_cast<QFrame*>(m_menuPanel)->setFrameShape(QFrame::StyledPanel);
    m_menuPanel->setMouseTracking(true);
    m_menuPanel->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_menuPanel);
    layout->setSpacing(7);
    layout->setContentsMargins(10, 12, 10, 12);
    // The whole height of the window, the buttons spread evenly over it.
    m_menuPanel->setGeometry(kContentRight + 8, 8, twipsToPixels(kWindowWidth) - kContentRight - 16,
                             twipsToPixels(kWindowHeight) - 16);

    m_registerButton = menuButton(names::kRegisterButton, QStringLiteral("ثبت نام آزمودني"));
    auto* testButton = menuButton(names::kTestButton, QStringLiteral("اجراي تست"));
    auto* scoringButton = menuButton(names::kScoringButton, QStringLiteral("کليد گذاري"));
    m_lookupButton = menuButton(names::kLookupButton, QStringLiteral("نمايش کد آزمودني"));
    auto* reportsButton = menuButton(names::kReportsButton, QStringLiteral("گزارش گروهي"));
    reportsButton->setAccessibleName(QStringLiteral("گزارش گروهي آزمودني ها"));
    auto* answerSheetButton = menuButton(names::kAnswerSheetButton, QStringLiteral("پاسخنامه"));
    auto* fileButton = menuButton(names::kFileButton, QStringLiteral("فايل آزمودني"));
    auto* settingsButton = menuButton(names::kSettingsButton, QStringLiteral("تنظيمات"));
    auto* aboutButton = menuButton(names::kAboutButton, QStringLiteral("درباره ما"));
    auto* updateButton = menuButton(names::kUpdateButton, QStringLiteral("بروز رساني"));
    m_exitButton = menuButton(names::kExitButton, QStringLiteral("خروج"));

    widgetkit::describeControls(
        m_menuPanel,
        {
            {names::kRegisterButton, QStringLiteral("آزمودني تازه اي را با كد و مشخصاتش ثبت مي كند")},
            {names::kTestButton, QStringLiteral("كد آزمودني را مي پرسد و آزمون را براي پاسخ دادن باز مي كند")},
            {names::kScoringButton, QStringLiteral("پاسخ هاي آزمودني را نمره گذاري مي كند و پروفايل او را مي سازد")},
            {names::kLookupButton, QStringLiteral("فهرست آزمودني ها را براي يافتن يا حذف كد نشان مي دهد")},
            {names::kReportsButton, QStringLiteral("گزارش چند آزمودني را با هم به صورت PDF يا Word مي سازد")},
            {names::kAnswerSheetButton, QStringLiteral("پاسخ هاي پاسخنامه كاغذي را وارد مي كند")},
            {names::kFileButton,
             QStringLiteral("پاسخ هاي آزمودني را از فايل نرم افزار آزمودني يا فايل اكسل وارد مي كند")},
            {names::kSettingsButton, QStringLiteral("پوسته، مشخصات كلينيك، سوالات و ديگر تنظيمات را باز مي كند")},
            {names::kAboutButton, QStringLiteral("نسخه برنامه و راه هاي تماس با ما را نشان مي دهد")},
            {names::kUpdateButton, QStringLiteral("نسخه تازه برنامه را جستجو و دانلود مي كند")},
            {names::kExitButton, QStringLiteral("پنجره خروج را باز مي كند؛ پيش از خروج مي توان نسخه پشتيبان گرفت")},
        });

    for (const auto& [name, hint] : hints()) {
        auto* b = m_menuPanel->findChild<QPushButton*>(QLatin1String(name));
        b->installEventFilter(this);
        m_hintButtons << b;
    }

    connect(m_registerButton, &QPushButton::clicked, this, &MainWindow::openRegistration);
    connect(testButton, &QPushButton::clicked, this, &MainWindow::startTest);
    connect(scoringButton, &QPushButton::clicked, this, &MainWindow::openScoring);
    connect(m_lookupButton, &QPushButton::clicked, this, &MainWindow::openLookup);
    connect(reportsButton, &QPushButton::clicked, this, [this] {
        panelReset();
        report::ReportsWindow reports(m_services, this);
        reports.run();
    });
    connect(answerSheetButton, &QPushButton::clicked, this, [this] {
        panelReset();
        capture::AnswerSheetWindow sheet(m_services, codeLabelText(), this);
        sheet.run();
    });
    connect(fileButton, &QPushButton::clicked, this, [this] {
        panelReset();
        capture::FileExchangeWindow files(m_services, this);
        files.run();
    });
    connect(updateButton, &QPushButton::clicked, this, &MainWindow::openUpdate);
    connect(settingsButton, &QPushButton::clicked, this, &MainWindow::openSettingsMenu);
    connect(aboutButton, &QPushButton::clicked, this, &MainWindow::openAbout);
    connect(m_exitButton, &QPushButton::clicked, this, &MainWindow::requestExit);
}

void MainWindow::placePanel(QWidget* panel, const QRect& twips)
{
    widgetkit::castShadow(panel);
    panel->setProperty("twips", twips);
    // Its place as drawn; showPanel() fits it to the skin when it opens. Fitting a hidden panel here
    // would polish it twice (again when the skin comes) before the window is first painted.
    panel->setGeometry(twipsToPixels(twips.left()), twipsToPixels(twips.top()), twipsToPixels(twips.width()),
                       twipsToPixels(twips.height()));
    // However a panel closes (its own buttons, a reset), the banner and links come back.
    panel->installEventFilter(this);
}

void MainWindow::fitPanel(QWidget* panel)
{
    // A panel takes the place of the banner and links: below the title band and the version,
    // beside the menu, so it covers nothing the user needs. It keeps its own size, or more where
    // Persian text in the current skin needs room.
    const QRect twips = panel->property("twips").toRect();
    panel->ensurePolished();
    if (panel->layout())
        panel->layout()->invalidate();
    const QSize hint = panel->sizeHint();
    QRect stage = stageRect();
    int width = std::min(std::max(twipsToPixels(twips.width()), hint.width()), stage.width());
    int height = std::min(std::max(twipsToPixels(twips.height()), hint.height()), stage.height());
    QWidget* menu = m_settingsPanels->builtMenu();
    if (panel == menu) {
        panel->setGeometry(stage.left() + (stage.width() - width) / 2, stage.top(), width, height);
        return;
    }
    if (panel != m_registrationPanel && panel != m_updatePanel && menu && menu->isVisibleTo(this)) {
        // A settings panel opens below the settings menu, or, when it is too tall for that, in
        // the menu's place.
        const QRect below(stage.left(), menu->geometry().bottom() + 9, stage.width(),
                          stage.bottom() - menu->geometry().bottom() - 8);
        if (height <= below.height()) {
            stage = below;
        } else {
            // Comes back when this panel closes.
            m_menuCovered = true;
            menu->hide();
        }
    }
    panel->setGeometry(stage.left() + (stage.width() - width) / 2, stage.top() + (stage.height() - height) / 2, width,
                       height);
}

bool MainWindow::isAnyPanelOpen() const
{
    bool panelOpen = false;
    for (QWidget* panel : panels())
        panelOpen = panelOpen || (panel && panel->isVisibleTo(this));
    return panelOpen;
}

void MainWindow::showHomeUnlessPanels()
{
    const bool panelOpen = isAnyPanelOpen();
    if (!panelOpen && m_updatePanelWaiting) {
        // Once the click that closed the panel is over: a menu button closes the open panels
        // before it opens its own.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_updatePanelWaiting && !isAnyPanelOpen()) {
                    m_updatePanelWaiting = false;
                    showPanel(m_updatePanel);
                }
            },
            Qt::QueuedConnection);
    }
    for (QWidget* home : m_home)
        home->setVisible(!panelOpen);
}

QList<QWidget*> MainWindow::panels() const
{
    QList<QWidget*> list = m_settingsPanels->builtPanels();
    list << m_updatePanel << m_registrationPanel;
    return list;
}

void MainWindow::showPanel(QWidget* panel)
{
    // Shown first: only then does the skin's style sheet give the panel its real size.
    panel->show();
    showHomeUnlessPanels();
    fitPanel(panel);
    panel->raise();
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool MainWindow::load(QString* error, bool checkVersion)
{
    // The checks and repairs come first: a program folder that cannot start changes nothing here.
    std::optional<StartupData> start = openProgramFolder(m_services.folder, error);
    if (!start)
        return false;
    m_databases = std::move(static_cast<ProgramDatabases&>(*start));
    m_settingsPanels->useDatabases(m_databases.main.get(), m_databases.settings.get(), m_databases.norms.get());
    m_settingsPanels->showClinicDetails(start->clinic);
    m_settingsPanels->fillShowLogo(start->showLogo);
    m_settingsPanels->startSkin(start->skinNumber);
    // The version check, once per start, ten seconds from now; not again when the window is
    // loaded afresh after a cancelled exit.
    if (checkVersion)
        m_versionTimer.start();
    // A missing or unreadable logo leaves the picture empty.
    m_settingsPanels->loadLogo();
    return true;
}

void MainWindow::unload()
{
    m_versionTimer.stop();
    m_settingsPanels->useDatabases(nullptr, nullptr, nullptr);
    m_databases = ProgramDatabases();
}

void MainWindow::showClinicDetails(const ClinicDetails& details)
{
    showClinicTitle(details.name);
    showCodeWord(details.codeWord);
    m_contactBlock = velor::shell::contactBlock(details.contacts());
    m_contactLabel->setText(m_contactBlock);
}

void MainWindow::showCodeWord(const QString& word)
{
    if (word == m_codeWord)
        return;
    m_codeWord = word;
    m_lookupButton->setText(QStringLiteral("نمايش ") + word);
    m_codeLabel = QStringLiteral(":") + word;
    if (m_registrationPanel)
        m_registrationPanel->setCodeLabel(m_codeLabel);
    emit codeWordChanged(word);
}

// ---------------------------------------------------------------------------------------------
// What other windows read

QString MainWindow::clinicName() const
{
    return m_settingsPanels->shownClinicDetails().name;
}

QString MainWindow::clinicAddress() const
{
    return m_settingsPanels->shownClinicDetails().address;
}

report::ClinicDetails MainWindow::clinicDetails() const
{
    return report::ClinicDetails{clinicName(), clinicAddress(), contactBlock(), logo().toImage(), showLogo()};
}

QString MainWindow::contactBlock() const
{
    return m_contactBlock;
}

QString MainWindow::codeWord() const
{
    return m_codeWord;
}

QString MainWindow::codeLabelText() const
{
    return m_codeLabel;
}

QPixmap MainWindow::logo() const
{
    return m_settingsPanels->logo();
}

bool MainWindow::showLogo() const
{
    return m_settingsPanels->showLogo();
}

QString MainWindow::skinNumber() const
{
    return m_settingsPanels->skinNumber();
}

// ---------------------------------------------------------------------------------------------
// Menu

void MainWindow::panelReset()
{
    m_menuCovered = false;
    // Every panel, the update panel too: panels never lie over one another.
    QList<QWidget*> open = m_settingsPanels->builtPanels();
    open << m_registrationPanel << m_updatePanel;
    for (QWidget* panel : open) {
        if (panel)
            panel->hide();
    }
    m_registerButton->setEnabled(true);
}

void MainWindow::notYetAvailable()
{
    m_services.messages->show(Message::selfClosing(QStringLiteral("اين بخش در نسخه بعدي فعال مي شود"), 2000));
}

void MainWindow::openRegistration()
{
    panelReset();
    if (!examinees())
        return;
    showPanel(registrationPanel());
    m_registrationPanel->start(*examinees());
    m_registerButton->setEnabled(false);
}

void MainWindow::registrationClosed()
{
    // Saved or cancelled: the panel closes; the views read the tables afresh on every use.
    panelReset();
    // The keyboard stays in the menu, on the button that registers the next examinee.
    m_registerButton->setFocus(Qt::OtherFocusReason);
}

void MainWindow::startTest()
{
    panelReset();
    if (!examinees() || !hasAnswerRows(*examinees()))
        return;
    const std::optional<QString> answer =
        m_services.dialogs->askText(this, QStringLiteral("Enter Code "), QStringLiteral(" Plese Insert Code "));
    const ExamineeChoice choice = chooseExaminee(*examinees(), answer.value_or(QString()));
    if (!choice) {
        m_services.messages->show(*choice.refusal);
        return;
    }
    const QString& code = choice.code;
    // The examinee's answer rows exist before the test window writes into them.
    QString error;
    if (!ensureAnswerRows(*examinees(), code, &error)) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("رديف پاسخهاي آزمودني ساخته نشد و آزمون باز نمي شود.\n") + error,
            MessageIcon::Warning));
        return;
    }
    capture::TestWindow test(m_services, code, codeLabelText(), this);
    test.run();
    test.resetToStartPage();
}

void MainWindow::openScoring()
{
    if (!examinees() || examineeCount(*examinees()) == 0) {
        // Nothing to score yet: said, rather than a button that seems to do nothing.
        m_services.messages->show(
            Message::waiting(QLatin1String(kProgramTitle),
                             QStringLiteral("هنوز هيچ آزمودني ثبت نام نشده است. ابتدا آزمودني را ثبت نام كنيد."),
                             MessageIcon::Information));
        return;
    }
    panelReset();
    auto* scoring = new scoring::ScoringWindow(
        m_services, [this] { return clinicDetails(); }, this);
    scoring->setAttribute(Qt::WA_DeleteOnClose);
    if (!scoring->isReady()) {
        // The window has said why it cannot score; the main window stays as it was.
        scoring->deleteLater();
        return;
    }
    scoring->setProfileOpener([this](const ProfileRecord& record, QWidget* scoringWindow) {
        // Closing the profile shows the scoring window again; the profile goes with it.
        auto* profile = new profile::ProfileWindow(
            m_services, [this] { return clinicDetails(); }, scoringWindow);
        profile->setAttribute(Qt::WA_DeleteOnClose);
        profile->open(record, scoringWindow);
    });
    // However the scoring window closes, the main window comes back.
    connect(scoring, &scoring::ScoringWindow::closed, this, &QWidget::show);
    scoring->show();
    hide();
}

void MainWindow::openUpdate()
{
    panelReset();
    update::UpdateWindow updateWindow(m_services, this);
    // Accepted: a newer release is out, and the download window takes over.
    if (widgetkit::runModal(m_services, updateWindow) != QDialog::Accepted)
        return;
    // A window of its own rather than a child, so that this window can be disabled beneath it.
    auto* progress = new update::ProgressWindow(m_services);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress = progress;
    setEnabled(false);
    connect(progress, &QObject::destroyed, this, [this] { setEnabled(true); });
    connect(progress, &update::ProgressWindow::installerStarted, this, &MainWindow::endRequested);
    progress->show();
}

void MainWindow::openLookup()
{
    if (!examinees() || !hasAnswerRows(*examinees()))
        return;
    panelReset();
    registry::LookupWindow lookup(m_services, this);
    lookup.run();
}

void MainWindow::openSettingsMenu()
{
    m_settingsPanels->openMenu();
}

void MainWindow::openAbout()
{
    panelReset();
    auto* about = new AboutWindow(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

void MainWindow::requestExit()
{
    panelReset();
    m_leaving = true;
    emit exitRequested();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_leaving) {
        panelReset();
        m_leaving = true;
        emit exitRequested();
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Hint bar and banner

void MainWindow::showHint(const QString& hint)
{
    m_hint->setText(hint);
    m_hint->show();
    m_hint->raise();
}

void MainWindow::hideHint()
{
    m_hint->clear();
    m_hint->hide();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::HideToParent && panels().contains(static_cast<QWidget*>(watched))) {
        if (m_menuCovered && m_settingsPanels->bringsMenuBack(watched)) {
            m_menuCovered = false;
            showPanel(m_settingsPanels->menu());
        }
        showHomeUnlessPanels();
    }
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        for (const auto& [name, hint] : hints()) {
            if (watched->objectName() != QLatin1String(name))
                continue;
            // Leaving a button takes its hint along, wherever the mouse goes next.
            if (event->type() == QEvent::Enter)
                showHint(hint);
            else
                hideHint();
            return false;
        }
    }
    // Moves over a button reach the panel too (buttons do not track the mouse); only its
    // background empties the bar.
    if (watched == m_menuPanel && event->type() == QEvent::MouseMove &&
        !m_menuPanel->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        hideHint();
    if (watched == m_banner && event->type() == QEvent::MouseButtonRelease) {
        // One message, not three, when the pages are not set.
        bool opened = false;
        for (const QUrl& url : m_services.web.bannerPages) {
            if (widgetkit::isUsableAddress(url)) {
                widgetkit::followLink(m_services, url);
                opened = true;
            }
        }
        if (!opened)
            widgetkit::followLink(m_services, QUrl());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    placeBanner();
    QWidget::showEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc is the exit button's key, wherever the focus is.
    if (event->key() == Qt::Key_Escape) {
        m_exitButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* under = childAt(event->position().toPoint());
    if (!under || !m_hintButtons.contains(under))
        hideHint();
    QWidget::mouseMoveEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Version check

void MainWindow::runVersionCheck()
{
    m_versionTimer.stop();
    if (!m_versionCheck) {
        m_versionCheck = new update::VersionCheck(this);
        connect(m_versionCheck, &update::VersionCheck::finished, this, [this](bool newer) {
            if (newer) {
                updatePanel();
                m_newerRelease->setText(
                    QStringLiteral("نسخه %1 نرم افزار منتشر شده است.").arg(m_versionCheck->newerRelease()));
                // Over the home page only: an open panel is never covered; it waits until that closes.
                m_updatePanelWaiting = true;
                showHomeUnlessPanels();
            }
            emit versionCheckFinished(newer);
        });
    }
    m_versionCheck->start(m_services.web.versionFile, packedVersion());
}

} // namespace velor::shell
