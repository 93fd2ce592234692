#pragma once

#include "store/account_records.h"
#include "store/collections.h"
#include "store/token_stream.h"

#include <QString>

namespace qm {

// The chart of accounts, by account code. Entries keep the record numbers they
// were given elsewhere; the chart hands out none, and its screens and loader
// insert directly.
class TChart : public TExtdSortedCollection<Account_Rec>
{
  public:
    int Compare(const Account_Rec& key, const Account_Rec& item) const override;

    Account_Rec* Account_At(int index) const;
    // Null for an empty code or when absent.
    Account_Rec* FindByCode(const QString& code) const;
    bool Exists(const QString& code) const { return FindByCode(code) != nullptr; }
    QString AccountDescription(const QString& code) const; // empty when none

    void LoadFromStream(TIOStream& stream);
    void SaveToStream(TIOStream& stream) const;
    // One account as SaveToStream writes it.
    static void WriteOne(const Account_Rec* account, TIOStream& stream);
};

} // namespace qm
