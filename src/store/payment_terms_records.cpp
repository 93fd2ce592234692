/*
 * Forwards the check, write, read and creation of a payment terms record to the shared record
 * templates, which work for any such record type.
 */
#include "store/payment_terms_records.h"

namespace qm {

bool IsAPayment_Terms_Rec(const Payment_Terms_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Payment_Terms_Rec(const Payment_Terms_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Payment_Terms_Rec(Payment_Terms_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Payment_Terms_Rec> New_Payment_Terms_Rec()
{
    return NewRecord<Payment_Terms_Rec>();
}

} // namespace qm
