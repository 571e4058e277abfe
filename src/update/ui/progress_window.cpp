/*
 * Shows a download window and carries a release from its address to the system's installer. The
 * download button starts or cancels the FileDownloader, whose signals move the bar, show errors or
 * lead to handOffPackage(). That step asks the user, verifies the file a second time and starts
 * the PackageInstaller, whose outcome comes back to onInstallerFinished(). The button's caption
 * serves as the record of whether a download runs, and m_package keeps the path for the messages
 * shown after the hand-off. While the installer is busy the window refuses to close.
 */
#include "update/ui/progress_window.h"

#include "common/version.h"
#include "update/file_downloader.h"
#include "update/installer_name.h"
#include "update/release_signature.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace velor::update {

using widgetkit::twipsToPixels;

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kWindow[] = "Progress";
constexpr char kDownloader[] = "FileDownloader1";
constexpr char kAddressLabel[] = "Label1";
constexpr char kAddressEdit[] = "Text";
constexpr char kPicture[] = "FileDownloaderPicture";
// This name and the next also form the "#" selectors of the bar's own style sheet, so the bar
// loses its colours if an object name and its selector ever differ.
constexpr char kBar[] = "Pic1";
constexpr char kBarFill[] = "I1";
constexpr char kPercentLabel[] = "SkinLabel4";
constexpr char kDownloadButton[] = "cmdUpdate";
constexpr char kCloseButton[] = "Command1";
} // namespace names

// More than a label: toggleDownload() compares the button's text with it to choose between
// starting and cancelling. Change the caption through showDownloadAction(), or the next click does
// the wrong thing.
const QString kDownload = QStringLiteral("دانلود");
const QString kCancel = QStringLiteral("انصراف");
const QString kInstallCaption = QStringLiteral("نصب نسخه جديد");
const QString kErrorCaption = QStringLiteral("خطا");
// One hundred steps of the 67 twips that onProgress() gives each percent; the two numbers must
// change together, or the fill misses the frame's edge at 100 %.
constexpr int kBarWidthTwips = 6700;

// The download button starts a download or cancels the one running: its caption and what a screen
// reader says of it change together.
void showDownloadAction(QPushButton* button, bool running)
{
    button->setText(running ? kCancel : kDownload);
    button->setAccessibleDescription(running
                                         ? QStringLiteral("دانلود را متوقف مي كند و فايل نيمه كاره را پاك مي كند")
                                         : QStringLiteral("نسخه تازه برنامه را دانلود مي كند تا پس از پرسش نصب شود"));
}

