/*
 * Builds the settings menu and its panels on first use and carries what is entered to the
 * databases, the skin file, the logo file and the Word path setting. The menu's buttons, apart
 * from close, lead to methods that call openMenu first and then show a panel or a file dialog.
 * Clinic details, the logo and its flag can arrive before their controls exist, so members hold
 * them until the controls are built. Item texts, clinic details and the show-logo flag need
 * useDatabases to have supplied a database; the skin, the logo and the Word path use the program
 * folder.
 */
#include "shell/ui/settings_panels.h"

#include "backup/ui/automatic_backup_panel.h"
#include "capture/ui/test_lock_panel.h"
#include "report/word_document_setting.h"
#include "shell/shell_rules.h"
#include "storage/answer_encoding.h"
#include "storage/content_store.h"
#include "storage/database.h"
#include "storage/durable_file.h"
#include "storage/program_folder.h"
#include "storage/regular_file.h"
#include "storage/schema.h"
#include "storage/skin_files.h"
#include "widgetkit/number_filter.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velor::shell {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kMenu[] = "Frame8";
constexpr char kThemeButton[] = "Command68";
constexpr char kClinicButton[] = "Command67";
constexpr char kItemsButton[] = "Command66";
constexpr char kLogoButton[] = "Command65";
constexpr char kWordPathButton[] = "CmdWordPath";
constexpr char kAutomaticBackupButton[] = "CmdAutoBackup";
constexpr char kTestLockButton[] = "CmdTestLock";
constexpr char kMenuCloseButton[] = "Command69";
constexpr char kLogoPicture[] = "Picture2";
constexpr char kShowLogoBox[] = "Check1";
constexpr char kThemePanel[] = "Frame6";
constexpr char kSkinNumberBox[] = "Txtthema";
constexpr char kPreviousSkinButton[] = "Comdtback";
constexpr char kNextSkinButton[] = "Comdtnext";
constexpr char kThemeCloseButton[] = "Command46";
constexpr char kThemeSettleTimer[] = "themeSettleTimer";
constexpr char kClinicPanel[] = "Frame9";
constexpr char kClinicNameBox[] = "Text31";
constexpr char kAddressBox[] = "Text30";
constexpr char kEmailBox[] = "Text24";
constexpr char kMessengerBox[] = "Text29";
constexpr char kPhotosBox[] = "Text27";
constexpr char kWebsiteBox[] = "Text14";
constexpr char kMicroblogBox[] = "Text28";
constexpr char kPhoneBox[] = "Text33";
constexpr char kCodeWordBox[] = "Text2";
constexpr char kClinicNameCaption[] = "lblText31";
constexpr char kAddressCaption[] = "lblText30";
constexpr char kEmailCaption[] = "lblText24";
constexpr char kMessengerCaption[] = "lblText29";
constexpr char kPhotosCaption[] = "lblText27";
constexpr char kWebsiteCaption[] = "lblText14";
constexpr char kMicroblogCaption[] = "lblText28";
constexpr char kPhoneCaption[] = "lblText33";
constexpr char kCodeWordCaption[] = "lblText2";
constexpr char kClinicSaveButton[] = "Command64";
constexpr char kClinicCancelButton[] = "Command7";
constexpr char kItemEditor[] = "Frame1";
constexpr char kItemNumberBox[] = "Text22";
constexpr char kPreviousItemButton[] = "CmdBack";
constexpr char kNextItemButton[] = "CmdNext";
constexpr char kItemTextEdit[] = "Text23";
constexpr char kItemSaveButton[] = "Command16";
constexpr char kItemCloseButton[] = "Command15";
} // namespace names

using widgetkit::twipsToPixels;

// The inclusive range of item numbers, shared by itemNumberChanged and stepItem so that typing and
// stepping are held to the same limits.
constexpr int kFirstItem = 1;
constexpr int kLastItem = answers::kItemCount;

