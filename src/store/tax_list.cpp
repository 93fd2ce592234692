/*
 * Keeps tax categories in code order and translates between code, LRN and rate, by code through a
 * search with a key record and by LRN through FindByLRN.
 */
#include "store/tax_list.h"

namespace qm {

int TTax_Categories::Compare(const Tax_Rec& key, const Tax_Rec& item) const
{
    return CompareShortStr(key.Code, item.Code);
}

Tax_Rec* TTax_Categories::FindByCode(const QString& code) const
{
    if (code.isEmpty()) return nullptr;
    // Compare looks at Code alone, so the key record needs no other field filled in.
    const Tax_Rec key = KeyRecordWithText(&Tax_Rec::Code, code);
    int index = 0;
    return Search(key, index) ? At(index) : nullptr;
}

Money TTax_Categories::RateByCode(const QString& code) const
{
    const Tax_Rec* rec = FindByCode(code);
    return rec ? rec->Rate : 0;
}

Money TTax_Categories::RateByLRN(qint32 lrn) const
{
    const Tax_Rec* rec = FindByLRN(lrn);
    return rec ? rec->Rate : 0;
}

QString TTax_Categories::CodeByLRN(qint32 lrn) const
{
    const Tax_Rec* rec = FindByLRN(lrn);
    return rec ? rec->Code.text() : QString();
}

qint32 TTax_Categories::LRNByCode(const QString& code) const
{
    // Asked here although FindByCode checks it too: its null for an empty code would otherwise
    // come out as -1, the answer for an absent one.
    if (code.isEmpty()) return 0;
    const Tax_Rec* rec = FindByCode(code);
    return rec ? rec->LRN : -1;
}

void TTax_Categories::LoadFromStream(TIOStream& stream)
{
    loadPlainRecords(stream, "txList");
}

int TTax_CategoriesView::Compare(const Tax_Rec& key, const Tax_Rec& item) const
{
    return CompareShortStr(key.Code, item.Code);
}

} // namespace qm