// The download control's picture: an arrow coming down onto a tray, on a blue disc.
QPixmap downloadPicture(const QSize& size)
{
    QPixmap pixmap = widgetkit::clearPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves 3 pixels on each side of the disc, room for the outline, which is 2 pixels wide and
    // reaches 1 pixel beyond the ellipse.
    const qreal side = std::min(size.width(), size.height()) - 6.0;
    const QRectF c((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    // The gradient's centre sits up and to the left of the disc's, so the light seems to fall from
    // that corner.
    QRadialGradient fill(c.center() - QPointF(side / 5, side / 5), side * 0.75);
    fill.setColorAt(0, QColor(0x1f, 0x6f, 0xb5).lighter(150));
    fill.setColorAt(1, QColor(0x1f, 0x6f, 0xb5).darker(115));
    p.setPen(QPen(QColor(0x1f, 0x6f, 0xb5).darker(140), 2));
    p.setBrush(fill);
    p.drawEllipse(c);
    const qreal x = c.center().x();
    QPainterPath mark;
    // Every point is a fraction of the disc's side, so the mark scales with the picture. With a
    // side of 100 the shaft runs from 22 down to 62, the arrow's tip lies at 63, and the tray
    // spans 66 to 76 under a pen 9 wide.
    mark.moveTo(x, c.top() + side * 0.22);
    mark.lineTo(x, c.top() + side * 0.62);
    mark.moveTo(x - side * 0.17, c.top() + side * 0.46);
    mark.lineTo(x, c.top() + side * 0.63);
    mark.lineTo(x + side * 0.17, c.top() + side * 0.46);
    mark.moveTo(c.left() + side * 0.28, c.top() + side * 0.66);
    mark.lineTo(c.left() + side * 0.28, c.top() + side * 0.76);
    mark.lineTo(c.left() + side * 0.72, c.top() + side * 0.76);
    mark.lineTo(c.left() + side * 0.72, c.top() + side * 0.66);
    p.setPen(QPen(Qt::white, side * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    return pixmap;
}

} // namespace

// The downloader and the installer are children of the window and are deleted with it. The
// controls are built and named first, then connected, and the skin and the final size come last
// because both depend on the finished set of controls.
ProgressWindow::ProgressWindow(const widgetkit::Services& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_downloader(new update::FileDownloader(this)),
      m_installer(new update::PackageInstaller(this))
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("در حال دانلود فايل ..."),
                                   Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint});
    m_downloader->setObjectName(QLatin1String(names::kDownloader));
    // With this key set, the downloader also fetches and checks the manifest. handOffPackage()
    // repeats the check with the same key and version, so the two places must stay in step.
    m_downloader->setReleaseKey(m_services.web.releaseKey, packedVersion());

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(10);

    // The package's address, kept out of sight.
    m_addressLabel = new QLabel(QStringLiteral("Address File :"), this);
    m_addressLabel->setObjectName(QLatin1String(names::kAddressLabel));
    // Hidden, yet in use: toggleDownload() and destination() both read the address from this
    // field, not from the services.
    m_addressEdit = new QLineEdit(m_services.web.package.toString(), this);
    m_addressEdit->setObjectName(QLatin1String(names::kAddressEdit));
    m_addressEdit->setLayoutDirection(Qt::LeftToRight);
    m_addressLabel->hide();
    m_addressEdit->hide();

    // The download control's picture keeps its size whatever the window does.
    auto* picture = new QLabel(this);
    picture->setObjectName(QLatin1String(names::kPicture));
    picture->setAccessibleName(QStringLiteral("دانلود"));
    const QSize pictureSize(twipsToPixels(1020), twipsToPixels(945));
    picture->setFixedSize(pictureSize);
    picture->setPixmap(downloadPicture(pictureSize));
    // Spans both visible rows, beside the bar and the buttons.
    layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);

    // The bar: the green fill grows inside the white frame, which it fills at 100 %.
    m_bar = new QFrame(this);
    m_bar->setObjectName(QLatin1String(names::kBar));
    m_bar->setAccessibleName(QStringLiteral("پيشرفت دانلود"));
    m_bar->setFixedSize(twipsToPixels(kBarWidthTwips), 26);
    m_barFill = new QWidget(m_bar);
    m_barFill->setObjectName(QLatin1String(names::kBarFill));
    // Lets the plain widget paint the background its style sheet gives it.
    m_barFill->setAttribute(Qt::WA_StyledBackground);
    // Own colours, whatever the skin gives frames and widgets.
    m_bar->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #6b7b8c; }"
                                        "#%2 { background: #2e7d32; border: none; }")
                             .arg(QLatin1String(names::kBar), QLatin1String(names::kBarFill)));
    // Starts with no width; from here on only onProgress() sets the fill's geometry, as no layout
    // manages it.
    m_barFill->setGeometry(0, 0, 0, m_bar->height());

    m_percentLabel = new QLabel(QStringLiteral("0%"), this);
    m_percentLabel->setObjectName(QLatin1String(names::kPercentLabel));
    m_percentLabel->setTextFormat(Qt::PlainText);
    // Keeps the percent sign after the number inside a right-to-left window.
    m_percentLabel->setLayoutDirection(Qt::LeftToRight);
    m_percentLabel->setMinimumWidth(48);
    QFont bold = m_percentLabel->font();
    bold.setBold(true);
    m_percentLabel->setFont(bold);

    auto* barRow = new QHBoxLayout;
    barRow->setDirection(QBoxLayout::LeftToRight);
    barRow->addWidget(m_bar);
    barRow->addWidget(m_percentLabel);
    barRow->addStretch();
    layout->addLayout(barRow, 0, 1);

    m_downloadButton = widgetkit::namedButton(names::kDownloadButton, kDownload, this, QSize(110, 34));
    m_closeButton = widgetkit::namedButton(names::kCloseButton, QStringLiteral("بستن"), this, QSize(90, 34));
    showDownloadAction(m_downloadButton, false);
    m_closeButton->setAccessibleDescription(QStringLiteral("پنجره دانلود را مي بندد"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_downloadButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons, 1, 1);
    // Hidden widgets take no room in a layout, so this third row does not make the window taller.
    layout->addWidget(m_addressLabel, 2, 0);
    layout->addWidget(m_addressEdit, 2, 1);
    layout->setRowStretch(1, 1);

    connect(m_downloadButton, &QPushButton::clicked, this, &ProgressWindow::toggleDownload);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The transfer and the installation both report by signal, so the slots that start them return
    // at once and the window stays responsive.
    connect(m_downloader, &update::FileDownloader::DownloadProgress, this, &ProgressWindow::onProgress);
    connect(m_downloader, &update::FileDownloader::DownloadErrors, this, &ProgressWindow::onErrors);
    connect(m_downloader, &update::FileDownloader::DowloadComplete, this, &ProgressWindow::onComplete);
    connect(m_installer, &update::PackageInstaller::finished, this, &ProgressWindow::onInstallerFinished);

    // Must follow the naming of the controls, which the skin finds by name, and precede the
    // measuring below, since the skin's fonts and padding change the size hint.
    widgetkit::applyCurrentSkin(this, m_services.folder);
    // The window's own size, or more where the skin's text and padding need it: never cut.
    ensurePolished();
    // expandedTo() takes the larger value for width and height separately: a skin that needs only
    // more width leaves the height at 3090 twips.
    setFixedSize(QSize(twipsToPixels(8400), twipsToPixels(3090)).expandedTo(minimumSizeHint()));
}

