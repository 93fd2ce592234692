/*
 * Feeds a grid from one list's documents through two table models. The first holds record pointers
 * in collection order, asks the traits for cell contents on demand and turns change messages into
 * signals for one row or a reset. The second keeps its own sorted vector of the records that pass
 * the filter and answers those signals by inserting, moving or removing rows. Neither owns a
 * record, so a pointer has to leave both vectors before its document is freed. Texts, order and
 * amounts read shared data through context(), which rebuilds what a change has invalidated.
 */
#include "sales/document_list_model.h"

#include "core/text_codec.h"
#include "store/balances.h"
#include "store/receipt_rules.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

#include <QBrush>

#include <algorithm>
#include <limits>

namespace qm {

// The context's pointers have to be set before Reload(), because loading measures every row's
// amounts through context().
DocumentListModel::DocumentListModel(const DocumentListTraits& traits, TTollisSystem& system, QObject* parent)
    : QAbstractTableModel(parent), traits_(traits), system_(system)
{
    context_.system = &system_;
    context_.customers = &customers_;
    RefreshDates();
    Reload();
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : traits_.columnCount();
}

const DocumentListContext& DocumentListModel::context() const
{
    if (!customers_.built()) customers_.Build(system_.Customers());
    // Only the receipt list shows what receipts paid of opening balances;
    // it is read from the ledger in one pass after each change.
    if (traits_.kind() == DocumentListKind::Receipts && !openingPaidRead_) {
        // The assignment refills the same member hash, so the pointer kept in context_ stays good
        // from one change to the next.
        openingPaid_ = OpeningBalancePayments(system_.Ledger());
        openingPaidRead_ = true;
        context_.openingPaid = &openingPaid_;
    }
    return context_;
}

namespace {

// The lowest Money value has no positive counterpart and negating it would overflow, so it becomes
// the highest value; -500 simply gives 500.
Money magnitude(Money amount)
{
    return amount >= 0 ? amount : amount == std::numeric_limits<Money>::min() ? std::numeric_limits<Money>::max()
                                                                              : -amount;
}

} // namespace

// Raises the stored maximum of each money column this row exceeds and tells whether one rose. With
// 500 stored, a row of -300 changes nothing, while one of -700 stores 700 and answers true.
bool DocumentListModel::measure(const void* record)
{
    bool raised = false;
    const DocumentListContext& c = context();
    for (int column = 0; column < int(largest_.size()); ++column) {
        if (!traits_.moneyColumn(column)) continue;
        const Money m = magnitude(traits_.amount(c, record, column));
        if (m > largest_[size_t(column)]) {
            largest_[size_t(column)] = m;
            raised = true;
        }
    }
    return raised;
}

// Sizes the maxima to the column count before measure() indexes them. What measure() answers is
// dropped here: a load is announced by the model reset, not by largestAmountsRaised.
void DocumentListModel::measureAll()
{
    largest_.assign(size_t(traits_.columnCount()), 0);
    for (const void* record : rows_)
        measure(record);
}

// The two dates are held in the context, so that one pass over the rows judges them all against
// the same history start and the same day.
void DocumentListModel::RefreshDates()
{
    context_.historyStart = HistoryStartDate(system_);
    context_.today = JulToday();
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which recordAt gives null, so it ends in an empty value
    // like a row past the end.
    const void* record = recordAt(index.row());
    if (!record || index.column() < 0 || index.column() >= traits_.columnCount()) return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return traits_.text(context(), record, column);
    case Qt::TextAlignmentRole:
        return int((traits_.rightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        const QColor colour = traits_.textColour(context(), record, column);
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::DecorationRole:
        if (column == 0 && !traits_.information(record).isEmpty() && !noteIcon_.isNull()) return noteIcon_;
        return {};
    case Qt::ToolTipRole:
        if (column == 0) {
            const QString note = FromWin1252(traits_.information(record));
            return note.isEmpty() ? QVariant() : QVariant(note);
        }
        return {};
    default:
        return {};
    }
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < traits_.columnCount())
        return traits_.header(section);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // Row headers come from Qt's default, which numbers the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Has to follow every wholesale change of rows_: rowOf() trusts this hash, and the proxy reaches
// its cells through rowOf().
void DocumentListModel::rebuildIndex()
{
    rowOf_.clear();
    rowOf_.reserve(qsizetype(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i)
        rowOf_.insert(rows_[i], int(i));
}

// The caches are dropped first because measureAll() reads the context and would otherwise use old
// payments. Rows, index and maxima must all be complete before endResetModel(), since its signal
// makes the proxy filter and sort at once.
void DocumentListModel::Reload()
{
    beginResetModel();
    customers_.Invalidate();
    openingPaidRead_ = false;
    const int n = traits_.count(system_);
    rows_.clear();
    rows_.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows_.push_back(traits_.at(system_, i));
    rebuildIndex();
    measureAll();
    endResetModel();
}

// With no rows left, measureAll() only sets the maxima back to 0.
void DocumentListModel::Empty()
{
    beginResetModel();
    customers_.Invalidate();
    openingPaidRead_ = false;
    rows_.clear();
    rebuildIndex();
    measureAll();
    endResetModel();
}

void DocumentListModel::CustomersChanged(quint8 kind)
{
    if (kind != ckChanged) customers_.Invalidate();
    // Columns 1 and 2 are the customer's code and name. With two or more rows this range takes the
    // proxy's branch for many rows, which sorts again only if the list is ordered by one of these
    // columns.
    if (!rows_.empty()) emit dataChanged(index(0, 1), index(int(rows_.size()) - 1, 2));
}

void DocumentListModel::HandleChange(quint8 kind, const void* record)
{
    // Any change of a document may come with new ledger entries.
    openingPaidRead_ = false;
    switch (kind) {
    case ckAdded:
        // A null record or one already listed is ignored, so a repeated message cannot show a
        // document twice.
        if (!record || rowOf_.contains(record)) return;
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
        // Vector and hash are both updated before endInsertRows(), whose signal lets the proxy
        // fetch the new record by its row.
        rows_.push_back(const_cast<void*>(record));
        rowOf_.insert(record, int(rows_.size()) - 1);
        endInsertRows();
        if (measure(record)) emit largestAmountsRaised();
        return;
    case ckChanged: {
        const int row = rowOf(record);
        if (row < 0) {
            // A document the list has not seen yet (added without its own
            // message): take the collection as it is now.
            Reload();
            return;
        }
        // Covers a single row, so the proxy checks that record's filter and place again, and moves
        // it if its sort value changed.
        emit dataChanged(index(row, 0), index(row, traits_.columnCount() - 1));
        if (measure(record)) emit largestAmountsRaised();
        return;
    }
    case ckDeleted: {
        const int row = rowOf(record);
        if (row < 0) return;
        // This call signals the coming removal while the row is still in rows_; the proxy needs
        // that to learn which record goes.
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        rowOf_.remove(record);
        // The rows below move up by one: after row 2 of five goes, the former rows 3 and 4 are
        // entered as 2 and 3.
        for (size_t i = size_t(row); i < rows_.size(); ++i)
            rowOf_[rows_[i]] = int(i);
        endRemoveRows();
        return;
    }
    default:
        // The dates come before the rows, because the proxy filters by the history start as soon
        // as Reload() ends its reset.
        RefreshDates();
        Reload();
        return;
    }
}

// ---------------------------------------------------------------------------

DocumentListProxy::DocumentListProxy(DocumentListModel* model, QObject* parent)
    : QAbstractTableModel(parent), model_(model)
{
    // Insertions are followed after the fact, when the new record can be read from the model, but
    // removals beforehand, while it still can. The model is already loaded when the proxy is made,
    // so the constructor fills the rows itself.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { rebuild(); });
    connect(model_, &QAbstractItemModel::dataChanged, this, &DocumentListProxy::sourceDataChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsInserted(first, last); });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    rebuild();
}

int DocumentListProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int DocumentListProxy::columnCount(const QModelIndex& parent) const
{
    return model_->columnCount(parent);
}

QVariant DocumentListProxy::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    // Goes from proxy row to record to model row; the second step is a hash lookup, so painting a
    // cell does not search the list.
    return model_->data(model_->index(model_->rowOf(rows_[size_t(index.row())]), index.column()), role);
}

QVariant DocumentListProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    return model_->headerData(section, orientation, role);
}

