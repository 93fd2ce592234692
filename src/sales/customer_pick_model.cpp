/*
 * Holds a copy of each offered customer's code, name and record number and presents the first two
 * as columns. Load replaces the whole list within a model reset, while Update changes a single
 * name in place and returns false when only another Load will do.
 */
#include "sales/customer_pick_model.h"

#include "store/tollis_system.h"

#include <algorithm>

namespace qm {

int CustomerPickModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int CustomerPickModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CustomerPickModel::data(const QModelIndex& index, int role) const
{
    // The edit role is answered too because a QCompleter matches on it by default.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const Row& row = rows_.at(index.row());
    return index.column() == 0 ? row.code : row.name;
}

void CustomerPickModel::Load(const TTollisSystem& system, bool includeCashSale)
{
    beginResetModel();
    rows_.clear();
    const qint32 cashSale = system.Company().Cash_Sales_Customer_LRN;
    rows_.reserve(system.Customers().Count());
    for (const TCustomer* customer : system.Customers()) {
        const Customer_Rec& c = customer->Rec;
        if (c.Tagged_For_Deletion || (!includeCashSale && c.LRN == cashSale)) continue;
        rows_.append({c.Code.text(), c.Name.text(), c.LRN});
    }
    endResetModel();
}

bool CustomerPickModel::Update(const TTollisSystem& system, const TCustomer& customer, bool includeCashSale)
{
    const Customer_Rec& c = customer.Rec;
    const bool listed =
        !c.Tagged_For_Deletion && (includeCashSale || c.LRN != system.Company().Cash_Sales_Customer_LRN);
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.lrn == c.LRN; });
    // A customer who is neither in the rows nor due to be there needs no work; one who is due has
    // to come in through Load.
    if (row == rows_.end()) return !listed;
    if (!listed || row->code != c.Code.text()) return false;
    const QString name = c.Name.text();
    if (row->name != name) {
        row->name = name;
        // Only the name cell is announced, so the box keeps its selection, which a reset would
        // lose.
        const QModelIndex cell = index(int(row - rows_.begin()), 1);
        emit dataChanged(cell, cell);
    }
    return true;
}

} // namespace qm
