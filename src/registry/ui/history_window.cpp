/*
 * Shows the audit trail of one examinee in a read-only table and can write the trail of all
 * examinees to a CSV file. The constructor builds the controls but reads nothing; load() fills the
 * table and is to be called before the window is shown, since its false result means there is
 * nothing to show. The export reads the trail afresh instead of using the table's rows. The window
 * works on the caller's database connection, which must stay open as long as the window exists.
 */
#include "registry/ui/history_window.h"

#include "common/bidi.h"
#include "registry/persian_calendar.h"
#include "storage/audit_trail.h"
#include "storage/database.h"
#include "widgetkit/skin.h"
#include "widgetkit/widgets.h"
#include "widgetkit/window_frame.h"

#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velor::registry {

namespace {

namespace names {
// Each name is used twice, once on the control and once in the list given to describeControls(),
// so the two cannot drift apart.
constexpr char kWindow[] = "FrmHistory";
constexpr char kCaption[] = "lblHistory";
constexpr char kTable[] = "gridHistory";
constexpr char kExportButton[] = "cmdExportTrail";
constexpr char kCloseButton[] = "cmdCloseHistory";
} // namespace names

// The entry's moment in the workstation's time, with the Persian date.
QString whenText(const QString& utc)
{
    // Converted to local time before the date is taken, because the day can differ: 21:30 UTC is
    // 01:00 of the next day at UTC+3:30.
    const QDateTime time = QDateTime::fromString(utc, Qt::ISODateWithMs).toLocalTime();
    // A text that is no valid time is shown as it was stored, so the row still says something
    // about its moment.
    if (!time.isValid())
        return utc;
    return persian::dateText(time.date()) + u' ' + time.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

HistoryWindow::HistoryWindow(const widgetkit::Services& services, Database& examinees, const QString& code,
                             const QString& name, QWidget* parent)
    : QDialog(parent), m_services(services), m_examinees(examinees), m_code(code)
{
    widgetkit::startWindow(*this, {names::kWindow, QStringLiteral("تاريخچه آزمودني")});
    auto* layout = new QVBoxLayout(this);
    QString whom = QStringLiteral("تاريخچه تغييرات آزمودني با كد %1").arg(code);
    // The name is isolated so that its writing direction does not reorder the code and the dash
    // beside it. A name of spaces alone adds nothing to the caption.
    if (!name.trimmed().isEmpty())
        whom += QStringLiteral("  -  ") + bidiIsolated(name.trimmed());
    auto* caption = new QLabel(whom, this);
    caption->setObjectName(QLatin1String(names::kCaption));
    layout->addWidget(caption);

    // The five columns are tied to the header labels here, to the cells array and loop in load(),
    // and to column 4, the details, which gets a minimum width there.
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QLatin1String(names::kTable));
    m_table->setAccessibleName(QStringLiteral("تاريخچه تغييرات آزمودني"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("زمان"), QStringLiteral("كاربر"), QStringLiteral("ايستگاه"),
                                        QStringLiteral("رويداد"), QStringLiteral("جزئيات")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(true);
    m_table->setMinimumSize(820, 360);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    auto* exportButton =
        widgetkit::namedButton(names::kExportButton, QStringLiteral("ذخيره همه رويدادها در فايل CSV"), this);
    auto* closeButton = widgetkit::namedButton(names::kCloseButton, QStringLiteral("بستن"), this, QSize(96, 0));
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    widgetkit::describeControls(
        this, {
                  {names::kTable,
                   QStringLiteral("هر تغيير در داده هاي اين آزمودني با زمان، كاربر و ايستگاه، تازه ترين در بالا")},
                  {names::kExportButton, QStringLiteral("رويدادهاي همه آزمودني ها را در يك فايل CSV مي نويسد")},
                  {names::kCloseButton, QStringLiteral("پنجره تاريخچه را مي بندد")},
              });
    connect(exportButton, &QPushButton::clicked, this, &HistoryWindow::exportWholeTrail);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Comes after the controls are made and named, because the skins' style sheets find them by
    // object name.
    widgetkit::applyCurrentSkin(this, m_services.folder);
}

// On failure the message is shown here, so the caller only has to leave the window closed. The
// table is not touched in that case.
bool HistoryWindow::load()
{
    QString error;
    AuditQuery query;
    query.code = m_code;
    query.newestFirst = true;
    const std::optional<std::vector<AuditEntry>> entries = readAuditTrail(m_examinees, query, &error);
    if (!entries) {
        m_services.messages->show(Message::waiting(QStringLiteral("Error"), error, MessageIcon::Warning));
        return false;
    }
    // Sets the row count outright, so a second load leaves no rows over from the first. The table
    // owns the items given to it and deletes the ones they replace.
    m_table->setRowCount(int(entries->size()));
    for (int row = 0; row < int(entries->size()); ++row) {
        const AuditEntry& e = (*entries)[size_t(row)];
        const QString cells[] = {whenText(e.time), e.account, e.host, auditEventName(e.event), auditDetailsText(e)};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The tooltip repeats the whole text for a cell too narrow to show it.
            item->setToolTip(cells[column]);
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    // Has to follow the fit to contents, which would otherwise undo it. Details that need 250
    // pixels get 320, and details that need 400 keep 400.
    m_table->setColumnWidth(4, qMax(m_table->columnWidth(4), 320));
    return true;
}

void HistoryWindow::exportWholeTrail()
{
    const QString path = m_services.dialogs->saveFileName(this, QStringLiteral("ذخيره دفتر رويدادها"),
                                                          QDir::home().filePath(QStringLiteral("velor-audit.csv")),
                                                          QStringLiteral("CSV (*.csv)"));
    // An empty path means the dialog was cancelled; nothing has been read or written yet.
    if (path.isEmpty())
        return;
    QString error;
    // The default query names no code, unlike the one in load(), so the entries of every examinee
    // come back.
    const std::optional<std::vector<AuditEntry>> entries = readAuditTrail(m_examinees, {}, &error);
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit(). If
    // a step fails, a file already at that path keeps its contents.
    QSaveFile file(path);
    // The tests run from left to right: without entries the file is never opened, and *entries is
    // not touched. The message then takes the database's error, and in the other cases the file's.
    if (!entries || !file.open(QIODevice::WriteOnly) || file.write(auditCsv(*entries)) < 0 || !file.commit()) {
        m_services.messages->show(
            Message::waiting(QStringLiteral("Error"),
                             QStringLiteral("فايل %1 ساخته نشد:\n%2")
                                 .arg(QDir::toNativeSeparators(path), entries ? file.errorString() : error),
                             MessageIcon::Warning));
        return;
    }
    m_services.messages->show(Message::selfClosing(
        QStringLiteral("%1 رويداد در فايل %2 ذخيره شد").arg(entries->size()).arg(QDir::toNativeSeparators(path))));
}

} // namespace velor::registry