// The parent owns the returned box. The name goes on at once because the panels' boxes are found
// by object name.
QLineEdit* box(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// The text tells the user that what was typed is still in the window, so a caller has to leave its
// panel open and its boxes untouched after a failed save. Both callers return before they hide or
// refill anything. An empty detail adds no blank paragraph.
Message saveFailed(const QString& what, const QString& detail)
{
    QString text = what + QStringLiteral("\nآنچه وارد کرده ايد در پنجره باقي مانده است؛ دوباره ذخيره کنيد.");
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    return Message::waiting(QStringLiteral("خطا"), text, MessageIcon::Warning);
}

// A picture as a JPEG of its own: transparent parts become white rather than black.
QImage opaque(const QImage& picture)
{
    // RGB32 has no alpha channel, so the white fill has to come first: the picture is then blended
    // over it, and a half-transparent black pixel ends up mid-grey.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

} // namespace

// The window becomes the QObject parent and so deletes this object. The panels are children of the
// same window, not of this object.
SettingsPanels::SettingsPanels(const widgetkit::Services& services, QWidget* window, Layout layout)
    : QObject(window), m_services(services), m_window(window), m_layout(std::move(layout))
{}

// The pointers are borrowed, not owned. Each can be null, and the methods that use them test for
// that first, so this has to be called again whenever the window opens or drops its databases.
void SettingsPanels::useDatabases(Database* main, Database* settings, Database* norms)
{
    m_main = main;
    m_settings = settings;
    m_norms = norms;
}

// ---------------------------------------------------------------------------------------------
// Building the panels

QGroupBox* SettingsPanels::menu()
{
    if (m_menu)
        return m_menu;
    // The member is set before the controls are filled, and later calls return this same box, so
    // the signals below are connected only once.
    m_menu = new QGroupBox(QStringLiteral("تنظيمات"), m_window);
    m_menu->setObjectName(QLatin1String(names::kMenu));
    auto* layout = new QHBoxLayout(m_menu);
    layout->setSpacing(12);

    // Two columns of buttons beside the logo: the menu stays low, so the panel it opens fits below it.
    auto* buttons = new QGridLayout;
    auto* theme = widgetkit::namedButton(names::kThemeButton, QStringLiteral("تغيير تم برنامه"), m_menu);
    auto* clinic = widgetkit::namedButton(names::kClinicButton, QStringLiteral(" مشخصات کلينيک"), m_menu);
    auto* items = widgetkit::namedButton(names::kItemsButton, QStringLiteral("ويرايش سوالات"), m_menu);
    auto* logo = widgetkit::namedButton(names::kLogoButton, QStringLiteral("انتخاب آرم کلينيک"), m_menu);
    auto* close = widgetkit::namedButton(names::kMenuCloseButton, QStringLiteral("خروج"), m_menu);
    auto* wordPath = widgetkit::namedButton(names::kWordPathButton, QStringLiteral("محل فايل Word"), m_menu);
    auto* automaticBackup =
        widgetkit::namedButton(names::kAutomaticBackupButton, QStringLiteral("پشتيبان گيري خودکار"), m_menu);
    auto* testLock = widgetkit::namedButton(names::kTestLockButton, QStringLiteral("قفل صفحه آزمون"), m_menu);
    int place = 0;
    // Fills the grid row by row, two to a row: the button at place 5, automatic backup, gets row 5
    // / 2 = 2 and column 5 % 2 = 1. The order of this list is therefore the order on screen.
    for (QPushButton* b : {theme, clinic, items, logo, wordPath, automaticBackup, testLock, close}) {
        buttons->addWidget(b, place / 2, place % 2);
        ++place;
    }
    // Eight buttons fill rows 0 to 3, so the empty row 4 takes up spare height and keeps the
    // buttons together at the top. A ninth button would land in row 4 and this index would have to
    // move.
    buttons->setRowStretch(4, 1);

    auto* logoColumn = new QVBoxLayout;
    m_logoPicture = new QLabel(m_menu);
    m_logoPicture->setObjectName(QLatin1String(names::kLogoPicture));
    m_logoPicture->setFixedSize(twipsToPixels(2880), twipsToPixels(1815));
    // The pixmap is stretched to the label's fixed size without keeping its proportions, so a logo
    // of any size fills the frame.
    m_logoPicture->setScaledContents(true);
    m_logoPicture->setFrameShape(QFrame::Box);
    auto* flagCaption = new QLabel(QStringLiteral("وضعيت نمايش آرم را مشخص نمائيد"), m_menu);
    m_showLogoBox = new QCheckBox(QStringLiteral("آرم را نمايش ندهد"), m_menu);
    m_showLogoBox->setObjectName(QLatin1String(names::kShowLogoBox));
    // The logo and the flag may have been loaded before the menu existed; showLogoPicture and
    // fillShowLogo then only stored them, and they reach the controls here.
    m_logoPicture->setPixmap(m_shownLogo);
    fillShowLogo(m_showLogo);
    logoColumn->addWidget(m_logoPicture, 0, Qt::AlignHCenter);
    logoColumn->addWidget(flagCaption);
    logoColumn->addWidget(m_showLogoBox);
    logoColumn->addStretch();

    layout->addLayout(buttons);
    layout->addLayout(logoColumn);
    widgetkit::describeControls(
        m_menu,
        {
            {names::kThemeButton, QStringLiteral("پوسته و رنگ هاي برنامه را عوض مي كند")},
            {names::kClinicButton, QStringLiteral("نام، نشاني و راه هاي تماس كلينيك را براي گزارش ها ويرايش مي كند")},
            {names::kItemsButton, QStringLiteral("متن سوال هاي پرسشنامه را يكي يكي ويرايش مي كند")},
            {names::kLogoButton, QStringLiteral("تصويري را به عنوان آرم كلينيك در گزارش ها برمي گزيند")},
            {names::kWordPathButton,
             QStringLiteral("نام و جاي فايلي را كه خروجي Word پروفايل در آن نوشته مي شود برمي گزيند")},
            {names::kAutomaticBackupButton,
             QStringLiteral("پشتيبان گيري روزانه خودكار را روشن، خاموش يا تنظيم مي كند")},
            {names::kTestLockButton,
             QStringLiteral("صفحه آزمون را با رمز درمانگر قفل مي كند تا آزمودني از آن بيرون نرود")},
            {names::kMenuCloseButton, QStringLiteral("تنظيمات را مي بندد")},
            {names::kShowLogoBox, QStringLiteral("زده: آرم كلينيك در پروفايل ديده مي شود؛ برداشته: ديده نمي شود")},
        });
    m_layout.place(m_menu, QRect(3015, 3780, 5235, 3375));
    // A child widget that was never hidden explicitly would appear together with the window, so
    // each panel is hidden as soon as it is placed.
    m_menu->hide();

    connect(theme, &QPushButton::clicked, this, &SettingsPanels::openThemePanel);
    connect(clinic, &QPushButton::clicked, this, &SettingsPanels::openClinicPanel);
    connect(items, &QPushButton::clicked, this, &SettingsPanels::openItemEditor);
    connect(logo, &QPushButton::clicked, this, &SettingsPanels::chooseLogo);
    connect(wordPath, &QPushButton::clicked, this, &SettingsPanels::chooseWordDocumentPath);
    connect(automaticBackup, &QPushButton::clicked, this, &SettingsPanels::openAutomaticBackupPanel);
    connect(testLock, &QPushButton::clicked, this, &SettingsPanels::openTestLockPanel);
    connect(close, &QPushButton::clicked, this, [this] { m_layout.closeAll(); });
    // Connected after fillShowLogo has set the first state, so that building the menu does not
    // write the flag back to the norms file.
    connect(m_showLogoBox, &QCheckBox::toggled, this, &SettingsPanels::showLogoToggled);
    return m_menu;
}

// Builds the skin panel once. Three routes lead to themeTextChanged: the settle timer, the end of
// editing and the two step buttons. The box has no number yet; openThemePanel puts the current one
// in.
QGroupBox* SettingsPanels::themePanel()
{
    if (m_themePanel)
        return m_themePanel;
    m_themePanel = new QGroupBox(QStringLiteral("تغيير تم برنامه"), m_window);
    m_themePanel->setObjectName(QLatin1String(names::kThemePanel));
    auto* layout = new QGridLayout(m_themePanel);
    m_skinNumberBox = box(names::kSkinNumberBox, m_themePanel);
    m_skinNumberBox->setAlignment(Qt::AlignCenter);
    m_skinNumberBox->setAccessibleName(QStringLiteral("شماره پوسته"));
    widgetkit::NumberOnlyFilter::install(m_skinNumberBox, *m_services.messages);
    auto* back = widgetkit::namedButton(names::kPreviousSkinButton, QStringLiteral("قبلي"), m_themePanel);
    auto* next = widgetkit::namedButton(names::kNextSkinButton, QStringLiteral("بعدي"), m_themePanel);
    auto* close = widgetkit::namedButton(names::kThemeCloseButton, QStringLiteral("خروج"), m_themePanel);
    layout->addWidget(back, 0, 0);
    layout->addWidget(m_skinNumberBox, 0, 1);
    layout->addWidget(next, 0, 2);
    layout->addWidget(close, 1, 0, 1, 3, Qt::AlignHCenter);
    widgetkit::describeControls(
        m_themePanel,
        {
            {names::kSkinNumberBox, QStringLiteral("شماره پوسته برنامه؛ با نوشتن شماره، پوسته همان لحظه عوض مي شود")},
            {names::kPreviousSkinButton, QStringLiteral("پوسته پيش از اين را نشان مي دهد")},
            {names::kNextSkinButton, QStringLiteral("پوسته پس از اين را نشان مي دهد")},
            {names::kThemeCloseButton, QStringLiteral("تغيير پوسته را مي بندد و پوسته برگزيده مي ماند")},
        });
    m_layout.place(m_themePanel, QRect(3015, 1080, 3690, 2415));
    m_themePanel->hide();

    // The number applies when typing settles, on Enter or on leaving the box: applying every
    // keystroke would turn an emptied box into 1 and the next digit into skin 1x.
    m_themeSettle = new QTimer(this);
    // The timer belongs to this object and not to the panel, so a number typed just before the
    // panel is hidden is still applied when the time runs out.
    m_themeSettle->setObjectName(QLatin1String(names::kThemeSettleTimer));
    m_themeSettle->setSingleShot(true);
    // Each keystroke restarts these 900 ms. Typing 1 and then 2 half a second later applies skin
    // 12 once, 900 ms after the 2, and never skin 1.
    m_themeSettle->setInterval(900);
    connect(m_themeSettle, &QTimer::timeout, this, [this] { themeTextChanged(m_skinNumberBox->text()); });
    // textEdited is emitted for typing but not for setText, so the corrections made in
    // themeTextChanged and the number set by openThemePanel do not start the timer.
    connect(m_skinNumberBox, &QLineEdit::textEdited, this, [this] { m_themeSettle->start(); });
    connect(m_skinNumberBox, &QLineEdit::editingFinished, this, [this] { themeTextChanged(m_skinNumberBox->text()); });
    connect(back, &QPushButton::clicked, this, [this] { stepTheme(-1); });
    connect(next, &QPushButton::clicked, this, [this] { stepTheme(+1); });
    connect(close, &QPushButton::clicked, m_themePanel, &QWidget::hide);
    return m_themePanel;
}

// Builds the clinic panel once from a table that ties each box to a field of ClinicDetails. The
// table also fills m_clinicBoxes, which showClinicDetails, shownClinicDetails and
// saveClinicDetails loop over, so a new detail needs a row here to be shown and saved.
QGroupBox* SettingsPanels::clinicPanel()
{
    if (m_clinicPanel)
        return m_clinicPanel;
    m_clinicPanel = new QGroupBox(QStringLiteral(" مشخصات کلينيک"), m_window);
    m_clinicPanel->setObjectName(QLatin1String(names::kClinicPanel));
    auto* layout = new QGridLayout(m_clinicPanel);
    layout->setVerticalSpacing(5);
    using C = ClinicDetails;
    using namespace names;
    // Each row holds the box name, the caption name, the field and the caption text. The order
    // matters twice: it is the order on screen, and the name and the code word are picked out
    // below by their positions 0 and 8.
    const QList<std::tuple<const char*, const char*, QString C::*, QString>> rows = {
        {kClinicNameBox, kClinicNameCaption, &C::name, QStringLiteral(":نام كلينيك ")},
        {kAddressBox, kAddressCaption, &C::address, QStringLiteral(" :آدرس")},
        {kEmailBox, kEmailCaption, &C::email, QStringLiteral(":ايميل")},
        {kMessengerBox, kMessengerCaption, &C::messenger, QStringLiteral(" :تلگرام")},
        {kPhotosBox, kPhotosCaption, &C::photos, QStringLiteral(":اينستاگرام")},
        {kWebsiteBox, kWebsiteCaption, &C::website, QStringLiteral(" :سايت")},
        {kMicroblogBox, kMicroblogCaption, &C::microblog, QStringLiteral(":تويتر")},
        {kPhoneBox, kPhoneCaption, &C::phone, QStringLiteral(" :تلفن")},
        {kCodeWordBox, kCodeWordCaption, &C::codeWord, QStringLiteral(" :كد آزمودني")},
    };
    int row = 0;
    for (const auto& [boxName, captionName, member, caption] : rows) {
        QLineEdit* e = box(boxName, m_clinicPanel);
        e->setMinimumWidth(280);
        // The stored details may have been read before this panel existed. Filling the boxes now,
        // ahead of the connections below, also keeps clinicNameTyped and codeWordTyped from being
        // emitted while the panel is built.
        e->setText(m_clinic.*member);
        QLabel* label = widgetkit::fieldLabel(caption, m_clinicPanel);
        label->setObjectName(QLatin1String(captionName));
        widgetkit::captionFor(label, e);
        layout->addWidget(label, row, 0);
        layout->addWidget(e, row, 1);
        m_clinicBoxes.append({member, e});
        ++row;
    }
    // Index 0 is the clinic name row and index 8 the code word row of the table above; a row
    // inserted before either one shifts these numbers.
    m_clinicNameBox = m_clinicBoxes[0].second;
    QLineEdit* codeWordBox = m_clinicBoxes[8].second;
    auto* buttons = new QHBoxLayout;
    auto* save = widgetkit::namedButton(kClinicSaveButton, QStringLiteral("ذخيره "), m_clinicPanel);
    auto* cancel = widgetkit::namedButton(kClinicCancelButton, QStringLiteral("انصراف"), m_clinicPanel);
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addStretch();
    // After the loop row is 9, one past the last detail, so the buttons sit beneath the boxes and
    // span both columns.
    layout->addLayout(buttons, row, 0, 1, 2);
    widgetkit::describeControls(
        m_clinicPanel, {
                           {kClinicNameBox, QStringLiteral("نام كلينيك، در بالاي پنجره اصلي و گزارش ها")},
                           {kAddressBox, QStringLiteral("نشاني كلينيك براي گزارش ها")},
                           {kEmailBox, QStringLiteral("نشاني ايميل كلينيك براي گزارش ها")},
                           {kMessengerBox, QStringLiteral("شناسه تلگرام كلينيك براي گزارش ها")},
                           {kPhotosBox, QStringLiteral("شناسه اينستاگرام كلينيك براي گزارش ها")},
                           {kWebsiteBox, QStringLiteral("نشاني سايت كلينيك براي گزارش ها")},
                           {kMicroblogBox, QStringLiteral("شناسه تويتر كلينيك براي گزارش ها")},
                           {kPhoneBox, QStringLiteral("شماره تلفن كلينيك براي گزارش ها")},
                           {kCodeWordBox, QStringLiteral("عنواني كه به جاي «كد» كنار كد آزمودني نوشته مي شود")},
                           {kClinicSaveButton, QStringLiteral("مشخصات كلينيك را ذخيره مي كند")},
                           {kClinicCancelButton, QStringLiteral("تغييرات مشخصات كلينيك را كنار مي گذارد و مي بندد")},
                       });
    m_layout.place(m_clinicPanel, QRect(1515, 540, 6725, 4890));
    m_clinicPanel->hide();

    // textChanged fires for setText as well as for typing, so refilling the boxes after a save or
    // a cancel also passes the restored name and code word on to the listeners.
    connect(m_clinicNameBox, &QLineEdit::textChanged, this, &SettingsPanels::clinicNameTyped);
    connect(codeWordBox, &QLineEdit::textChanged, this, &SettingsPanels::codeWordTyped);
    connect(save, &QPushButton::clicked, this, &SettingsPanels::saveClinicDetails);
    connect(cancel, &QPushButton::clicked, this, &SettingsPanels::cancelClinicDetails);
    return m_clinicPanel;
}

// Builds the item editor once. The number box drives it: whatever changes its text, typing or a
// step button, makes itemNumberChanged load that item. No item is loaded during building;
// openItemEditor does that.
QGroupBox* SettingsPanels::itemEditor()
{
    if (m_itemEditor)
        return m_itemEditor;
    m_itemEditor = new QGroupBox(QStringLiteral("ويرايش سوالات"), m_window);
    m_itemEditor->setObjectName(QLatin1String(names::kItemEditor));
    auto* layout = new QGridLayout(m_itemEditor);
    auto* numberLabel = widgetkit::fieldLabel(QStringLiteral(": شماره سوال  "), m_itemEditor);
    m_itemNumberBox = box(names::kItemNumberBox, m_itemEditor);
    m_itemNumberBox->setAlignment(Qt::AlignCenter);
    m_itemNumberBox->setMaximumWidth(70);
    widgetkit::captionFor(numberLabel, m_itemNumberBox);
    widgetkit::NumberOnlyFilter::install(m_itemNumberBox, *m_services.messages);
    auto* back = widgetkit::namedButton(names::kPreviousItemButton, QStringLiteral("<<<قبلي"), m_itemEditor);
    auto* next = widgetkit::namedButton(names::kNextItemButton, QStringLiteral("بعدي >>>"), m_itemEditor);
    m_itemTextEdit = new QPlainTextEdit(m_itemEditor);
    m_itemTextEdit->setObjectName(QLatin1String(names::kItemTextEdit));
    m_itemTextEdit->setFixedHeight(84);
    m_itemTextEdit->setAccessibleName(QStringLiteral("متن سوال"));
    widgetkit::alignPersian(m_itemTextEdit);
    auto* save = widgetkit::namedButton(names::kItemSaveButton, QStringLiteral("ذخيره "), m_itemEditor);
    auto* close = widgetkit::namedButton(names::kItemCloseButton, QStringLiteral("بستن"), m_itemEditor);

    auto* top = new QHBoxLayout;
    top->addWidget(numberLabel);
    top->addWidget(m_itemNumberBox);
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
    layout->addWidget(m_itemTextEdit, 1, 0);
    layout->addLayout(bottom, 2, 0);
    widgetkit::describeControls(
        m_itemEditor, {
                          {names::kItemNumberBox, QStringLiteral("شماره سوالي كه متن آن ويرايش مي شود، از 1 تا 175")},
                          {names::kPreviousItemButton, QStringLiteral("سوال پيش از اين را باز مي كند")},
                          {names::kNextItemButton, QStringLiteral("سوال پس از اين را باز مي كند")},
                          {names::kItemTextEdit, QStringLiteral("متن سوالي كه به آزمودني نشان داده مي شود")},
                          {names::kItemSaveButton, QStringLiteral("متن ويرايش شده اين سوال را ذخيره مي كند")},
                          {names::kItemCloseButton, QStringLiteral("ويرايش سوالات را مي بندد")},
                      });
    m_layout.place(m_itemEditor, QRect(990, 765, 7230, 2970));
    m_itemEditor->hide();

    // textChanged rather than textEdited, because stepItem only sets the text and relies on this
    // connection to load the item.
    connect(m_itemNumberBox, &QLineEdit::textChanged, this, &SettingsPanels::itemNumberChanged);
    connect(back, &QPushButton::clicked, this, [this] { stepItem(-1); });
    connect(next, &QPushButton::clicked, this, [this] { stepItem(+1); });
    connect(save, &QPushButton::clicked, this, &SettingsPanels::saveItemText);
    connect(close, &QPushButton::clicked, this, &SettingsPanels::closeItemEditor);
    return m_itemEditor;
}

// The automatic backup and test lock panels follow the four named in the declaration. Entries for
// panels not yet opened are null, so a caller has to test each one.
QList<QWidget*> SettingsPanels::builtPanels() const
{
    return {m_itemEditor, m_themePanel, m_menu, m_clinicPanel, m_automaticBackupPanel, m_testLockPanel};
}

bool SettingsPanels::bringsMenuBack(const QObject* panel) const
{
    // The null test is needed because the members are null until their panels are built; without
    // it a null panel would equal an unbuilt m_clinicPanel and the answer would be true.
    return panel && (panel == m_clinicPanel || panel == m_itemEditor);
}

// The common first step of the methods behind the menu's buttons. Closing comes before showing,
// since closeAll covers the menu too; a method that opens a panel has to show it after this call
// or it would be closed again.
void SettingsPanels::openMenu()
{
    m_layout.closeAll();
    m_layout.show(menu());
}

// ---------------------------------------------------------------------------------------------
// What the window's load fills in

void SettingsPanels::showClinicDetails(const ClinicDetails& details)
{
    // Stored first, so that a clinic panel built later starts from these details.
    m_clinic = details;
    // The title and the code-word captions follow the boxes, or the stored details while the
    // clinic panel has not been opened.
    for (const auto& [member, e] : m_clinicBoxes)
        e->setText(details.*member);
    // Needed besides the boxes' own signals: the boxes do not exist before the panel is built, and
    // setText with an unchanged text emits nothing.
    emit clinicDetailsShown(details);
}

ClinicDetails SettingsPanels::shownClinicDetails() const
{
    // Starts from the stored details and overwrites them box by box. Before the clinic panel is
    // built the list of boxes is empty, so the stored details are returned as they are.
    ClinicDetails shown = m_clinic;
    for (const auto& [member, e] : m_clinicBoxes)
        shown.*member = e->text();
    return shown;
}

// Sets the flag as read from storage without saving it. showLogoToggled also calls this to put the
// box back after a failed save.
void SettingsPanels::fillShowLogo(bool set)
{
    m_showLogo = set;
    if (!m_showLogoBox)
        return;
    // Without the block, setChecked would emit toggled and run showLogoToggled, which writes to
    // the norms file; restoring the box after a failed save would then start another save. The
    // caption is set here by hand for the same reason.
    const QSignalBlocker block(m_showLogoBox);
    m_showLogoBox->setChecked(set);
    m_showLogoBox->setText(set ? QStringLiteral("آرم را نمايش دهد") : QStringLiteral("آرم را نمايش ندهد"));
}

// Records the picture even when the menu has not been built, because logo() returns this member
// and menu() copies it into the label later.
void SettingsPanels::showLogoPicture(const QPixmap& picture)
{
    m_shownLogo = picture;
    if (m_logoPicture)
        m_logoPicture->setPixmap(picture);
}

void SettingsPanels::loadLogo()
{
    // Cleared first, so that a logo file deleted since the last load leaves an empty picture
    // instead of the old one.
    m_storedLogo = QPixmap();
    const QString path = programPath(m_services.folder, schema::kLogoPicture);
    if (QFileInfo::exists(path))
        m_storedLogo.load(path);
    showLogoPicture(m_storedLogo);
}

// ---------------------------------------------------------------------------------------------
// Skin

void SettingsPanels::startSkin(const QString& number)
{
    // The number is kept even if the skin cannot be applied, unlike in applySkin below, so that
    // skinNumber() has a value from the start.
    m_skinNumber = number;
    widgetkit::applySkin(m_window, m_services.folder, m_skinNumber);
}

void SettingsPanels::applySkin(const QString& number)
{
    // The namespace is spelled out because the member of the same name hides the free function. A
    // skin that fails to apply leaves m_skinNumber at the last one that worked, which
    // themeTextChanged uses to tell whether a number still has to be applied.
    if (widgetkit::applySkin(m_window, m_services.folder, number))
        m_skinNumber = number;
}

// Takes the number from the skin file rather than from m_skinNumber. If the file cannot be read,
// the present skin stays.
void SettingsPanels::reapplySkin()
{
    bool ok = false;
    const QString number = readSkinNumber(m_services.folder, &ok);
    if (ok)
        applySkin(number);
}

// The panel is built once but reloaded at each opening, before it is shown, so it does not come up
// with values from the previous time.
void SettingsPanels::openAutomaticBackupPanel()
{
    openMenu();
    if (!m_automaticBackupPanel) {
        m_automaticBackupPanel = new backup::AutomaticBackupPanel(m_services, m_window);
        m_layout.place(m_automaticBackupPanel, QRect(3015, 1080, 5235, 2415));
        connect(m_automaticBackupPanel, &backup::AutomaticBackupPanel::closeRequested, m_automaticBackupPanel,
                &QWidget::hide);
    }
    m_automaticBackupPanel->reload();
    m_layout.show(m_automaticBackupPanel);
}

void SettingsPanels::openTestLockPanel()
{
    openMenu();
    if (!m_testLockPanel) {
        m_testLockPanel = new capture::TestLockPanel(m_services, m_window);
        m_layout.place(m_testLockPanel, QRect(3015, 1080, 5235, 2415));
        connect(m_testLockPanel, &capture::TestLockPanel::closeRequested, m_testLockPanel, &QWidget::hide);
    }
    // The settings database is handed over at each opening because useDatabases may have replaced
    // it, or set it to null, since the last one.
    m_testLockPanel->reload(m_settings);
    m_layout.show(m_testLockPanel);
    m_testLockPanel->setFocus(Qt::OtherFocusReason);
}

void SettingsPanels::openThemePanel()
{
    openMenu();
    QGroupBox* panel = themePanel();
    // The box exists only after themePanel() has run. Setting the same number in
    // m_appliedThemeText marks it as already applied, so opening the panel and leaving the box
    // untouched neither applies nor writes anything.
    m_skinNumberBox->setText(m_skinNumber);
    m_appliedThemeText = m_skinNumber;
    m_layout.show(panel);
    m_skinNumberBox->setFocus();
}

// Corrects the number in the box to the range 1 to kSkinCount, applies that skin and records it in
// the skin file. It can be called several times for one entry, for instance by Enter and then by
// leaving the box, so a repeat has to end early.
void SettingsPanels::themeTextChanged(const QString& text)
{
    // Enter or a step button can come while the timer is running; stopping it prevents a second
    // call for the same text.
    m_themeSettle->stop();
    const ClampedNumber clamped = clampNumberText(text, 1, schema::kSkinCount);
    if (clamped.changed)
        m_skinNumberBox->setText(clamped.text);
    // Nothing new to apply (Enter after the number has settled, or leaving the box).
    if (m_skinNumberBox->text() == m_appliedThemeText && m_skinNumber == QString::number(clamped.number))
        return;
    // Set before the skin is applied and before a message can open, so that if the box loses focus
    // meanwhile, the repeated call finds its text already recorded.
    m_appliedThemeText = m_skinNumberBox->text();
    // The skin is named by the number itself, so "07" shows skin 7.
    applySkin(QString::number(clamped.number));
    QString error;
    if (!writeSkinNumber(m_services.folder, clamped.number, &error)) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"),
            QStringLiteral(
                "پوسته انتخاب شده در فايل skin\\skin.txt ذخيره نشد و در اجراي بعدي برنامه ديده نمي شود.\n\n") +
                error,
            MessageIcon::Warning));
    }
}

