#pragma once

#include "store/customer_records.h"
#include "store/db_item.h"
#include "store/ledger_list.h"

#include <memory>

namespace qm {

// A customer: its record and a view of its ledger entries, which is built on
// demand from the company's ledger. The customer list owns the customer; the
// customer owns its view but never the entries in it.
class TCustomer : public TDBItem
{
  public:
    TCustomer() = default;

    // Rebuilds the ledger view from the open company's ledger.
    void Load() override;
    // The same from a given ledger.
    void LoadFrom(const TLedger& ledger);

    quint8 RecordType() const override { return Customer_Rec::BeginToken; }
    qint32 LRN() const override { return Rec.LRN; }
    QString Name() const override { return Rec.Name.text(); }
    QString Code() const override { return Rec.Code.text(); }
    // Column 0 the code, column 1 the name.
    QString ColumnText(int column) const override;

    // The customer's ledger entries in ledger order, headed by its opening
    // balance when it has one: an entry of kind 7 dated the opening date,
    // with the opening balance as its amount and running balance. That entry
    // belongs to the view alone: it is in no ledger, is never saved, and
    // counts in no balance (the record's opening fields do).
    TCustomerLedgerView& LedgerView() { return ledgerView_; }
    const TCustomerLedgerView& LedgerView() const { return ledgerView_; }

    Customer_Rec Rec;

  private:
    TCustomerLedgerView ledgerView_;
    std::shared_ptr<Ledger_Rec> openingEntry_;
};

} // namespace qm
