#pragma once

#include "store/payment_terms_records.h"
#include "store/record_list.h"

namespace qm {

// The company's payment terms, by code.
class TPayment_Terms : public TRecordList<Payment_Terms_Rec>
{
  public:
    int Compare(const Payment_Terms_Rec& key, const Payment_Terms_Rec& item) const override;

    Payment_Terms_Rec* Payment_Terms_At(int index) const { return RecordAt(index); }
    // Null for an empty code or when absent.
    Payment_Terms_Rec* FindByCode(const QString& code) const;

    void LoadFromStream(TIOStream& stream);

  protected:
    const char* className() const override { return "TPayment_Terms"; }
};

// Payment terms a screen or picker has chosen, in code order.
class TPayment_TermsView : public TRecordView<Payment_Terms_Rec>
{
  public:
    int Compare(const Payment_Terms_Rec& key, const Payment_Terms_Rec& item) const override;
    Payment_Terms_Rec* Payment_Terms_At(int index) const { return At(index); }
    Payment_Terms_Rec* FindByCode(const QString& code) const;
};

} // namespace qm
