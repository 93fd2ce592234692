#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace qm {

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

  private:
    struct Row
    {
        QString code;
        QString name;
    };
    QList<Row> rows_;
};

} // namespace qm
