#pragma once

#include "store/item_records.h"
#include "store/record_list.h"

namespace qm {

// The company's items, by code.
class TItems : public TRecordList<Item_Rec>
{
  public:
    int Compare(const Item_Rec& key, const Item_Rec& item) const override;

    Item_Rec* Item_At(int index) const { return RecordAt(index); }
    // Null for an empty code or when absent.
    Item_Rec* FindByCode(const QString& code) const;

    void LoadFromStream(TIOStream& stream);

  protected:
    const char* className() const override { return "TItems"; }
};

// Items a screen or picker has chosen, in code order.
class TItemView : public TRecordView<Item_Rec>
{
  public:
    int Compare(const Item_Rec& key, const Item_Rec& item) const override;
    Item_Rec* Item_At(int index) const { return At(index); }
    Item_Rec* FindByCode(const QString& code) const;
};

} // namespace qm
