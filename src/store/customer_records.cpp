/*
 * Gives the generic record check, write and read routines plain function names for the customer
 * record.
 */
#include "store/customer_records.h"

namespace qm {

bool IsACustomer_Rec(const Customer_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Customer_Rec(const Customer_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Customer_Rec(Customer_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}

} // namespace qm
