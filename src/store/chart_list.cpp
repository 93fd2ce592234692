/*
 * Keeps accounts ordered by code: the inherited search and insert both go through Compare, so
 * lookups and loading depend on the same order.
 */
#include "store/chart_list.h"

#include "store/record_list.h"

namespace qm {

int TChart::Compare(const Account_Rec& key, const Account_Rec& item) const
{
    return CompareShortStr(key.Account_Code, item.Account_Code);
}

Account_Rec* TChart::Account_At(int index) const
{
    Account_Rec* rec = At(index);
    IsARecord(rec);
    return rec;
}

Account_Rec* TChart::FindByCode(const QString& code) const
{
    if (code.isEmpty()) return nullptr;
    // Compare reads only the code, so the key needs no other field.
    const Account_Rec key = KeyRecordWithText(&Account_Rec::Account_Code, code);
    int index = 0;
    return Search(key, index) ? At(index) : nullptr;
}

QString TChart::AccountDescription(const QString& code) const
{
    const Account_Rec* rec = FindByCode(code);
    return rec ? rec->Account_Description.text() : QString();
}

void TChart::LoadFromStream(TIOStream& stream)
{
    for (Token token = stream.ReadToken(); token != EndSectionToken; token = stream.ReadToken()) {
        if (token != Account_Rec::BeginToken) RaiseUnknownListToken("acList", token);
        auto rec = NewRecord<Account_Rec>();
        ReadRecord(*rec, stream);
        // Accounts are added to those already held; a repeated code raises coDuplicateKey and ends
        // the load, keeping the earlier ones.
        Insert(std::move(rec));
    }
}

void TChart::SaveToStream(TIOStream& stream) const
{
    // An empty chart writes nothing, not even the end token.
    if (isEmpty()) return;
    stream.WriteToken(Account_Rec::BeginToken);
    for (const Account_Rec* rec : *this)
        WriteOne(rec, stream);
    stream.WriteToken(EndSectionToken);
}

void TChart::WriteOne(const Account_Rec* account, TIOStream& stream)
{
    WriteRecord(account, stream);
}

} // namespace qm