QString ProgressWindow::destination() const
{
    // The file keeps the last part of its address, so an address ending in "/velor_amd64.deb" is
    // saved as velor_amd64.deb in the services folder. verifyRelease() compares this name with the
    // signed one, so saving under another name would end in OtherFile.
    return QDir(m_services.folder).filePath(update::fileNameFromAddress(m_addressEdit->text()));
}

void ProgressWindow::toggleDownload()
{
    if (m_downloadButton->text() == kDownload) {
        // The caption changes before the transfer starts, so an error raised during the call would
        // still find setIdle() acting last and the button back at its download text.
        showDownloadAction(m_downloadButton, true);
        m_downloader->DownloadFile(m_addressEdit->text(), destination());
    } else {
        // A cancel raises no completion signal, so the window puts its own controls back.
        m_downloader->Cancel();
        setIdle();
    }
}

void ProgressWindow::onProgress(int percent)
{
    // The bar grows from the right edge, the way a right-to-left reader follows it.
    const int width = twipsToPixels(percent * 67);
    // At 50 percent the fill is 3350 twips wide and begins at the middle of the bar; at 0 it has
    // no width. The left edge is worked out anew each time because the right edge has to stay put.
    m_barFill->setGeometry(m_bar->width() - width, 0, width, m_bar->height());
    m_percentLabel->setText(QString::number(percent) + u'%');
}

void ProgressWindow::onErrors(const QString& message)
{
    m_services.messages->show(Message::waiting(QStringLiteral("Error"), message, MessageIcon::Error));
    // The button and the bar are reset whatever the error was. The Cancel() that follows ends a
    // transfer still running and deletes its partial file, so the empty bar agrees with the disk.
    setIdle();
    m_downloader->Cancel();
}

void ProgressWindow::onComplete()
{
    m_services.messages->show(Message::waiting(
        QStringLiteral("Success"), QStringLiteral("دانلود فايل با موفقيت به پايان رسيد "), MessageIcon::Information));
    // Only the button is reset, not the bar: setIdle() would set it to 0 although the file is
    // there.
    showDownloadAction(m_downloadButton, false);
    handOffPackage();
}

void ProgressWindow::handOffPackage()
{
    // Only the file the downloader verified, under the path it verified, is ever handed on.
    const QString package = m_downloader->verifiedFile();
    // Without a release key no file counts as verified, so the download ends here with the file
    // saved and no offer to install it.
    if (package.isEmpty() || m_installer->isBusy())
        return;
    const QString name = widgetkit::leftToRight(QFileInfo(package).fileName());
    const QString question = QStringLiteral("نسخه جديد برنامه دانلود شد و امضاي ناشر آن تاييد شد:\n%1\n"
                                            "اين بسته اكنون نصب شود؟ براي نصب، رمز مدير سيستم پرسيده مي شود.")
                                 .arg(name);
    // Any answer but Yes leaves the verified file where it is and starts nothing.
    if (m_services.messages->show(Message::question(kInstallCaption, question)) != MessageAnswer::Yes)
        return;
    // The question may have stood open a long time: the file is checked again as it is handed on.
    if (verifyRelease(package, m_downloader->verifiedManifest(), m_services.web.releaseKey, packedVersion()) !=
        ReleaseCheck::Valid) {
        // Every failed check leads here, whatever its reason. The test skips the removal when the
        // file has vanished in the meantime.
        if (QFileInfo(package).isFile())
            QFile::remove(package);
        m_services.messages->show(
            Message::waiting(kErrorCaption,
                             QStringLiteral("فايل %1 پس از دانلود تغيير كرده است و امضاي ناشر ديگر با آن نمي خواند.\n"
                                            "فايل پاك شد و نصب نمي شود.")
                                 .arg(name),
                             MessageIcon::Error));
        return;
    }
    // Kept in a member because the outcome arrives later by signal, and the messages for
    // HandedToDesktop and ManualOnly still need the path.
    m_package = package;
    // The controls are locked before the hand-off starts, and onInstallerFinished() unlocks them
    // for every outcome.
    setInstalling(true);
    m_installer->install(package);
}

