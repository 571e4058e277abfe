#include "shell/ui/main_window.h"

#include "capture/ui/answer_sheet_window.h"
#include "capture/ui/file_exchange_window.h"
#include "capture/ui/test_window.h"
#include "common/version.h"
#include "content/installer.h"
#include "content/inventory_content.h"
#include "update/ui/progress_window.h"
#include "update/ui/update_window.h"
#include "update/version_check.h"
#include "profile/ui/profile_window.h"
#include "registry/examinee_selection.h"
#include "registry/ui/lookup_window.h"
#include "registry/ui/registration_panel.h"
#include "scoring/ui/scoring_window.h"
#include "shell/ui/about_window.h"
#include "shell/ui/pictures.h"
#include "shell/shell_rules.h"
#include "shell/startup.h"
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "storage/skin_files.h"
#include "widgetkit/number_filter.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velor::shell {

namespace {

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
        {"Command1", QStringLiteral(" شما بايد هر آزمودني را ابتدا ثبت نام کرده و سپس روي دکمه اجراي تست کليک کرده و "
                                    "کد آزمودني را وارد کنيد")},
        {"Command2",
         QStringLiteral(" جهت جواب دادن به سؤالها روي اين دکمه کليک کنيد و کد آزمودني مورد نظر را وارد کنيد ")},
        {"Command3", QStringLiteral(" جهت نمره گذاري ، محاسبات و ترسيم پروفابل روي اين دکمه کليک کنيد")},
        {"Command4",
         QStringLiteral(
             " درصورتيکه کد آزمودني را فراموش کرده ايد با کليک بر روي  اين قسمت مي توانيد آن را بدست بياوريد")},
        {"Command9", QStringLiteral("با کليک بر روي اين دکمه شمامي توانيد:1- تم برنامه را عوض کنيد 2- نام و آدرس "
                                    "کلينيک را وارد کنيد 3- سوالات پرسشنامه را ويرايش نماييد")},
    };
    return list;
}

QLineEdit* box(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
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
                           {"Frm1", QStringLiteral("VELOR"),
                            Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint});
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(twipsToPixels(kWindowWidth), twipsToPixels(kWindowHeight));
    setMouseTracking(true);
    m_versionTimer.setObjectName(QStringLiteral("versionTimer"));
    m_versionTimer.setSingleShot(true);
    m_versionTimer.setInterval(10000);
    connect(&m_versionTimer, &QTimer::timeout, this, &MainWindow::runVersionCheck);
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
    m_title->setObjectName(QStringLiteral("lblClinic"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.9);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setGeometry(12, 8, kContentRight - 24, 52);

    // The version, at the left below the title.
    auto* versionRow = new QWidget(this);
    versionRow->setObjectName(QStringLiteral("versionRow"));
    auto* versionLayout = new QHBoxLayout(versionRow);
    versionLayout->setContentsMargins(0, 0, 0, 0);
    auto* versionCaption = new QLabel(QStringLiteral("ورژن نرم افزار شما"), versionRow);
    versionCaption->setObjectName(QStringLiteral("lblVersionCaption"));
    auto* version = new QLabel(versionText(), versionRow);
    version->setObjectName(QStringLiteral("lblVersion"));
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
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setWordWrap(true);
    // Absolute: in a right-to-left window a plain AlignRight lands on the left.
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_hint->setFrameShape(QFrame::StyledPanel);
    m_hint->setMargin(4);
    // Under the banner and links, beside the menu column.
    m_hint->setGeometry(10, twipsToPixels(kWindowHeight) - 8 - kHintHeight, kContentRight - 12, kHintHeight);
    m_hint->hide();

    m_txtmosh = new QLabel(this);
    m_txtmosh->setObjectName(QStringLiteral("Txtmosh"));
    m_txtmosh->hide();
}

