/*
 * Shows the running version and asks the server, on request, whether a newer release exists. The
 * check button leads to check(), which puts the window into a waiting state and starts the
 * VersionCheck; its finished signal later reaches onChecked(), which undoes that state. A newer
 * release closes the dialog as accepted, while the other outcomes show a message and leave it
 * open. Either way checkFinished is emitted once per answer.
 */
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

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "FrmUpdate";
constexpr char kVersionLabel[] = "Label1";
constexpr char kCheckButton[] = "Command1";
constexpr char kExitButton[] = "Command2";
} // namespace names

} // namespace

UpdateWindow::UpdateWindow(const widgetkit::Services& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_versionCheck(new update::VersionCheck(this))
{
    widgetkit::startWindow(*this,
                           {names::kWindow, versionText(), widgetkit::kDialogFlags | Qt::MSWindowsFixedSizeDialogHint});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(16);

    m_versionLabel = new QLabel(versionText(), this);
    m_versionLabel->setObjectName(QLatin1String(names::kVersionLabel));
    m_versionLabel->setTextFormat(Qt::PlainText);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    // Set on the label itself, so the version reads left to right even when the application's
    // layout runs right to left.
    m_versionLabel->setLayoutDirection(Qt::LeftToRight);
    QFont big = m_versionLabel->font();
    big.setBold(true);
    // Scaled from the inherited size: 10 points become 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m_versionLabel->setFont(big);
    layout->addWidget(m_versionLabel);

    m_checkButton =
        widgetkit::namedButton(names::kCheckButton, QStringLiteral("بررسي آپديت جديد"), this, QSize(160, 34));
    auto* exitButton = widgetkit::namedButton(names::kExitButton, QStringLiteral("خروج"), this, QSize(90, 34));
    m_checkButton->setAccessibleDescription(QStringLiteral("از سايت برنامه مي پرسد كه نسخه تازه تري آمده است يا نه"));
    exitButton->setAccessibleDescription(QStringLiteral("پنجره بروزرساني را مي بندد"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checkButton);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);
    // The layout holds the dialog at its size hint, so it follows its contents and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_checkButton, &QPushButton::clicked, this, &UpdateWindow::check);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_versionCheck, &update::VersionCheck::finished, this, &UpdateWindow::onChecked);

    widgetkit::applyCurrentSkin(this, m_services.folder);
}

bool UpdateWindow::isChecking() const
{
    return m_versionCheck->isRunning();
}

void UpdateWindow::check()
{
    // A call during a fetch changes nothing; the answer to the first one is still to come.
    if (m_versionCheck->isRunning())
        return;
    // The fetch runs on the event loop with its own time limit; the window stays alive meanwhile.
    setWindowTitle(QStringLiteral("Please wait..."));
    setCursor(Qt::WaitCursor);
    m_checkButton->setEnabled(false);
    // Returns at once; the fetched number must exceed packedVersion() to count as newer.
    m_versionCheck->start(m_services.web.versionFile, packedVersion());
}

void UpdateWindow::onChecked(bool newer)
{
    // Undone before the outcome is looked at, so the window is ready for another try if it stays
    // open.
    unsetCursor();
    m_checkButton->setEnabled(true);
    setWindowTitle(versionText());
    if (newer) {
        // Emitted before accept(), so directly connected receivers run while the dialog is still
        // open.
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
