/*
 * Gives the shared record templates plain named functions for ledger entries and their details,
 * each forwarding a single call.
 */
#include "store/ledger_records.h"

namespace qm {

bool IsALedger_Rec(const Ledger_Rec* rec)
{
    return IsARecord(rec);
}
// Writes the entry's own fields alone. Its details hang on First_Detail, which fields() does not
// pass on, so a caller that wants them stored writes them after the entry, as TLedger::writeRecord
// does.
void Write_Ledger_Rec(const Ledger_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Ledger_Rec(Ledger_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Ledger_Rec> New_Ledger_Rec()
{
    return NewRecord<Ledger_Rec>();
}

bool IsALedger_Detail_Rec(const Ledger_Detail_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Ledger_Detail_Rec(const Ledger_Detail_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Ledger_Detail_Rec(Ledger_Detail_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Ledger_Detail_Rec> New_Ledger_Detail_Rec()
{
    return NewRecord<Ledger_Detail_Rec>();
}

} // namespace qm