// Takes the number in the box, corrected to the range, and moves it by delta. A step back from 1
// briefly puts 0 in the box, which themeTextChanged then corrects.
void SettingsPanels::stepTheme(int delta)
{
    const ClampedNumber current = clampNumberText(m_skinNumberBox->text(), 1, schema::kSkinCount);
    m_skinNumberBox->setText(QString::number(current.number + delta));
    // Called directly because setText does not emit textEdited. The skin therefore changes at
    // once, without the 900 ms wait.
    themeTextChanged(m_skinNumberBox->text());
}

// ---------------------------------------------------------------------------------------------
// Clinic details

void SettingsPanels::openClinicPanel()
{
    openMenu();
    m_layout.show(clinicPanel());
    m_clinicNameBox->setFocus();
}

void SettingsPanels::saveClinicDetails()
{
    if (!m_settings)
        return;
    // Starts empty, not from m_clinic, so a field of ClinicDetails without a box would be saved
    // with its default value and lose what was stored.
    ClinicDetails entered;
    for (const auto& [member, e] : m_clinicBoxes)
        entered.*member = e->text();
    QString error;
    // The namespace is needed because this method hides the free function of the same name. On
    // failure the panel stays open with the typed text, as the message says.
    if (!velor::saveClinicDetails(*m_settings, entered, &error)) {
        m_services.messages->show(saveFailed(QStringLiteral("مشخصات کلينيک ذخيره نشد."), error));
        return;
    }
    // Read back from the database instead of reusing what was entered, so the boxes, m_clinic and
    // the listeners hold what was really stored.
    showClinicDetails(readClinicDetails(*m_settings));
    m_clinicPanel->hide();
    m_services.messages->show(Message::selfClosing(QStringLiteral("تغييرات با موفقيت ذخيره شد")));
    reapplySkin();
}