// A column out of range, such as the -1 Qt uses for no sorting, leaves the present order standing.
void DocumentListProxy::sort(int column, Qt::SortOrder order)
{
    // The rows are always kept in order: the same order again changes nothing.
    if (column < 0 || column >= model_->columnCount() || (column == sortColumn_ && order == order_)) return;
    sortColumn_ = column;
    order_ = order;
    rebuild();
}

// Rebuilds even when the index is the same, so that the dates just read take effect. The index is
// not checked here; the traits decide what an unknown one means.
void DocumentListProxy::SetFilterIndex(int index)
{
    filter_ = index;
    model_->RefreshDates();
    rebuild();
}

void* DocumentListProxy::recordAt(int proxyRow) const
{
    return proxyRow >= 0 && proxyRow < int(rows_.size()) ? rows_[size_t(proxyRow)] : nullptr;
}

int DocumentListProxy::proxyRowOf(const void* record) const
{
    // A record the list no longer holds (deleted, or the company replaced)
    // is never looked at.
    if (!record || model_->rowOf(record) < 0) return -1;
    // The rows are in a strict order (ties end on the record number), so an
    // unchanged record is found by halving; a changed one by looking.
    const int at = insertPosition(record);
    if (at < int(rows_.size()) && rows_[size_t(at)] == record) return at;
    const auto it = std::find(rows_.begin(), rows_.end(), record);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

bool DocumentListProxy::passes(const void* record) const
{
    return record && model_->traits().passes(record, filter_, model_->context().historyStart);
}

// Descending reverses the tie-breaks too: of two equal amounts, the later date comes first. A
// record is never before itself, which the binary search relies on.
bool DocumentListProxy::before(const void* a, const void* b) const
{
    const int c = model_->traits().compare(model_->context(), a, b, sortColumn_);
    return order_ == Qt::AscendingOrder ? c < 0 : c > 0;
}

// Finds the first row that does not come before the record, or the end. Among amounts 100, 200 and
// 400, a record of 300 gets position 2. The rows must be in order, so a changed record standing
// out of place has to be taken out first.
int DocumentListProxy::insertPosition(const void* record) const
{
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), record,
                                     [this](const void* row, const void* key) { return before(row, key); });
    return int(it - rows_.begin());
}

