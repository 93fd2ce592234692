#pragma once

#include "store/record_io.h"
#include "store/record_pool.h"
#include "store/record_text.h"

namespace qm {

// Ledger entry kinds (Ledger_Rec::Document_Type); 3 and 5 are not used.
// A customer's opening balance ("Op Bal") is kept in its record, not in the
// ledger: its customer's ledger view shows it as an entry of kind 7 that the
// view alone holds (TCustomer), so it counts once, from the record.
enum LedgerDocumentType : quint8 {
    ldQuote = 0,
    ldInvoice = 1,
    ldCreditNote = 2,
    ldReceipt = 4,
    ldLetter = 6,
    ldOpeningBalance = 7,
    ldDiscount = 8, // settlement discount given on a receipt
    ldStatement = 9,
};

// A part of a ledger entry's amount with its own date.
struct Ledger_Detail_Rec : PooledRecord
{
    static constexpr Token BeginToken = 35;
    static constexpr Token EndToken = 36;
    static constexpr Token LastToken = 40;
    static constexpr const char* UnitName = "TLLDIO";
    static constexpr const char* RecordName = "Ledger_Detail_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    quint8 EOR = EndToken;
    qint32 Ledger = 0; // LRN of the entry it belongs to
    qm::Date Date = 0;
    Money Amount = 0;
    RecordText Notes;
    LinePtr<Ledger_Detail_Rec> Next; // not stored: the next detail of the same entry
};

// One entry of the customer ledger. The entry owns its details.
struct Ledger_Rec : PooledRecord
{
    static constexpr Token BeginToken = 30;
    static constexpr Token EndToken = 31;
    static constexpr Token LastToken = 42;
    static constexpr const char* UnitName = "TLLEIO";
    static constexpr const char* RecordName = "Ledger_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them: a company has many entries. The members fill 73 bytes,
    // so the record takes 80 wherever the end token's byte lies.
    quint8 Record_Type = BeginToken;
    quint8 Document_Type = 0; // LedgerDocumentType
    bool Voided = false;
    bool Invalid = false; // superseded, as a statement after a later invoice
    qint32 LRN = 0;
    qint32 Customer = 0; // LRN of the customer
    qm::Date Date = 0;
    qint32 Document_ID = 0;
    qint32 Reference = 0;      // the document's printed number
    qm::Date From_Date = 0;    // first date a statement covers
    qint32 Check_Count = 0;    // not stored
    Money Amount = 0;          // effect on the customer's balance
    Money Running_Balance = 0; // not stored
    RecordText Notes;

    // Not stored.
    LinePtr<Ledger_Detail_Rec> First_Detail;
    Ledger_Detail_Rec* Last_Detail = nullptr;

    quint8 EOR = EndToken;
};
// A member that brings padding back, or a text that grows, shows here first.
static_assert(sizeof(Ledger_Rec) == 80);

template <class V> void fields(Ledger_Rec& r, V&& v)
{
    v(32, "LRN", r.LRN);
    v(33, "Customer", r.Customer);
    v(34, "Date", asDate(r.Date));
    v(35, "Document_Type", r.Document_Type);
    v(36, "Document_ID", r.Document_ID);
    v(37, "Reference", r.Reference);
    v(38, "Amount", r.Amount);
    v(39, "Notes", r.Notes);
    v(40, "From_Date", asDate(r.From_Date));
    v(41, "Voided", r.Voided);
    v(42, "Invalid", r.Invalid);
}

template <class V> void fields(Ledger_Detail_Rec& r, V&& v)
{
    v(37, "Ledger", r.Ledger);
    v(38, "Date", asDate(r.Date));
    v(39, "Amount", r.Amount);
    v(40, "Notes", r.Notes);
}

bool IsALedger_Rec(const Ledger_Rec* rec);
void Write_Ledger_Rec(const Ledger_Rec* rec, TIOStream& stream);
void Read_Ledger_Rec(Ledger_Rec& rec, TIOStream& stream);
std::unique_ptr<Ledger_Rec> New_Ledger_Rec();

bool IsALedger_Detail_Rec(const Ledger_Detail_Rec* rec);
void Write_Ledger_Detail_Rec(const Ledger_Detail_Rec* rec, TIOStream& stream);
void Read_Ledger_Detail_Rec(Ledger_Detail_Rec& rec, TIOStream& stream);
std::unique_ptr<Ledger_Detail_Rec> New_Ledger_Detail_Rec();

} // namespace qm
