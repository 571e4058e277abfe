#pragma once

#include "storage/examinee_listing.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QList>

namespace velor::registry {

// The rows of the lookup grid, fetched a page at a time as the grid shows them; only a few pages
// are kept. The whole list is counted with one query, so scrolling to the newest row is immediate.
// A filtered list is not counted (a name may be shared by every examinee): it grows a page at a
// time as the grid scrolls to its end (canFetchMore/fetchMore).
class ExamineeTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ExamineeTableModel(Database& main, QObject* parent = nullptr);

    // Each filter replaces the previous one; an empty value shows every examinee.
    void setFilter(ExamineeListing::Column column, const QString& value);
    void clearFilter();
    // Reads the list again (after a delete), keeping the sort and the filter.
    void refresh();

    // False when the last read failed; lastError() says why.
    bool isReadable() const { return m_readable; }
    QString lastError() const { return m_listing.lastError(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Column -1 is table order (newest last).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Number of pages read so far; lets the tests see that rows are read only as shown.
    int pagesRead() const { return m_pagesRead; }
    static constexpr int kPageSize = 200;

private:
    const QList<ListedExaminee>* page(qint64 number) const;
    void reload();
    // Reads the page after the rows the grid has; returns how many rows it held.
    int readNextPage();

    mutable ExamineeListing m_listing;
    qint64 m_total = 0;     // rows the grid has
    bool m_complete = true; // m_total is the whole list
    bool m_readable = true;
    mutable QHash<qint64, QList<ListedExaminee>> m_pages;
    mutable QList<qint64> m_pageOrder; // oldest first, for dropping pages
    mutable int m_pagesRead = 0;
};

// The list of a name box: distinct names in order, read a page at a time as the list scrolls.
class NameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    NameListModel(Database& main, ExamineeListing::Column column, QObject* parent = nullptr);

    // Reads the first page again (after a delete).
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kPageSize = 200;

private:
    ExamineeListing m_listing;
    ExamineeListing::Column m_column;
    QStringList m_names;
    bool m_complete = false;
};

} // namespace velor::registry
