/*
 * Supplies the lookup grid and the name boxes with rows read from the database in pages of 200.
 * The grid's model either knows its full length from a count or, under a filter, grows as the view
 * asks for more. Cells are served from a small page cache that data() fills on demand. A change of
 * filter or sort empties that cache and resets the model, so indexes held from before are no
 * longer valid. The name model keeps all the names it has read and goes on from the last one.
 */
#include "registry/ui/examinee_models.h"

#include <algorithm>

namespace velor::registry {

namespace {

// Sixteen pages of 200 rows, so at most 3200 rows stay in memory.
constexpr int kPagesKept = 16;

// The position in this array is the column number. data() and headerData() switch on the same
// numbers 0 to 3, so a change here has to be made in all three places.
const ExamineeListing::Column kColumns[] = {ExamineeListing::Column::Code, ExamineeListing::Column::FirstName,
                                            ExamineeListing::Column::LastName, ExamineeListing::Column::Group};

} // namespace

ExamineeTableModel::ExamineeTableModel(Database& main, QObject* parent) : QAbstractTableModel(parent), m_listing(main)
{
    reload();
}

// Sends no model signals itself: setFilter(), clearFilter(), refresh() and sort() put it between
// beginResetModel() and endResetModel(). The cached pages go first because they belong to the
// former filter and order.
void ExamineeTableModel::reload()
{
    m_pages.clear();
    m_pageOrder.clear();
    if (!m_listing.hasFilter()) {
        m_total = m_listing.count();
        m_complete = true;
        // A negative count means that the query failed. It is kept as the unreadable flag, and the
        // grid then gets 0 rows.
        m_readable = m_total >= 0;
        m_total = std::max<qint64>(m_total, 0);
        return;
    }
    // Has to be zero before readNextPage(), which works out its page number from m_total.
    m_total = 0;
    m_complete = false;
    m_readable = true;
    m_total = readNextPage();
}

// Leaves m_total to the caller. With 400 rows held it reads page 2; 130 rows there end the list,
// while a full 200 leaves it open, so a list of exactly 400 ends with one more, empty read.
int ExamineeTableModel::readNextPage()
{
    // Every page before the last one is full, so the next one starts on a page boundary.
    const QList<ListedExaminee>* rows = page(m_total / kPageSize);
    if (!m_listing.lastError().isEmpty())
        m_readable = false;
    const int read = int(rows->size());
    if (read < kPageSize)
        m_complete = true;
    return read;
}

bool ExamineeTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_complete;
}

void ExamineeTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_complete)
        return;
    const qint64 from = m_total;
    // The read comes before beginInsertRows(), which needs the exact range: 200 rows held and 130
    // read announce rows 200 to 329. An empty page has no such range, hence the early return.
    const int read = readNextPage();
    if (read == 0)
        return;
    beginInsertRows(QModelIndex(), int(from), int(from + read - 1));
    m_total += read;
    endInsertRows();
}

void ExamineeTableModel::setFilter(ExamineeListing::Column column, const QString& value)
{
    beginResetModel();
    if (value.isEmpty())
        m_listing.clearFilter();
    else
        m_listing.setFilter(column, value);
    reload();
    endResetModel();
}

void ExamineeTableModel::clearFilter()
{
    beginResetModel();
    m_listing.clearFilter();
    reload();
    endResetModel();
}

void ExamineeTableModel::refresh()
{
    beginResetModel();
    reload();
    endResetModel();
}

void ExamineeTableModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    // A column outside the array, such as the -1 of a cleared sort indicator, means table order.
    if (column < 0 || column >= int(std::size(kColumns)))
        m_listing.setSort(std::nullopt);
    else
        m_listing.setSort(kColumns[column], order == Qt::AscendingOrder);
    reload();
    endResetModel();
}

int ExamineeTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_total);
}

int ExamineeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(std::size(kColumns));
}

// Const for data(), hence the mutable cache. The returned pointer holds only until the next call,
// which may drop that page or move the hash's contents.
const QList<ListedExaminee>* ExamineeTableModel::page(qint64 number) const
{
    auto found = m_pages.constFind(number);
    if (found != m_pages.constEnd())
        return &found.value();
    // Drops the page read longest ago, even if it was used a moment ago.
    if (m_pageOrder.size() >= kPagesKept)
        m_pages.remove(m_pageOrder.takeFirst());
    // The total is passed on only when it covers the whole list; while a filtered list is still
    // growing, -1 goes instead.
    m_pages.insert(number, m_listing.rows(number * kPageSize, kPageSize, m_complete ? m_total : -1));
    m_pageOrder.append(number);
    ++m_pagesRead;
    return &m_pages[number];
}

QVariant ExamineeTableModel::data(const QModelIndex& index, int role) const
{
    // Other roles return here, before any page is read.
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    // Row 450 is entry 50 of page 2. The page may be shorter than the count promised, for instance
    // after a delete on another workstation, and its cell is then blank.
    const QList<ListedExaminee>* rows = page(index.row() / kPageSize);
    const int at = index.row() % kPageSize;
    if (at >= rows->size())
        return QVariant();
    const ListedExaminee& row = rows->at(at);
    switch (index.column()) {
    case 0:
        return row.code;
    case 1:
        return row.firstName;
    case 2:
        return row.lastName;
    case 3:
        return row.group;
    default:
        return QVariant();
    }
}

QVariant ExamineeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return QStringLiteral("کد آزمودني");
    case 1:
        return QStringLiteral("نام");
    case 2:
        return QStringLiteral("نام خانوادگي");
    case 3:
        return QStringLiteral("گروه");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ExamineeTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------------------

NameListModel::NameListModel(Database& main, ExamineeListing::Column column, QObject* parent)
    : QAbstractListModel(parent), m_listing(main), m_column(column)
{
    refresh();
}

void NameListModel::refresh()
{
    beginResetModel();
    m_names = m_listing.distinctValues(m_column, QString(), kPageSize);
    // Fewer than 200 names means the end was reached. Exactly 200 leaves the question to the next
    // fetch.
    m_complete = m_names.size() < kPageSize;
    endResetModel();
}

int NameListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const
{
    // An editable QComboBox takes its item texts from the edit role, so both roles give the name.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || index.row() >= m_names.size())
        return QVariant();
    return m_names.at(index.row());
}

bool NameListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_complete;
}

void NameListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_complete || m_names.isEmpty())
        return;
    // Continues from the last name held instead of from a row offset. That is why an empty list
    // returns above: it has no last name.
    const QStringList more = m_listing.distinctValues(m_column, QString(), kPageSize, m_names.last());
    // Set before the early return, so an empty page also ends the fetching.
    m_complete = more.size() < kPageSize;
    if (more.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_names.size()), int(m_names.size() + more.size() - 1));
    m_names += more;
    endInsertRows();
}

} // namespace velor::registry
