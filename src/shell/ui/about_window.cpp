/*
 * Builds the About dialog, a single column with the drawn banner, the version, the credits text
 * and a Close button. The constructor does all the work: the child widgets belong to the dialog
 * through their parent, and the button closes it through QDialog's own reject.
 */
#include "shell/ui/about_window.h"

#include "common/version.h"
#include "shell/ui/pictures.h"
#include "widgetkit/window_frame.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velor::shell {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "FrmAbout";
constexpr char kVersion[] = "lblVersion";
constexpr char kText[] = "lblAbout";
} // namespace names

} // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent)
{
    // The frame, object name and title are set before the children are added.
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("درباره ما")});
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* banner = new QLabel(this);
    banner->setPixmap(bannerPicture(QSize(420, 120)));
    // The banner is only a picture, so a screen reader needs the program title as its name.
    banner->setAccessibleName(QLatin1String(kProgramTitle));
    layout->addWidget(banner, 0, Qt::AlignHCenter);

    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QLatin1String(names::kVersion));
    QFont bold = font();
    bold.setBold(true);
    // The size is scaled from the dialog's own font, so it follows the user's setting: 10 points
    // become 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    version->setFont(bold);
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);

    const QString text = QStringLiteral(
        "نرم افزار اجرا، نمره گذاري و تفسير پرسشنامه 175 سوالي باليني شخصيت، ويژه روانشناسان و کلينيک ها.\n\n"
        "طراحي و برنامه نويسي: گروه نرم افزاري VELOR\n"
        "قلم: وزيرمتن (Vazirmatn)، با مجوز SIL Open Font License\n\n"
        "توجه: متن سوالات، کليد نمره گذاري، جداول نرم و متن هاي تفسيري که همراه اين نسخه نصب مي شوند "
        "نمونه و فقط براي نمايش کار برنامه هستند و ارزش باليني ندارند.");
    auto* body = new QLabel(text, this);
    body->setObjectName(QLatin1String(names::kText));
    body->setWordWrap(true);
    // A label that wraps has no natural width of its own; this keeps the text as wide as the 420
    // pixel banner.
    body->setMinimumWidth(420);
    layout->addWidget(body);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("بستن"));
    buttons->button(QDialogButtonBox::Close)->setAccessibleDescription(QStringLiteral("پنجره درباره ما را مي بندد"));
    // Close has the reject role in a QDialogButtonBox, so pressing it emits rejected and not
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace velor::shell