// Undoes typing by reading the stored details again. Names typed meanwhile were already announced
// through clinicNameTyped and codeWordTyped, and refilling the boxes announces the stored ones in
// their place. Without a settings database the boxes become empty.
void SettingsPanels::cancelClinicDetails()
{
    m_clinicPanel->hide();
    showClinicDetails(m_settings ? readClinicDetails(*m_settings) : ClinicDetails());
    reapplySkin();
}

// ---------------------------------------------------------------------------------------------
// Item texts

void SettingsPanels::openItemEditor()
{
    openMenu();
    m_layout.show(itemEditor());
    m_itemNumberBox->setText(QStringLiteral("1"));
    // The box may already have held "1"; the item is shown afresh either way.
    itemNumberChanged(m_itemNumberBox->text());
}

// Loads the text of the item whose number is in the box. The text edit is overwritten, so changes
// to the previous item that were not saved with the save button are gone once the number changes.
void SettingsPanels::itemNumberChanged(const QString& text)
{
    const ClampedNumber clamped = clampNumberText(text, kFirstItem, kLastItem);
    if (clamped.changed) {
        // setText emits textChanged and so calls this method again with the corrected number. That
        // inner call loads the item, and the outer one has nothing left to do.
        m_itemNumberBox->setText(clamped.text);
        return;
    }
    if (!m_main)
        return;
    // Remembered apart from the box, so that saveItemText writes to the item whose text was
    // loaded. It changes only together with the text edit.
    m_editedItem = clamped.number;
    // An item without a text gives an empty editor rather than leaving the previous item's text
    // under the new number.
    m_itemTextEdit->setPlainText(itemText(*m_main, m_editedItem).value_or(QString()));
}