void ProgressWindow::onInstallerFinished(update::PackageInstaller::Outcome outcome)
{
    setInstalling(false);
    using Outcome = update::PackageInstaller::Outcome;
    switch (outcome) {
    case Outcome::Installed: {
        const QString program = update::PackageInstaller::installedProgram();
        // If the new program does not start, the window stays open and installerStarted() is not
        // raised, so the user keeps the running version and is told to restart by hand.
        if (!m_services.startProgram(program, m_services.folder)) {
            m_services.messages->show(Message::waiting(
                kErrorCaption,
                QStringLiteral("نسخه جديد نصب شد اما اجرا نشد. برنامه را ببنديد و دوباره باز كنيد:\n") +
                    widgetkit::leftToRight(program),
                MessageIcon::Warning));
            return;
        }
        // PackageInstaller clears its busy state before it raises finished(), so closeEvent() lets
        // this close through. Listeners to installerStarted() run after it.
        close();
        emit installerStarted();
        return;
    }
    case Outcome::NotInstalled: {
        QString text = QStringLiteral("نسخه جديد نصب نشد (نصب لغو شد يا با خطا پايان يافت). "
                                      "برنامه با همين نسخه به كار خود ادامه مي دهد.");
        // The error output holds at most three lines. Each is marked left-to-right on its own
        // because Latin text stands here inside a right-to-left message; with no output the
        // message is just the sentence above.
        for (const QString& line : m_installer->errorOutput().split(u'\n', Qt::SkipEmptyParts))
            text += u'\n' + widgetkit::leftToRight(line);
        m_services.messages->show(Message::waiting(kErrorCaption, text, MessageIcon::Warning));
        return;
    }
    case Outcome::HandedToDesktop:
        m_services.messages->show(Message::waiting(
            kInstallCaption,
            QStringLiteral("فايل %1 در برنامه نصب نرم افزار سيستم باز شد. نصب را در همان پنجره به پايان برسانيد "
                           "و سپس برنامه را ببنديد و دوباره باز كنيد.")
                .arg(widgetkit::leftToRight(QFileInfo(m_package).fileName())),
            MessageIcon::Information));
        return;
    case Outcome::ManualOnly:
        // manualCommand() quotes the path where a shell would need it, so the line can be typed or
        // pasted as shown.
        m_services.messages->show(Message::waiting(
            kInstallCaption,
            QStringLiteral("برنامه اي براي نصب خودكار پيدا نشد. براي نصب نسخه جديد، اين فرمان را در ترمينال "
                           "اجرا كنيد:\n") +
                widgetkit::leftToRight(update::PackageInstaller::manualCommand(m_package)),
            MessageIcon::Information));
        return;
    }
}

void ProgressWindow::setInstalling(bool installing)
{
    // While the system's installer runs, nothing here may start another transfer or close the
    // window: closing would end the installer half way.
    m_downloadButton->setEnabled(!installing);
    m_closeButton->setEnabled(!installing);
    if (installing)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void ProgressWindow::setIdle()
{
    // Idle again after an error or a cancel: no file is there, so the bar does not claim one.
    showDownloadAction(m_downloadButton, false);
    onProgress(0);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // Disabling the close button does not cover the title bar's button or a call to close(); those
    // arrive here and are ignored until the installer has finished.
    if (m_installer->isBusy()) {
        event->ignore();
        return;
    }
    // Closing in the middle of a transfer cancels it; no partial file stays behind.
    if (m_downloader->isBusy()) {
        // Resetting the controls as well means that a window shown again after closing offers a
        // fresh download instead of a cancel.
        m_downloader->Cancel();
        setIdle();
    }
    event->accept();
}

} // namespace velor::update
