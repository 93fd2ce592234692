// Feeds arbitrary bytes to every record reader. A damaged or crafted company
// file must end in a clean error, never a crash, and whatever a reader accepts
// must write and read back to the same bytes.
#include "store/account_records.h"
#include "store/company_records.h"
#include "store/credit_note_records.h"
#include "store/customer_records.h"
#include "store/invoice_records.h"
#include "store/item_records.h"
#include "store/ledger_records.h"
#include "store/payment_terms_records.h"
#include "store/quote_records.h"
#include "store/receipt_records.h"
#include "store/tax_records.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads a record from the input, writes it, reads that back and writes it again. The two written
// forms are compared, not the input, which may hold bytes the record does not use.
template <class Rec>
void readWriteRead(qm::TIOStream& s)
{
    Rec first;
    qm::ReadRecord(first, s);
    qm::TIOStream out;
    qm::WriteRecord(&first, out);
    qm::TIOStream in(out.Bytes());
    // WriteRecord puts a token ahead of the record that ReadRecord does not take, so it is
    // consumed here; without this the second read would start at the wrong place.
    in.ReadToken();
    Rec second;
    qm::ReadRecord(second, in);
    qm::TIOStream again;
    qm::WriteRecord(&second, again);
    // A trap ends the process, so the caller's catch cannot swallow a difference as it does a
    // refused record.
    if (out.Bytes() != again.Bytes())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the record type, so an empty input has nothing to pick with. A single
    // byte is enough and gives the reader an empty stream.
    if (size < 1)
        return 0;
    qm::TIOStream s(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    try {
        // The remainder keeps each byte value usable: 16 gives 0 and reads a Company_Rec, while 31
        // gives 15 and falls to the default. Renumbering the cases changes what saved inputs
        // exercise.
        switch (data[0] % 16) {
        case 0: readWriteRead<qm::Company_Rec>(s); break;
        case 1: readWriteRead<qm::Customer_Rec>(s); break;
        case 2: readWriteRead<qm::Tax_Rec>(s); break;
        case 3: readWriteRead<qm::Payment_Terms_Rec>(s); break;
        case 4: readWriteRead<qm::Item_Rec>(s); break;
        case 5: readWriteRead<qm::Account_Rec>(s); break;
        case 6: readWriteRead<qm::Ledger_Rec>(s); break;
        case 7: readWriteRead<qm::Ledger_Detail_Rec>(s); break;
        case 8: readWriteRead<qm::Invoice_Header_Rec>(s); break;
        case 9: readWriteRead<qm::Invoice_Detail_Rec>(s); break;
        case 10: readWriteRead<qm::Receipt_Header_Rec>(s); break;
        case 11: readWriteRead<qm::Receipt_Detail_Rec>(s); break;
        case 12: readWriteRead<qm::Quote_Header_Rec>(s); break;
        case 13: readWriteRead<qm::Quote_Detail_Rec>(s); break;
        case 14: readWriteRead<qm::Credit_Note_Header_Rec>(s); break;
        default: readWriteRead<qm::Credit_Note_Detail_Rec>(s); break;
        }
    } catch (const qm::Exception&) {
    }
    return 0;
}
