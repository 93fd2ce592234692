#include "sales/customer_pick_model.h"

#include "store/tollis_system.h"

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
        rows_.append({c.Code.text(), c.Name.text()});
    }
    endResetModel();
}

} // namespace qm