registry::RegistrationPanel* MainWindow::registrationPanel()
{
    if (m_frame10)
        return m_frame10;
    m_frame10 = new registry::RegistrationPanel(*m_services.messages, this);
    m_frame10->setCodeLabel(m_codeLabel);
    connect(m_frame10, &registry::RegistrationPanel::saved, this, &MainWindow::registrationClosed);
    connect(m_frame10, &registry::RegistrationPanel::cancelled, this, &MainWindow::registrationClosed);
    placePanel(m_frame10, 1200, 780, 6975, 2895);
    m_frame10->hide();
    return m_frame10;
}

QGroupBox* MainWindow::updatePanel()
{
    if (m_frame3)
        return m_frame3;
    m_frame3 = new QGroupBox(QStringLiteral("آپديت جديد نرم افزار"), this);
    m_frame3->setObjectName(QStringLiteral("Frame3"));
    auto* updateLayout = new QVBoxLayout(m_frame3);
    auto* advice = new QLabel(QStringLiteral("قبل از بروزرساني حتما بكاپ بگيريد"), m_frame3);
    advice->setWordWrap(true);
    auto* command18 = widgetkit::namedButton("Command18", QStringLiteral("بستن"), m_frame3);
    connect(command18, &QPushButton::clicked, m_frame3, &QWidget::hide);
    updateLayout->addWidget(advice);
    updateLayout->addWidget(command18, 0, Qt::AlignLeft);
    placePanel(m_frame3, 240, 6000, 4500, 1500);
    m_frame3->hide();
    return m_frame3;
}

void MainWindow::buildLinks()
{
    auto* picture1 = new QLabel(this);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setGeometry(QRect(QPoint(24, stageRect().top()), bannerSize()));
    m_picture1 = picture1;
    picture1->setCursor(Qt::PointingHandCursor);
    picture1->setToolTip(QStringLiteral("جهت ورود به سايت کليک کنيد"));
    picture1->setAccessibleName(picture1->toolTip());
    picture1->installEventFilter(this);

    auto* invitation =
        new QLabel(QStringLiteral("براي اطلاع از بروزرساني ها و نسخه هاي جديد برنامه، عضو کانال ما شويد."), this);
    invitation->setObjectName(QStringLiteral("lblChannel"));
    invitation->setWordWrap(true);
    invitation->setAlignment(Qt::AlignCenter);
    invitation->setGeometry(24, picture1->geometry().bottom() + 13, kContentRight - 48, 30);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("linkRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* channel = widgetkit::namedButton("Cmandkanal", QStringLiteral("عضويت در کانال"), row);
    auto* list = widgetkit::namedButton("Command13", QStringLiteral("دانلود ليست نرم افزار "), row);
    auto* help = widgetkit::namedButton("CmdHelp", QStringLiteral("راهنما و پرسش و پاسخ"), row);
    // The guide is a page in the program folder: no connection needed.
    help->setToolTip(QStringLiteral("راهنماي استفاده از برنامه و پرسش و پاسخ"));
    for (QPushButton* b : {channel, list, help}) {
        b->setMinimumHeight(32);
        layout->addWidget(b);
    }
    row->setGeometry(60, invitation->geometry().bottom() + 13, kContentRight - 120, 36);
    m_home = {picture1, invitation, row};

    connect(channel, &QPushButton::clicked, this,
            [this] { widgetkit::followLink(m_services, m_services.web.channel); });
    connect(list, &QPushButton::clicked, this,
            [this] { widgetkit::followLink(m_services, m_services.web.programList); });
    connect(help, &QPushButton::clicked, this, &MainWindow::openGuide);
}

void MainWindow::placeBanner()
{
    if (m_bannerPainting.valid())
        m_picture1->setPixmap(QPixmap::fromImage(m_bannerPainting.get()));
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
    m_menuPanel->setObjectName(QStringLiteral("menuPanel"));
    static_cast<QFrame*>(m_menuPanel)->setFrameShape(QFrame::StyledPanel);
    m_menuPanel->setMouseTracking(true);
    m_menuPanel->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_menuPanel);
    layout->setSpacing(7);
    layout->setContentsMargins(10, 12, 10, 12);
    // The whole height of the window, the buttons spread evenly over it.
    m_menuPanel->setGeometry(kContentRight + 8, 8, twipsToPixels(kWindowWidth) - kContentRight - 16,
                             twipsToPixels(kWindowHeight) - 16);

    m_command1 = menuButton("Command1", QStringLiteral("ثبت نام آزمودني"));
    auto* command2 = menuButton("Command2", QStringLiteral("اجراي تست"));
    auto* command3 = menuButton("Command3", QStringLiteral("کليد گذاري"));
    m_command4 = menuButton("Command4", QStringLiteral("نمايش کد آزمودني"));
    auto* command11 = menuButton("Command11", QStringLiteral("پاسخنامه"));
    auto* command5 = menuButton("Command5", QStringLiteral("فايل آزمودني"));
    auto* command9 = menuButton("Command9", QStringLiteral("تنظيمات"));
    auto* command12 = menuButton("Command12", QStringLiteral("درباره ما"));
    auto* command17 = menuButton("Command17", QStringLiteral("بروز رساني"));
    auto* command6 = menuButton("Command6", QStringLiteral("خروج"));
    m_command6 = command6;

    for (const auto& [name, hint] : hints()) {
        auto* b = m_menuPanel->findChild<QPushButton*>(QLatin1String(name));
        b->installEventFilter(this);
        m_hintButtons << b;
    }

    connect(m_command1, &QPushButton::clicked, this, &MainWindow::openRegistration);
    connect(command2, &QPushButton::clicked, this, &MainWindow::startTest);
    connect(command3, &QPushButton::clicked, this, &MainWindow::openScoring);
    connect(m_command4, &QPushButton::clicked, this, &MainWindow::openLookup);
    connect(command11, &QPushButton::clicked, this, [this] {
        panelReset();
        capture::AnswerSheetWindow sheet(m_services, codeLabelText(), this);
        sheet.run();
    });
    connect(command5, &QPushButton::clicked, this, [this] {
        panelReset();
        capture::FileExchangeWindow files(m_services, this);
        files.run();
    });
    connect(command17, &QPushButton::clicked, this, &MainWindow::openUpdate);
    connect(command9, &QPushButton::clicked, this, &MainWindow::openSettingsMenu);
    connect(command12, &QPushButton::clicked, this, &MainWindow::openAbout);
    connect(command6, &QPushButton::clicked, this, &MainWindow::requestExit);
}

