/*
 * Feeds the customer grid with one row per customer that passes the current filter, as pointers
 * into the company's list kept sorted by one column and direction. A reset, through SetCustomers,
 * SetFilter or Rebuild, gathers and sorts the rows afresh, while CustomerChanged and
 * CustomerDeleted alter a single row, so views keep their place. Cell texts are built when first
 * asked for and cached by customer, so whatever alters a customer must drop its entry. Nothing is
 * shown until both a customer list and a filter are set.
 */
#include "masterdata/customer_grid_model.h"

#include "masterdata/customer_screen_rules.h"
#include "store/customer_list.h"
#include "store/tollis_system.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace qm {

namespace {

// Columns 3 to 9 hold money; the others are left-aligned.
constexpr quint32 kRightAligned = 0x3F8u;

Money magnitude(Money amount)
{
    return amount < 0 ? -amount : amount;
}

// Columns 8 and 9 count as zero without a date, whatever amount the record still holds.
Money moneyOfColumn(const Customer_Rec& c, int column)
{
    switch (column) {
    case 3: return c.Total_Balance;
    case 4: return c.Current_Balance;
    case 5: return c.Minus_1_Balance;
    case 6: return c.Minus_2_Balance;
    case 7: return c.Minus_3_Balance;
    case 8: return c.Last_Invoice_Date > 0 ? c.Last_Invoice_Amount : 0;
    case 9: return c.Last_Receipt_Date > 0 ? c.Last_Receipt_Amount : 0;
    default: return 0;
    }
}

} // namespace

CustomerGridModel::CustomerGridModel(TTollisSystem& system, QObject* parent)
    : QAbstractTableModel(parent), system_(system)
{
    for (int column = 0; column < CustomerColumnCount; ++column)
        headers_ << CustomerColumnHeader(column);
}

int CustomerGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int CustomerGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : CustomerColumnCount;
}

Qt::ItemFlags CustomerGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

