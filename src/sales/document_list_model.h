#pragma once

#include "sales/document_list_rules.h"

#include "core/money.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <vector>

namespace qm {

class TTollisSystem;

// Every document of one list's collection, in collection order, as rows of
// a table whose cells are worked out when the view asks for them. It follows
// the collection through the change messages one row at a time: a changed
// document only repaints its row, an added one is appended, a deleted one
// removed; only a refresh rebuilds.
class DocumentListModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    DocumentListModel(const DocumentListTraits& traits, TTollisSystem& system, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void* recordAt(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr; }
    int rowOf(const void* record) const { return rowOf_.value(record, -1); }

    // The change kinds of the change messages (0 refresh, 1 added,
    // 2 changed, 3 deleted).
    void HandleChange(quint8 kind, const void* record);
    void Reload();
    // No rows: the company's documents are about to go.
    void Empty();
    // Customers changed: codes and names are looked up afresh. A customer
    // changed in place (ckChanged) keeps its entry in the index;
    // one added, deleted or every customer (any other kind) rebuilds it when
    // next asked. Either way the customer columns are shown again.
    void CustomersChanged(quint8 kind);

    const DocumentListTraits& traits() const { return traits_; }
    // The context of the texts and the order; the customer index is built
    // on first use after a change.
    const DocumentListContext& context() const;
    // The history start and today, read again (a refresh and a filter change
    // do that).
    void RefreshDates();

    void SetNoteIcon(const QIcon& icon) { noteIcon_ = icon; }

    // By column, the largest amount (without its sign) a row shows in it, 0
    // for a column that is not money: worked out as the rows are loaded and
    // raised as rows are added or changed, so fitting the columns never
    // reads every row. A lower amount leaves the column as wide until the
    // next reload.
    const std::vector<Money>& LargestAmounts() const { return largest_; }

  signals:
    // A money column now holds a larger amount than before.
    void largestAmountsRaised();

  private:
    void rebuildIndex();
    void measureAll();
    bool measure(const void* record);

    const DocumentListTraits& traits_;
    TTollisSystem& system_;
    std::vector<void*> rows_;
    QHash<const void*, int> rowOf_;
    mutable CustomerIndex customers_;
    mutable QHash<qint32, Money> openingPaid_;
    mutable bool openingPaidRead_ = false;
    mutable DocumentListContext context_;
    std::vector<Money> largest_;
    QIcon noteIcon_;
};

// The filter and the order of a list over its model: the records that pass
// the filter index, in the column order of DocumentListTraits::compare (exact
// on amounts). A filter or sort change rebuilds the row list in one pass and
// resets the view (a reset costs the view nothing per row, where a layout
// change walks every row of its headers); a changed document moves only its
// own row, an added or deleted one inserts or removes only its own.
class DocumentListProxy : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit DocumentListProxy(DocumentListModel* model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void SetFilterIndex(int index);
    int filterIndex() const { return filter_; }
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return order_; }

    void* recordAt(int proxyRow) const;
    int proxyRowOf(const void* record) const;

  private:
    bool passes(const void* record) const;
    // a before b in the order shown.
    bool before(const void* a, const void* b) const;
    int insertPosition(const void* record) const;
    void rebuild();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void sourceRowsInserted(int first, int last);
    void sourceRowsAboutToBeRemoved(int first, int last);

    DocumentListModel* model_;
    std::vector<void*> rows_;
    int filter_ = 0;
    int sortColumn_ = 0;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

} // namespace qm