void MainWindow::placePanel(QWidget* panel, int leftTwips, int topTwips, int widthTwips, int heightTwips)
{
    widgetkit::castShadow(panel);
    panel->setProperty("twips", QRect(leftTwips, topTwips, widthTwips, heightTwips));
    // Its place as drawn; showPanel() fits it to the skin when it opens. Fitting a hidden panel here
    // would polish it twice (again when the skin comes) before the window is first painted.
    panel->setGeometry(twipsToPixels(leftTwips), twipsToPixels(topTwips), twipsToPixels(widthTwips),
                       twipsToPixels(heightTwips));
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
    if (panel == m_frame8) {
        panel->setGeometry(stage.left() + (stage.width() - width) / 2, stage.top(), width, height);
        return;
    }
    if (panel != m_frame10 && panel != m_frame3 && m_frame8 && m_frame8->isVisibleTo(this)) {
        // A settings panel opens below the settings menu, or, when it is too tall for that, in
        // the menu's place.
        const QRect below(stage.left(), m_frame8->geometry().bottom() + 9, stage.width(),
                          stage.bottom() - m_frame8->geometry().bottom() - 8);
        if (height <= below.height()) {
            stage = below;
        } else {
            // Comes back when this panel closes.
            m_menuCovered = true;
            m_frame8->hide();
        }
    }
    panel->setGeometry(stage.left() + (stage.width() - width) / 2, stage.top() + (stage.height() - height) / 2, width,
                       height);
}

void MainWindow::showHomeUnlessPanels()
{
    bool panelOpen = false;
    for (QWidget* panel : panels())
        panelOpen = panelOpen || (panel && panel->isVisibleTo(this));
    for (QWidget* home : m_home)
        home->setVisible(!panelOpen);
}