void SettingsPanels::stepItem(int delta)
{
    const ClampedNumber current = clampNumberText(m_itemNumberBox->text(), kFirstItem, kLastItem);
    // Setting the text is enough: textChanged runs itemNumberChanged, which also corrects a step
    // past either end. From the last item, 175 by the box's description, a step forward puts in
    // 176, which is out of range and is corrected before anything is loaded.
    m_itemNumberBox->setText(QString::number(current.number + delta));
}

// Stores the text under m_editedItem and keeps the editor open on the same item, whether the save
// succeeds or fails. Without a main database it does nothing.
void SettingsPanels::saveItemText()
{
    if (!m_main)
        return;
    QString error;
    if (!velor::saveItemText(*m_main, m_editedItem, m_itemTextEdit->toPlainText(), &error)) {
        m_services.messages->show(
            saveFailed(QStringLiteral("متن سوال %1 ذخيره نشد.").arg(m_itemNumberBox->text()), error));
        return;
    }
    m_services.messages->show(Message::selfClosing(QStringLiteral("ذخيره شد")));
}

// Returns the editor to item 1 and reloads that text from the database, which drops unsaved
// changes. The explicit call covers a box that already held "1", where setText emits nothing.
void SettingsPanels::closeItemEditor()
{
    m_itemEditor->hide();
    m_itemNumberBox->setText(QStringLiteral("1"));
    itemNumberChanged(m_itemNumberBox->text());
}

