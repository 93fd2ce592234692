#pragma once

#include "store/record_io.h"

namespace qm {

// Invoice, quote and credit-note lines share one layout; only the name of the
// header link and the token numbers differ (firstToken is the LRN's token).
template <class Line, class V>
void documentLineFields(Line& r, qint32& header, const char* headerName, int firstToken, V&& v)
{
    v(Token(firstToken + 0), "LRN", r.LRN);
    v(Token(firstToken + 1), headerName, header);
    v(Token(firstToken + 2), "Sequence_No", r.Sequence_No);
    v(Token(firstToken + 3), "Tax_Group", r.Tax_Group);
    v(Token(firstToken + 4), "Item_ID", r.Item_ID);
    v(Token(firstToken + 5), "Item_Code", r.Item_Code);
    v(Token(firstToken + 6), "Item_Desc", r.Item_Desc);
    v(Token(firstToken + 7), "Quantity", r.Quantity);
    v(Token(firstToken + 8), "Unit_of_Sale", r.Unit_of_Sale);
    v(Token(firstToken + 9), "Unit_Price", r.Unit_Price);
    v(Token(firstToken + 10), "Line_Discount", r.Line_Discount);
    v(Token(firstToken + 11), "Amount", r.Amount);
    v(Token(firstToken + 12), "Is_a_Service", r.Is_a_Service);
    v(Token(firstToken + 13), "Notes", r.Notes);
    v(Token(firstToken + 14), "Tax_Rate", r.Tax_Rate);
    v(Token(firstToken + 15), "Account_Code", r.Account_Code);
}

} // namespace qm