// Filters in collection order, then sorts once. The reset makes an attached view drop its
// selection and current row, so whoever needs them must keep them across a filter or sort change.
void DocumentListProxy::rebuild()
{
    beginResetModel();
    rows_.clear();
    const int n = model_->rowCount();
    rows_.reserve(size_t(n));
    for (int row = 0; row < n; ++row) {
        void* record = model_->recordAt(row);
        if (passes(record)) rows_.push_back(record);
    }
    // The order is strict and total, so a plain sort is stable enough.
    SortDocumentRows(model_->traits(), model_->context(), rows_, sortColumn_, order_ == Qt::DescendingOrder);
    endResetModel();
}

// For a single row, compares whether the record was shown with whether it passes now, which leads
// to an insertion, a removal, or a move and repaint.
void DocumentListProxy::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid()) return;
    if (bottomRight.row() > topLeft.row()) {
        // Many rows at once (customers renamed): order and membership afresh
        // when they can have changed, else just repaint.
        if (sortColumn_ >= topLeft.column() && sortColumn_ <= bottomRight.column())
            rebuild();
        else if (!rows_.empty())
            emit dataChanged(index(0, topLeft.column()), index(int(rows_.size()) - 1, bottomRight.column()));
        return;
    }
    void* record = model_->recordAt(topLeft.row());
    if (!record) return;
    // Searched by pointer from the top, since the change may have put the record out of order and
    // a binary search could miss it.
    const auto it = std::find(rows_.begin(), rows_.end(), record);
    const int at = it == rows_.end() ? -1 : int(it - rows_.begin());
    const bool shown = passes(record);
    if (at < 0) {
        if (!shown) return;
        const int to = insertPosition(record);
        beginInsertRows(QModelIndex(), to, to);
        rows_.insert(rows_.begin() + to, record);
        endInsertRows();
        return;
    }
    if (!shown) {
        beginRemoveRows(QModelIndex(), at, at);
        rows_.erase(rows_.begin() + at);
        endRemoveRows();
        return;
    }
    // Only the neighbours need checking, because just this one record changed; a missing neighbour
    // at either end counts as being in order.
    const bool inPlace = (at == 0 || before(rows_[size_t(at - 1)], record)) &&
                         (at + 1 >= int(rows_.size()) || before(record, rows_[size_t(at + 1)]));
    if (!inPlace) {
        // Where it goes among the others, counted without it.
        rows_.erase(rows_.begin() + at);
        const int to = insertPosition(record);
        // The record goes back to its old place because the view must still find the old layout
        // when beginMoveRows() signals.
        rows_.insert(rows_.begin() + at, record);
        // Qt counts the destination with the row still in its old place, hence the extra one when
        // moving down: from 1 to a final 3 it is told 4, from 3 up to 1 it is told 1.
        if (to != at) {
            // Moving keeps the row's selection with it.
            beginMoveRows(QModelIndex(), at, at, QModelIndex(), to > at ? to + 1 : to);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + to, record);
            endMoveRows();
        }
    }
    const int now = inPlace ? at : proxyRowOf(record);
    emit dataChanged(index(now, 0), index(now, columnCount() - 1));
}

void DocumentListProxy::sourceRowsInserted(int first, int last)
{
    // Each record is announced by itself, as neighbours in the collection may land far apart in
    // the sorted rows.
    for (int row = first; row <= last; ++row) {
        void* record = model_->recordAt(row);
        if (!passes(record)) continue;
        const int to = insertPosition(record);
        beginInsertRows(QModelIndex(), to, to);
        rows_.insert(rows_.begin() + to, record);
        endInsertRows();
    }
}

void DocumentListProxy::sourceRowsAboutToBeRemoved(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const void* record = model_->recordAt(row);
        // A record the filter hides is not found and needs no signal. Only pointers are compared,
        // so the sort order plays no part.
        const auto it = std::find(rows_.begin(), rows_.end(), record);
        if (it == rows_.end()) continue;
        const int at = int(it - rows_.begin());
        beginRemoveRows(QModelIndex(), at, at);
        rows_.erase(rows_.begin() + at);
        endRemoveRows();
    }
}

} // namespace qm
