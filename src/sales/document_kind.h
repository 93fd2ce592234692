#pragma once

// What sets the invoice, quote and credit-note entry screens apart on their
// shared frame, grid and totals: one row of this table each.

namespace qm {

struct DocumentKind
{
    const char* noun;          // "invoice": the document in the screen's texts
    const char* title;         // "Invoice": after the company's name in the title
    const char* numberCaption; // the caption of the number field
    int helpContext;
    bool cashSaleCustomer;    // the cash-sales customer may be chosen
    bool customerRef;         // the customer's own reference is asked for
    bool terms;               // payment terms are asked for
    const char* printCaption; // the tick that opens the viewer after a save
    const char* printKey;     // where that tick is kept in the company INI
    const char* busyCaption;  // the question when a document is being entered
    const char* busyText;
    const char* busyReplaceCaption;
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
    "Invoice",
    "Invoice No:",
    6,
    true,
    true,
    true,
    "Print",
    "Immediate_Invoice_Printing",
    "Add Invoice",
    "You are already entering an invoice. What do you want to do with the invoice you are currently "
    "entering?",
    "Delete it and add a new invoice",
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
    "Quote",
    "Quote No:",
    7,
    false,
    false,
    true,
    "Print Quote",
    "Immediate_Quote_Printing",
    "Add Quote",
    "You are already entering an quote. What do you want to do with the quote you are currently entering?",
    "Delete it and add a new quote",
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
    "Credit Note",
    "Credit Note No:",
    5,
    false,
    true,
    false,
    "Print Credit Note",
    "Immediate_CreditNote_Printing",
    "Add Credit Note",
    "You are already entering a credit note. What do you want to do with the credit note you are currently "
    "entering?",
    "Delete it and add a new credit note",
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