// ---------------------------------------------------------------------------------------------
// Logo

void SettingsPanels::chooseLogo()
{
    openMenu();
    const QString chosen =
        m_services.dialogs->openFileName(m_window, QStringLiteral("انتخاب آرم کلينيک"), QString(),
                                         QStringLiteral("تصوير (*.jpg *.jpeg *.png *.bmp *.gif);;همه فايل ها (*)"));
    if (!chosen.isEmpty()) {
        // Read from a regular file only: a FIFO would hold the window.
        QFile file(chosen);
        QImage picture;
        // A file that cannot be opened and one that is not a picture both leave the image null, so
        // one message serves for both. The check is needed because the dialog also offers all
        // files. From an animated picture only the first frame is read.
        if (openRegularFile(file, QIODevice::ReadOnly, nullptr))
            picture = QImageReader(&file).read();
        if (picture.isNull()) {
            m_services.messages->show(Message::waiting(
                QStringLiteral("توجه"), QStringLiteral("فايل انتخاب شده تصوير نيست يا خوانده نمي شود:\n%1").arg(chosen),
                MessageIcon::Warning));
            return;
        }
        // Kept for the rest of the run. If the write below fails, the user can open the dialog
        // again and cancel it to repeat the write without looking for the picture.
        m_chosenPicture = picture;
        showLogoPicture(QPixmap::fromImage(m_chosenPicture));
    }
    // Nothing chosen in this run: nothing to store.
    if (m_chosenPicture.isNull())
        return;

    const QString path = programPath(m_services.folder, schema::kLogoPicture);
    QString error;
    // JPEG cannot store transparency, so the picture is flattened onto white before it is encoded.
    const QImage logo = opaque(m_chosenPicture);
    // The encoder writes to the device supplied by writeWhole and its result is passed back, so a
    // failed encoding counts as a failed save. The format is given as JPG at quality 92 out of
    // 100, whatever type of file was chosen.
    const bool saved = writeWhole(
        path, [&logo](QIODevice& out, QString*) { return logo.save(&out, "JPG", 92); }, &error);
    if (!saved) {
        m_services.messages->show(Message::waiting(QStringLiteral("خطا"),
                                                   QStringLiteral("آرم در فايل %1 ذخيره نشد.\n\n%2").arg(path, error),
                                                   MessageIcon::Warning));
        return;
    }
    // Loaded again from the file, so the menu shows the logo as it was stored, flattened and
    // compressed, and no longer the picture as chosen.
    m_storedLogo = QPixmap(path);
    showLogoPicture(m_storedLogo);
    m_services.messages->show(
        Message::waiting(QStringLiteral("توجه"), QStringLiteral(" لوگو ذخيره شد"), MessageIcon::Information));
}