QList<QWidget*> MainWindow::panels() const
{
    return {m_frame1, m_frame3, m_frame6, m_frame8, m_frame9, m_frame10};
}

void MainWindow::showPanel(QWidget* panel)
{
    // Shown first: only then does the skin's style sheet give the panel its real size.
    panel->show();
    showHomeUnlessPanels();
    fitPanel(panel);
    panel->raise();
}

QGroupBox* MainWindow::settingsMenu()
{
    if (m_frame8)
        return m_frame8;
    m_frame8 = new QGroupBox(QStringLiteral("تنظيمات"), this);
    m_frame8->setObjectName(QStringLiteral("Frame8"));
    auto* layout = new QHBoxLayout(m_frame8);
    layout->setSpacing(12);

    // Two columns of buttons beside the logo: the menu stays low, so the panel it opens fits below it.
    auto* buttons = new QGridLayout;
    auto* command68 = widgetkit::namedButton("Command68", QStringLiteral("تغيير تم برنامه"), m_frame8);
    auto* command67 = widgetkit::namedButton("Command67", QStringLiteral(" مشخصات کلينيک"), m_frame8);
    auto* command66 = widgetkit::namedButton("Command66", QStringLiteral("ويرايش سوالات"), m_frame8);
    auto* command65 = widgetkit::namedButton("Command65", QStringLiteral("انتخاب آرم کلينيک"), m_frame8);
    auto* command69 = widgetkit::namedButton("Command69", QStringLiteral("خروج"), m_frame8);
    auto* wordPath = widgetkit::namedButton("CmdWordPath", QStringLiteral("محل فايل Word"), m_frame8);
    int place = 0;
    for (QPushButton* b : {command68, command67, command66, command65, wordPath, command69}) {
        buttons->addWidget(b, place / 2, place % 2);
        ++place;
    }
    buttons->setRowStretch(3, 1);

    auto* logoColumn = new QVBoxLayout;
    m_picture2 = new QLabel(m_frame8);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture2->setFixedSize(twipsToPixels(2880), twipsToPixels(1815));
    m_picture2->setScaledContents(true);
    m_picture2->setFrameShape(QFrame::Box);
    auto* flagCaption = new QLabel(QStringLiteral("وضعيت نمايش آرم را مشخص نمائيد"), m_frame8);
    m_check1 = new QCheckBox(QStringLiteral("آرم را نمايش ندهد"), m_frame8);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_picture2->setPixmap(m_shownLogo);
    fillShowLogo(m_showLogo);
    logoColumn->addWidget(m_picture2, 0, Qt::AlignHCenter);
    logoColumn->addWidget(flagCaption);
    logoColumn->addWidget(m_check1);
    logoColumn->addStretch();

    layout->addLayout(buttons);
    layout->addLayout(logoColumn);
    placePanel(m_frame8, 3015, 3780, 5235, 3375);
    m_frame8->hide();

    connect(command68, &QPushButton::clicked, this, &MainWindow::openThemePanel);
    connect(command67, &QPushButton::clicked, this, &MainWindow::openClinicPanel);
    connect(command66, &QPushButton::clicked, this, &MainWindow::openItemEditor);
    connect(command65, &QPushButton::clicked, this, &MainWindow::chooseLogo);
    connect(wordPath, &QPushButton::clicked, this, &MainWindow::chooseWordDocumentPath);
    connect(command69, &QPushButton::clicked, this, &MainWindow::panelReset);
    connect(m_check1, &QCheckBox::toggled, this, &MainWindow::showLogoToggled);
    return m_frame8;
}

