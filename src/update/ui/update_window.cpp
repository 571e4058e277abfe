#include "update/ui/update_window.h"

#include "common/version.h"
#include "update/version_check.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velor::update {

UpdateWindow::UpdateWindow(const widgetkit::Services& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_versionCheck(new update::VersionCheck(this))
{
    widgetkit::startWindow(*this,
                           {"FrmUpdate", versionText(), widgetkit::kDialogFlags | Qt::MSWindowsFixedSizeDialogHint});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(16);

    m_label1 = new QLabel(versionText(), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setLayoutDirection(Qt::LeftToRight);
    QFont big = m_label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m_label1->setFont(big);
    layout->addWidget(m_label1);

    m_command1 = widgetkit::namedButton("Command1", QStringLiteral("بررسي آپديت جديد"), this, QSize(160, 34));
    auto* command2 = widgetkit::namedButton("Command2", QStringLiteral("خروج"), this, QSize(90, 34));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_command1);
    buttons->addStretch();
    buttons->addWidget(command2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_command1, &QPushButton::clicked, this, &UpdateWindow::check);
    connect(command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_versionCheck, &update::VersionCheck::finished, this, &UpdateWindow::onChecked);

    widgetkit::applyCurrentSkin(this, m_services.folder);
}

bool UpdateWindow::isChecking() const
{
    return m_versionCheck->isRunning();
}

void UpdateWindow::check()
{
    if (m_versionCheck->isRunning())
        return;
    // The fetch runs on the event loop with its own time limit; the window stays alive meanwhile.
    setWindowTitle(QStringLiteral("Please wait..."));
    setCursor(Qt::WaitCursor);
    m_command1->setEnabled(false);
    m_versionCheck->start(m_services.web.versionFile, packedVersion());
}

void UpdateWindow::onChecked(bool newer)
{
    unsetCursor();
    m_command1->setEnabled(true);
    setWindowTitle(versionText());
    if (newer) {
        emit checkFinished();
        accept();
        return;
    }
    // Any failure to reach the server, or to get the version file from it, reads as no connection.
    const QString text = m_versionCheck->lastOutcome() == update::VersionCheck::Outcome::Unreachable
                             ? QStringLiteral("ارتباط شما با اينترنت برقرار نمي باشد ")
                             : QStringLiteral("شما آخرين ورژن نرم افزار را داريد  ");
    m_services.messages->show(Message::waiting(QStringLiteral("پيام"), text, MessageIcon::Information));
    emit checkFinished();
}

} // namespace velor::update
