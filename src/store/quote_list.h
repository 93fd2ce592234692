#pragma once

#include "store/document_list.h"
#include "store/quote_records.h"

namespace qm {

// The company's quotes, by record number, each with its lines.
class TQuotes : public TDocumentHeaderList<Quote_Header_Rec, Quote_Detail_Rec>
{
  public:
    static constexpr const char* Unit = "qhList";
    Quote_Header_Rec* Quote_Header_At(int index) const { return RecordAt(index); }

  protected:
    const char* className() const override { return "TQuotes"; }
    const char* unitName() const override { return Unit; }
};

// One quote's lines in chain order.
class TQuote_Lines : public TLineSnapshot<Quote_Detail_Rec>
{
  public:
    explicit TQuote_Lines(const Quote_Header_Rec& header) : TLineSnapshot(header.First_Line.get()) {}
    Quote_Detail_Rec* Quote_Detail_At(int index) const { return At(index); }
};

Quote_Detail_Rec* AddQuoteLine(Quote_Header_Rec& header, std::unique_ptr<Quote_Detail_Rec> line);
void FreeQuoteLines(Quote_Header_Rec& header);

} // namespace qm