// ---------------------------------------------------------------------------------------------
// Where the profile's Word document goes

void SettingsPanels::chooseWordDocumentPath()
{
    openMenu();
    QString chosen = m_services.dialogs->saveFileName(m_window, QStringLiteral("محل فايل Word"),
                                                      report::wordDocumentPath(m_services.folder),
                                                      QStringLiteral("سند Word (*.docx)"));
    if (chosen.isEmpty())
        return;
    // The comparison ignores case, so "profile.DOCX" is kept, while "profile" becomes
    // "profile.docx" and "profile.doc" becomes "profile.doc.docx".
    if (!chosen.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".docx");
    QString error;
    if (!report::setWordDocumentPath(m_services.folder, chosen, &error)) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("محل فايل Word ذخيره نشد.\n\n%1").arg(error), MessageIcon::Warning));
        return;
    }
    m_services.messages->show(Message::selfClosing(QStringLiteral("تغييرات با موفقيت ذخيره شد")));
}

// ---------------------------------------------------------------------------------------------
// Show-logo flag

void SettingsPanels::showLogoToggled(bool checked)
{
    m_showLogo = checked;
    QString error;
    // A missing norms database is treated as a failed save; the error text is then empty and the
    // message appears without a detail.
    if (!m_norms || !saveShowLogo(*m_norms, checked, &error)) {
        // The box keeps showing what is stored, so the profile and the box never disagree.
        m_services.messages->show(Message::waiting(QStringLiteral("خطا"),
                                                   QStringLiteral("وضعيت نمايش آرم ذخيره نشد.\n\n%1").arg(error),
                                                   MessageIcon::Warning));
        // Also takes back the m_showLogo value set above. If the box was ticked while no norms
        // database is loaded, the flag goes to true and then back to false here, with box and
        // caption following.
        fillShowLogo(m_norms && readShowLogo(*m_norms));
        return;
    }
    // The caption states what the box now means, so it has to change with it; on the failure path
    // fillShowLogo has already set it.
    m_showLogoBox->setText(checked ? QStringLiteral("آرم را نمايش دهد") : QStringLiteral("آرم را نمايش ندهد"));
}

} // namespace velor::shell