TCustomer* CustomerGridModel::customerAt(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

// Compares through the pointer, so the customer must still exist when this is called, even if it
// is not among the rows.
int CustomerGridModel::rowOf(const TCustomer* customer) const
{
    if (!customer)
        return -1;
    // The rows are in a strict order (ties end on the code), so an unchanged
    // customer is found by halving; one whose order has changed by looking.
    const int at = insertPosition(customer);
    if (at < int(rows_.size()) && rows_[size_t(at)] == customer)
        return at;
    const auto it = std::find(rows_.begin(), rows_.end(), customer);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

// The reference points into the cache, so use or copy it before the customer's entry is removed or
// the cache cleared. A row out of range gives an empty list, for which value() in data() yields an
// empty string.
const QStringList& CustomerGridModel::rowTexts(int row) const
{
    static const QStringList none;
    const TCustomer* customer = customerAt(row);
    if (!customer)
        return none;
    auto it = texts_.find(customer);
    if (it == texts_.end()) {
        // Counts the texts actually built, not those served from the cache.
        ++built_;
        it = texts_.insert(customer, CustomerRowTexts(system_.Company(), *customer));
    }
    return *it;
}

QVariant CustomerGridModel::data(const QModelIndex& index, int role) const
{
    const TCustomer* customer = customerAt(index.row());
    const int column = index.column();
    if (!customer || column < 0 || column >= CustomerColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return rowTexts(index.row()).value(column);
    case Qt::TextAlignmentRole:
        // Column 5 tests bit 0x20, which is set in 0x3F8, so it goes right; column 2 tests 0x04,
        // which is not.
        return int(((kRightAligned & (1u << column)) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    case Qt::DecorationRole:
        if (column == 0 && CustomerHasNote(*customer) && !noteIcon_.isNull())
            return noteIcon_;
        return {};
    default:
        return {};
    }
}

QVariant CustomerGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < headers_.size()) {
        if (role == Qt::DisplayRole)
            return headers_[section];
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The four ageing columns, 4 to 7, take their titles from here; a shorter list leaves the
// remaining titles as they were.
void CustomerGridModel::SetPeriodHeaders(const QStringList& headers)
{
    for (int i = 0; i < 4 && i < headers.size(); ++i)
        headers_[4 + i] = headers[i];
    emit headerDataChanged(Qt::Horizontal, 4, 7);
}

bool CustomerGridModel::passes(const TCustomer* customer) const
{
    return customer && filter_ && filter_(*customer);
}

// Descending swaps the test to c > 0 rather than negating the ascending one, so equal customers
// come before each other in neither direction, as std::sort and lower_bound require.
bool CustomerGridModel::before(const TCustomer* a, const TCustomer* b) const
{
    const int c = CompareCustomerColumn(*a, *b, sortColumn_);
    return order_ == Qt::AscendingOrder ? c < 0 : c > 0;
}

int CustomerGridModel::insertPosition(const TCustomer* customer) const
{
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), customer,
                                     [this](const TCustomer* row, const TCustomer* key) { return before(row, key); });
    return int(it - rows_.begin());
}

// Emits no signals itself, so callers must wrap it in a model reset.
void CustomerGridModel::fillRows()
{
    rows_.clear();
    if (!customers_ || !filter_)
        return;
    rows_.reserve(size_t(customers_->Count()));
    for (TCustomer* customer : *customers_)
        if (passes(customer))
            rows_.push_back(customer);
    // The company keeps its customers in code order, which is the usual
    // order shown: checking it costs one pass where sorting costs several.
    const auto less = [this](const TCustomer* a, const TCustomer* b) { return before(a, b); };
    if (!std::is_sorted(rows_.begin(), rows_.end(), less))
        std::sort(rows_.begin(), rows_.end(), less);
}

void CustomerGridModel::SetCustomers(const TCustomers* customers)
{
    beginResetModel();
    customers_ = customers;
    texts_.clear();
    fillRows();
    endResetModel();
}

// Lets go of every customer pointer, in the rows and as cache keys. The filter stays, so a later
// SetCustomers fills the grid again.
void CustomerGridModel::CompanyClosing()
{
    beginResetModel();
    customers_ = nullptr;
    rows_.clear();
    rows_.shrink_to_fit();
    texts_.clear();
    endResetModel();
}

// The cached texts are kept, since a filter changes which customers show and not what their cells
// say.
void CustomerGridModel::SetFilter(Filter filter)
{
    beginResetModel();
    filter_ = std::move(filter);
    fillRows();
    endResetModel();
}

void CustomerGridModel::Rebuild()
{
    beginResetModel();
    texts_.clear();
    fillRows();
    endResetModel();
}

// Called after the record has changed. The result tells the caller whether the row was added,
// removed or updated and where it now stands; a default Change comes back when the customer was
// not shown and still is not.
CustomerGridModel::Change CustomerGridModel::CustomerChanged(const TCustomer* customer)
{
    Change change;
    if (!customer || !customers_)
        return change;
    // Dropped before any signal goes out, so that views reading the row again get new texts.
    texts_.remove(customer);
    const int at = rowOf(customer);
    const bool shown = passes(customer);
    if (at < 0) {
        if (!shown)
            return change;
        const int to = insertPosition(customer);
        beginInsertRows(QModelIndex(), to, to);
        rows_.insert(rows_.begin() + to, const_cast<TCustomer*>(customer));
        endInsertRows();
        return {Change::Added, to};
    }
    if (!shown) {
        beginRemoveRows(QModelIndex(), at, at);
        rows_.erase(rows_.begin() + at);
        endRemoveRows();
        return {Change::Removed, at};
    }
    int now = at;
    // Only the two neighbours need checking, as the other rows are still in order among
    // themselves.
    const bool inPlace = (at == 0 || before(rows_[size_t(at - 1)], customer)) &&
                         (at + 1 >= int(rows_.size()) || before(customer, rows_[size_t(at + 1)]));
    if (!inPlace) {
        // Where it goes among the others, counted without it.
        rows_.erase(rows_.begin() + at);
        const int to = insertPosition(customer);
        // Put back at once because beginMoveRows must see the rows as the views still know them.
        rows_.insert(rows_.begin() + at, const_cast<TCustomer*>(customer));
        if (to != at) {
            // Moving keeps the row's selection with it.
            beginMoveRows(QModelIndex(), at, at, QModelIndex(), to > at ? to + 1 : to);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + to, const_cast<TCustomer*>(customer));
            endMoveRows();
            now = to;
        }
    }
    emit dataChanged(index(now, 0), index(now, CustomerColumnCount - 1));
    return {Change::Updated, now};
}

CustomerGridModel::Change CustomerGridModel::CustomerDeleted(const TCustomer* customer)
{
    texts_.remove(customer);
    const int at = rowOf(customer);
    if (at < 0)
        return {};
    beginRemoveRows(QModelIndex(), at, at);
    rows_.erase(rows_.begin() + at);
    endRemoveRows();
    return {Change::Removed, at};
}

void CustomerGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= CustomerColumnCount)
        return;
    sortColumn_ = column;
    order_ = order;
    // Sent before the persistent indexes are read, since views and selection models may create
    // theirs in answer to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList was = persistentIndexList();
    std::vector<TCustomer*> held;
    held.reserve(size_t(was.size()));
    // Persistent indexes know only row numbers, so the customer behind each is noted before
    // sorting and looked up afterwards; this keeps the selection on the same customers.
    for (const QModelIndex& at : was)
        held.push_back(customerAt(at.row()));
    std::sort(rows_.begin(), rows_.end(), [this](const TCustomer* a, const TCustomer* b) { return before(a, b); });
    QModelIndexList now;
    now.reserve(was.size());
    for (qsizetype i = 0; i < was.size(); ++i) {
        const int row = rowOf(held[size_t(i)]);
        now << (row >= 0 ? index(row, was[i].column()) : QModelIndex());
    }
    changePersistentIndexList(was, now);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The largest size per money column over the shown rows, sign ignored: -500 and 300 give 500.
// Other columns, and all of them when no rows are shown, stay zero.
std::array<Money, CustomerColumnCount> CustomerGridModel::LargestAmounts() const
{
    std::array<Money, CustomerColumnCount> largest{};
    for (const TCustomer* customer : rows_)
        for (int column = 3; column <= 9 && column < CustomerColumnCount; ++column)
            largest[size_t(column)] = std::max(largest[size_t(column)], magnitude(moneyOfColumn(customer->Rec, column)));
    return largest;
}

} // namespace qm