QGroupBox* MainWindow::themePanel()
{
    if (m_frame6)
        return m_frame6;
    m_frame6 = new QGroupBox(QStringLiteral("تغيير تم برنامه"), this);
    m_frame6->setObjectName(QStringLiteral("Frame6"));
    auto* layout = new QGridLayout(m_frame6);
    m_txtthema = box("Txtthema", m_frame6);
    m_txtthema->setAlignment(Qt::AlignCenter);
    m_txtthema->setAccessibleName(QStringLiteral("شماره پوسته"));
    widgetkit::NumberOnlyFilter::install(m_txtthema, *m_services.messages);
    auto* back = widgetkit::namedButton("Comdtback", QStringLiteral("قبلي"), m_frame6);
    auto* next = widgetkit::namedButton("Comdtnext", QStringLiteral("بعدي"), m_frame6);
    auto* command46 = widgetkit::namedButton("Command46", QStringLiteral("خروج"), m_frame6);
    layout->addWidget(back, 0, 0);
    layout->addWidget(m_txtthema, 0, 1);
    layout->addWidget(next, 0, 2);
    layout->addWidget(command46, 1, 0, 1, 3, Qt::AlignHCenter);
    placePanel(m_frame6, 3015, 1080, 3690, 2415);
    m_frame6->hide();

    // The number applies when typing settles, on Enter or on leaving the box: applying every
    // keystroke would turn an emptied box into 1 and the next digit into skin 1x.
    m_themeSettle = new QTimer(this);
    m_themeSettle->setObjectName(QStringLiteral("themeSettleTimer"));
    m_themeSettle->setSingleShot(true);
    m_themeSettle->setInterval(900);
    connect(m_themeSettle, &QTimer::timeout, this, [this] { themeTextChanged(m_txtthema->text()); });
    connect(m_txtthema, &QLineEdit::textEdited, this, [this] { m_themeSettle->start(); });
    connect(m_txtthema, &QLineEdit::editingFinished, this, [this] { themeTextChanged(m_txtthema->text()); });
    connect(back, &QPushButton::clicked, this, [this] { stepTheme(-1); });
    connect(next, &QPushButton::clicked, this, [this] { stepTheme(+1); });
    connect(command46, &QPushButton::clicked, m_frame6, &QWidget::hide);
    return m_frame6;
}

QGroupBox* MainWindow::clinicPanel()
{
    if (m_frame9)
        return m_frame9;
    m_frame9 = new QGroupBox(QStringLiteral(" مشخصات کلينيک"), this);
    m_frame9->setObjectName(QStringLiteral("Frame9"));
    auto* layout = new QGridLayout(m_frame9);
    layout->setVerticalSpacing(5);
    using C = ClinicDetails;
    const QList<std::tuple<const char*, QString C::*, QString>> rows = {
        {"Text31", &C::name, QStringLiteral(":نام كلينيك ")},    {"Text30", &C::address, QStringLiteral(" :آدرس")},
        {"Text24", &C::email, QStringLiteral(":ايميل")},         {"Text29", &C::messenger, QStringLiteral(" :تلگرام")},
        {"Text27", &C::photos, QStringLiteral(":اينستاگرام")},   {"Text14", &C::website, QStringLiteral(" :سايت")},
        {"Text28", &C::microblog, QStringLiteral(":تويتر")},     {"Text33", &C::phone, QStringLiteral(" :تلفن")},
        {"Text2", &C::codeWord, QStringLiteral(" :كد آزمودني")},
    };
    int row = 0;
    for (const auto& [name, member, caption] : rows) {
        QLineEdit* e = box(name, m_frame9);
        e->setMinimumWidth(280);
        e->setText(m_clinic.*member);
        QLabel* label = widgetkit::fieldLabel(caption, m_frame9);
        label->setObjectName(QStringLiteral("lbl") + QLatin1String(name));
        widgetkit::captionFor(label, e);
        layout->addWidget(label, row, 0);
        layout->addWidget(e, row, 1);
        m_clinicBoxes.append({member, e});
        ++row;
    }
    m_text31 = m_clinicBoxes[0].second;
    m_text2 = m_clinicBoxes[8].second;
    auto* buttons = new QHBoxLayout;
    auto* save = widgetkit::namedButton("Command64", QStringLiteral("ذخيره "), m_frame9);
    auto* cancel = widgetkit::namedButton("Command7", QStringLiteral("انصراف"), m_frame9);
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons, row, 0, 1, 2);
    placePanel(m_frame9, 1515, 540, 6725, 4890);
    m_frame9->hide();

    connect(m_text31, &QLineEdit::textChanged, this, &MainWindow::showClinicTitle);
    connect(m_text2, &QLineEdit::textChanged, this, &MainWindow::showCodeWord);
    connect(save, &QPushButton::clicked, this, &MainWindow::saveClinicDetails);
    connect(cancel, &QPushButton::clicked, this, &MainWindow::cancelClinicDetails);
    return m_frame9;
}

