#pragma once

#include "store/record_list.h"
#include "store/tax_records.h"

namespace qm {

// The company's tax categories, by code.
class TTax_Categories : public TRecordList<Tax_Rec>
{
  public:
    int Compare(const Tax_Rec& key, const Tax_Rec& item) const override;

    Tax_Rec* Tax_At(int index) const { return RecordAt(index); }
    // Null for an empty code or when absent.
    Tax_Rec* FindByCode(const QString& code) const;

    Money RateByCode(const QString& code) const; // 0 when none
    Money RateByLRN(qint32 lrn) const;           // 0 when none
    QString CodeByLRN(qint32 lrn) const;         // empty when none
    qint32 LRNByCode(const QString& code) const; // 0 for an empty code, -1 when absent

    void LoadFromStream(TIOStream& stream);

  protected:
    const char* className() const override { return "TTax_Categories"; }
};

// Tax categories a screen or picker has chosen, in code order.
class TTax_CategoriesView : public TRecordView<Tax_Rec>
{
  public:
    int Compare(const Tax_Rec& key, const Tax_Rec& item) const override;
    Tax_Rec* Tax_At(int index) const { return At(index); }
};

} // namespace qm
