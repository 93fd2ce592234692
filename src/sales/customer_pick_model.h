#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace qm {

class TCustomer;
class TTollisSystem;

// The customers an entry screen's customer box offers: code and name of
// every customer not tagged for deletion, in list order, with or without the
// cash-sales customer. Each screen holds its own, so a refill by another
// screen never changes the customer of an entry being written.
class CustomerPickModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Load(const TTollisSystem& system, bool includeCashSale);
    int Count() const { return int(rows_.size()); }
    // Brings one customer's row up to date. False when the list must be
    // loaded again: the customer joins or leaves it, or its code changed
    // (which may move it).
    bool Update(const TTollisSystem& system, const TCustomer& customer, bool includeCashSale);

  private:
    struct Row
    {
        QString code;
        QString name;
        qint32 lrn = 0;
    };
    QList<Row> rows_;
};

} // namespace qm
