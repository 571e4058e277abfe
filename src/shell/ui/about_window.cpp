#include "shell/ui/about_window.h"

#include "common/version.h"
#include "shell/ui/pictures.h"
#include "widgetkit/window_frame.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velor::shell {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent)
{
    widgetkit::startWindow(*this, {"FrmAbout", QStringLiteral("درباره ما")});
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* banner = new QLabel(this);
    banner->setPixmap(bannerPicture(QSize(420, 120)));
    layout->addWidget(banner, 0, Qt::AlignHCenter);

    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    QFont bold = font();
    bold.setBold(true);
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
    body->setObjectName(QStringLiteral("lblAbout"));
    body->setWordWrap(true);
    body->setMinimumWidth(420);
    layout->addWidget(body);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("بستن"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace velor::shell
