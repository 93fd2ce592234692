#pragma once

#include "core/money.h"
#include "masterdata/customer_screen_rules.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace qm {

class TCustomer;
class TCustomers;
class TTollisSystem;

// The customers a filter shows, as rows of the customer grid, in the order
// of one column. A filter or a refresh builds the row list in one pass over
// the company's customers and resets the view; the texts of a row are worked
// out only when the view asks for them, that is for the rows on screen, and
// kept until a change names the customer (or every customer). A changed,
// added or deleted customer touches its own row only.
class CustomerGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Filter = std::function<bool(const TCustomer&)>;

    explicit CustomerGridModel(TTollisSystem& system, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Keeps the selected rows and the current row with their customers.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The company's customers; nullptr shows none.
    void SetCustomers(const TCustomers* customers);
    // The company is about to go: every row and every kept text is dropped
    // at once, so nothing reads a customer of the old company afterwards.
    void CompanyClosing();
    void SetFilter(Filter filter);
    // Every text worked out afresh and the rows chosen again (a refresh).
    void Rebuild();

    // What a change of one customer did to the rows.
    struct Change
    {
        enum Kind { None, Added, Removed, Updated } kind = None;
        int row = -1; // the row added, updated, or the row the customer had
    };
    Change CustomerChanged(const TCustomer* customer); // added or changed
    Change CustomerDeleted(const TCustomer* customer);

    TCustomer* customerAt(int row) const;
    int rowOf(const TCustomer* customer) const;
    const QStringList& rowTexts(int row) const;

    void SetPeriodHeaders(const QStringList& headers); // columns 4 to 7
    void SetNoteIcon(const QIcon& icon) { noteIcon_ = icon; }
    // The order shown: at first by code, ascending.
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return order_; }

    // The largest magnitude each money column (3 to 9) holds over the rows
    // shown, in one pass over them: what the column must be wide enough for
    // (0 for the other columns).
    std::array<Money, CustomerColumnCount> LargestAmounts() const;

    // How many rows' texts were worked out since the model was made.
    int textsBuilt() const { return built_; }

private:
    bool passes(const TCustomer* customer) const;
    bool before(const TCustomer* a, const TCustomer* b) const;
    int insertPosition(const TCustomer* customer) const;
    void fillRows();

    TTollisSystem& system_;
    const TCustomers* customers_ = nullptr;
    Filter filter_;
    std::vector<TCustomer*> rows_;
    mutable QHash<const TCustomer*, QStringList> texts_;
    mutable int built_ = 0;
    QStringList headers_;
    QIcon noteIcon_;
    int sortColumn_ = 0;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

} // namespace qm