QGroupBox* MainWindow::itemEditor()
{
    if (m_frame1)
        return m_frame1;
    m_frame1 = new QGroupBox(QStringLiteral("ويرايش سوالات"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    auto* layout = new QGridLayout(m_frame1);
    auto* numberLabel = widgetkit::fieldLabel(QStringLiteral(": شماره سوال  "), m_frame1);
    m_text22 = box("Text22", m_frame1);
    m_text22->setAlignment(Qt::AlignCenter);
    m_text22->setMaximumWidth(70);
    widgetkit::captionFor(numberLabel, m_text22);
    widgetkit::NumberOnlyFilter::install(m_text22, *m_services.messages);
    auto* back = widgetkit::namedButton("CmdBack", QStringLiteral("<<<قبلي"), m_frame1);
    auto* next = widgetkit::namedButton("CmdNext", QStringLiteral("بعدي >>>"), m_frame1);
    m_text23 = new QPlainTextEdit(m_frame1);
    m_text23->setObjectName(QStringLiteral("Text23"));
    m_text23->setFixedHeight(84);
    m_text23->setAccessibleName(QStringLiteral("متن سوال"));
    widgetkit::alignPersian(m_text23);
    auto* save = widgetkit::namedButton("Command16", QStringLiteral("ذخيره "), m_frame1);
    auto* close = widgetkit::namedButton("Command15", QStringLiteral("بستن"), m_frame1);

    auto* top = new QHBoxLayout;
    top->addWidget(numberLabel);
    top->addWidget(m_text22);
    top->addStretch();
    top->addWidget(back);
    top->addWidget(next);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(close);
    bottom->addStretch();
    layout->addLayout(top, 0, 0);
    layout->addWidget(m_text23, 1, 0);
    layout->addLayout(bottom, 2, 0);
    placePanel(m_frame1, 990, 765, 7230, 2970);
    m_frame1->hide();

    connect(m_text22, &QLineEdit::textChanged, this, &MainWindow::itemNumberChanged);
    connect(back, &QPushButton::clicked, this, [this] { stepItem(-1); });
    connect(next, &QPushButton::clicked, this, [this] { stepItem(+1); });
    connect(save, &QPushButton::clicked, this, &MainWindow::saveItemText);
    connect(close, &QPushButton::clicked, this, &MainWindow::closeItemEditor);
    return m_frame1;
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool MainWindow::load(QString* error)
{
    // The checks and repairs come first: a program folder that cannot start changes nothing here.
    std::optional<StartupData> start = openProgramFolder(m_services.folder, error);
    if (!start)
        return false;
    m_main = std::move(start->main);
    m_server = std::move(start->server);
    m_settings = std::move(start->settings);
    m_norms = std::move(start->norms);
    m_skinNumber = start->skinNumber;
    showClinicDetails(start->clinic);
    fillShowLogo(start->showLogo);
    widgetkit::applySkin(this, m_services.folder, m_skinNumber);
    // The version check, once, ten seconds from now.
    m_versionTimer.start();
    // A missing or unreadable logo leaves the picture empty.
    loadLogo();
    return true;
}

void MainWindow::unload()
{
    m_versionTimer.stop();
    m_main.reset();
    m_server.reset();
    m_settings.reset();
    m_norms.reset();
}

void MainWindow::showClinicDetails(const ClinicDetails& details)
{
    m_clinic = details;
    // The title and the code-word captions follow the boxes, or the stored details while the
    // clinic panel has not been opened.
    for (const auto& [member, e] : m_clinicBoxes)
        e->setText(details.*member);
    showClinicTitle(details.name);
    showCodeWord(details.codeWord);
    m_contactBlock = velor::shell::contactBlock(details.contacts());
    m_txtmosh->setText(m_contactBlock);
}

ClinicDetails MainWindow::shownClinicDetails() const
{
    ClinicDetails shown = m_clinic;
    for (const auto& [member, e] : m_clinicBoxes)
        shown.*member = e->text();
    return shown;
}

void MainWindow::showCodeWord(const QString& word)
{
    if (word == m_codeWord)
        return;
    m_codeWord = word;
    m_command4->setText(QStringLiteral("نمايش ") + word);
    m_codeLabel = QStringLiteral(":") + word;
    if (m_frame10)
        m_frame10->setCodeLabel(m_codeLabel);
    emit codeWordChanged(word);
}

void MainWindow::fillShowLogo(bool set)
{
    m_showLogo = set;
    if (!m_check1)
        return;
    const QSignalBlocker block(m_check1);
    m_check1->setChecked(set);
    m_check1->setText(set ? QStringLiteral("آرم را نمايش دهد") : QStringLiteral("آرم را نمايش ندهد"));
}

void MainWindow::showLogoPicture(const QPixmap& picture)
{
    m_shownLogo = picture;
    if (m_picture2)
        m_picture2->setPixmap(picture);
}

void MainWindow::loadLogo()
{
    m_image1 = QPixmap();
    const QString path = programPath(m_services.folder, schema::kLogoPicture);
    if (QFileInfo::exists(path))
        m_image1.load(path);
    showLogoPicture(m_image1);
}

void MainWindow::reapplySkin()
{
    bool ok = false;
    const QString number = readSkinNumber(m_services.folder, &ok);
    if (ok && widgetkit::applySkin(this, m_services.folder, number))
        m_skinNumber = number;
}

// ---------------------------------------------------------------------------------------------
// What other windows read

QString MainWindow::clinicName() const
{
    return shownClinicDetails().name;
}

QString MainWindow::clinicAddress() const
{
    return shownClinicDetails().address;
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
    return m_shownLogo;
}

bool MainWindow::showLogo() const
{
    return m_showLogo;
}

// ---------------------------------------------------------------------------------------------
// Menu

void MainWindow::panelReset()
{
    m_menuCovered = false;
    for (QWidget* panel :
         {static_cast<QWidget*>(m_frame1), static_cast<QWidget*>(m_frame6), static_cast<QWidget*>(m_frame10),
          static_cast<QWidget*>(m_frame8), static_cast<QWidget*>(m_frame9)}) {
        if (panel)
            panel->hide();
    }
    m_command1->setEnabled(true);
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
    m_frame10->start(*examinees());
    m_command1->setEnabled(false);
}

void MainWindow::registrationClosed()
{
    // Saved or cancelled: the panel closes; the views read the tables afresh on every use.
    panelReset();
    // The keyboard stays in the menu, on the button that registers the next examinee.
    m_command1->setFocus(Qt::OtherFocusReason);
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
    if (!examinees() || examineeCount(*examinees()) == 0)
        return;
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
    update::UpdateWindow frmUpdate(m_services, this);
    // Accepted: a newer release is out, and the download window takes over.
    if (widgetkit::runModal(m_services, frmUpdate) != QDialog::Accepted)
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
    panelReset();
    showPanel(settingsMenu());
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
        if (m_menuCovered && (watched == m_frame9 || watched == m_frame1)) {
            m_menuCovered = false;
            showPanel(settingsMenu());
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
    if (watched->objectName() == QLatin1String("Picture1") && event->type() == QEvent::MouseButtonRelease) {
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
        m_command6->click();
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
            if (newer)
                showPanel(updatePanel());
            emit versionCheckFinished(newer);
        });
    }
    m_versionCheck->start(m_services.web.versionFile, packedVersion());
}

} // namespace velor::shell
