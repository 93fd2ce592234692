#pragma once

// What sets the invoice, quote and credit-note entry screens apart on their
// shared grid and totals: one row of this table each.

namespace qm {

struct DocumentKind
{
    const char* noun;                // "invoice": the document in the screen's texts
    bool rateColumn;                 // the tax-rate column is shown (United Kingdom companies only)
    const char* amountHeader;        // header of the amount column
    const char* quantityCellMessage; // a quantity below 0 typed into the grid
    bool insertItemInDescription;    // Insert in the description column adds an item too
    const char* amountErrorEnd;      // the amount hint ends "... or multiple <this>"
    const char* salesCaption;        // the first total field
    const char* lineWithoutItemMessage;
    const char* negativeQuantityMessage;
};

inline constexpr DocumentKind InvoiceKind{
    "invoice",
    true,
    "Total Amount",
    "Quantity must be greater or equal than 0, use Credit note for returns",
    true,
    "invoices",
    "Total Sales:",
    "You cannot have an invoice line without item or description",
    "You cannot have an invoice line with a quantity of less than 0 ",
};

inline constexpr DocumentKind QuoteKind{
    "quote",
    false,
    "Amount",
    "Quantity must be greater or equal to 0",
    true,
    "quotes",
    "Quote Total:",
    "You cannot have a quote line without item or description",
    "You cannot have a quote line with a quantity of less than 0",
};

inline constexpr DocumentKind CreditNoteKind{
    "credit note",
    false,
    "Amount",
    "Quantity must be greater or equal to 0",
    false,
    "credit notes",
    "Total Credit:",
    "You cannot have a credit note line without item or description",
    "You cannot have a credit note line with a quantity of less than 0",
};

} // namespace qm
