#pragma once

#include "frame/modal_base_form.h"
#include "sales/payment_dialog_rules.h"

#include <array>

class QLineEdit;
class QWidget;

namespace qm {

class TCustomers;
class TTollisSystem;
struct Invoice_Header_Rec;

// "Enter Customer Details": the name, address and (in Australia) ABN of the
// buyer on a cash sale. They are kept on the invoice, not on a customer; the
// address lines offer what the customers' own lines hold.
class TEditCashSalesCustomerForm : public TModalBaseForm
{
    Q_OBJECT
  public:
    TEditCashSalesCustomerForm(const TTollisSystem& system, QWidget* parent = nullptr);

    // The list the look-ups come from; the same list again changes nothing.
    void SetCustomers(const TCustomers* customers);
    const AddressLookups& Lookups() const { return lookups_; }

    QLineEdit* eName() const { return eName_; }
    QLineEdit* eABN() const { return eABN_; }
    QWidget* liABN() const { return liABN_; }
    QLineEdit* eAddress(int line) const { return address_[size_t(line - 1)]; } // 1..5

    // Save is enabled for a name with a first or second address line or an ABN.
    void UpdateActions();
    bool CheckEntries();

  protected:
    void OkClicked() override;
    void showEvent(QShowEvent* e) override;

  private:
    void loadAddressLookups();

    const TTollisSystem& system_;
    const TCustomers* customers_ = nullptr;
    AddressLookups lookups_;
    QLineEdit* eName_ = nullptr;
    QLineEdit* eABN_ = nullptr;
    QWidget* liABN_ = nullptr;
    std::array<QLineEdit*, 5> address_{};
};

// Edits the buyer fields of the header; false (the header untouched) when
// the dialog was cancelled. Outside Australia the ABN is cleared on save.
bool EditCashSalesCustomer(QWidget* parent, const TTollisSystem& system, Invoice_Header_Rec& header);

} // namespace qm
