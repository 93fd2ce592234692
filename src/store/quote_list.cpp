/*
 * Adds a line to a quote's chain, handing over its ownership, and frees the whole chain.
 */
#include "store/quote_list.h"

namespace qm {

Quote_Detail_Rec* AddQuoteLine(Quote_Header_Rec& header, std::unique_ptr<Quote_Detail_Rec> line)
{
    return AppendToChain(header.First_Line, header.Last_Line, std::move(line));
}

void FreeQuoteLines(Quote_Header_Rec& header)
{
    FreeChainLines(header.First_Line, header.Last_Line);
}

} // namespace qm
