#pragma once

// Lines of a document being entered into the saved document, and back.

#include "core/text_codec.h"
#include "store/credit_note_list.h"
#include "store/document_totals.h"
#include "store/invoice_list.h"
#include "store/quote_list.h"
#include "store/tollis_system.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace qm {

// The link of a line to its header, by line type.
inline qint32& HeaderLinkOf(Invoice_Detail_Rec& line)
{
    return line.Invoice_Header;
}
inline qint32& HeaderLinkOf(Quote_Detail_Rec& line)
{
    return line.Quote_Header;
}
inline qint32& HeaderLinkOf(Credit_Note_Detail_Rec& line)
{
    return line.Credit_Note_Header;
}

inline void AppendDocumentLine(Invoice_Header_Rec& h, std::unique_ptr<Invoice_Detail_Rec> l)
{
    AddInvoiceLine(h, std::move(l));
}
inline void AppendDocumentLine(Quote_Header_Rec& h, std::unique_ptr<Quote_Detail_Rec> l)
{
    AddQuoteLine(h, std::move(l));
}
inline void AppendDocumentLine(Credit_Note_Header_Rec& h, std::unique_ptr<Credit_Note_Detail_Rec> l)
{
    AddCreditNoteLine(h, std::move(l));
}

// Appends a line record for every row that has an item code or a
// description, in row order, to the header's chain, and returns the
// document's totals: the sales total of those lines, the tax per category of
// their summed amounts (worked out for every document, also of a company
// that is not registered for tax) and the total. The caller has held the rows
// against the limits (DocumentCalculator) first; the header's total fields
// differ by document and are the caller's to set.
template <class Header, class Line = std::remove_reference_t<decltype(*std::declval<Header>().Last_Line)>>
DocumentTotals FillDocumentLines(const TTollisSystem& system, const QList<DocumentEntryLine>& rows,
                                 bool inclusive, Header& header)
{
    QList<DocumentEntryLine> used;
    for (const DocumentEntryLine& row : rows)
        if (row.HasItemOrDescription()) used.append(row);
    const DocumentTotals totals = DocumentCalculator(system.TaxCategories()).Calc(used, inclusive, true);
    if (!totals.ok) throw Exception(QStringLiteral("Amount out of range"));

    const TTax_Categories& taxes = system.TaxCategories();
    for (int i = 0; i < used.size(); ++i) {
        const DocumentEntryLine& row = used.at(i);
        auto line = std::make_unique<Line>();
        HeaderLinkOf(*line) = header.LRN;
        line->Item_ID = 0;
        if (const Item_Rec* item = system.Items().FindByCode(row.itemCode)) {
            line->Item_Code.assign(item->Code.view());
            line->Is_a_Service = item->Is_a_Service;
        }
        line->Account_Code.setText(row.accountCode);
        line->Item_Desc = ToWin1252(row.description);
        line->Tax_Group = taxes.LRNByCode(row.taxCode);
        line->Tax_Rate = qint32(taxes.RateByLRN(line->Tax_Group));
        line->Quantity = row.quantity;
        line->Unit_of_Sale.setText(row.unit);
        line->Unit_Price = row.unitPrice;
        line->Amount = totals.lineAmounts.at(i);
        line->Line_Discount = row.discount;
        AppendDocumentLine(header, std::move(line));
    }
    return totals;
}

// The rows of a saved document: line n into row n, the tax code from the
// line's category (empty when it names none or the category is gone).
template <class Line>
QList<DocumentEntryLine> DocumentIntoLines(const TTollisSystem& system, const Line* first)
{
    QList<DocumentEntryLine> rows;
    for (const Line* l = first; l; l = l->Next.get()) {
        DocumentEntryLine row;
        row.itemCode = l->Item_Code.text();
        row.accountCode = l->Account_Code.text();
        row.description = FromWin1252(l->Item_Desc);
        row.unit = l->Unit_of_Sale.text();
        row.quantity = l->Quantity;
        row.unitPrice = l->Unit_Price;
        row.discount = l->Line_Discount;
        row.taxCode = l->Tax_Group > 0 ? system.TaxCategories().CodeByLRN(l->Tax_Group) : QString();
        rows.append(row);
    }
    return rows;
}

} // namespace qm
