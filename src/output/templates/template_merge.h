#pragma once

#include "output/richtext/page_renderer.h"
#include "output/richtext/rich_document.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <functional>
#include <map>
#include <memory>


namespace qm {

// ---------------------------------------------------------------------------
// The merge data: what a document gives its style template.
//
// The merge asks a MergeSource about every merge field of the template:
// first which field a name means (parseField: the field number of the
// document's merge-field table, the credit flag of item fields and the line
// separator of address fields), then its text (fieldText) for every field
// that the merge does not handle itself. The merge handles these numbers
// itself, from the tables and flags below:
//   15 Company Logo, 32 Document Terms Description (masked), 47 Document Copy,
//   48-59 item fields, 60 Items, 61 Items2, 62 Details, 63 Footer,
//   64 Footer Pay To, 65 Footer Pay Bank, 66 Footer Bank Full,
//   72 Totals Text, 73 Totals Amount.
// Field texts hold "\r" to start a new paragraph and "\n" for a line break
// within one.
//
// MergeData is a ready-made source: fill its texts, tables and flags and set
// its parser (without one, names are looked up exactly in `numbers`).

struct MergeFieldRef
{
    int number = 0;     // 0: a name no rule recognises (the field shows nothing)
    bool credit = false; // item fields of the second items table
    QString separator;   // joins the parts of address fields; empty: "\n"
};

namespace MergeFieldNo {
inline constexpr int CompanyBankDetails = 12;
inline constexpr int CompanyBankAccountNumber = 13;
inline constexpr int CompanyBankAccountName = 14;
inline constexpr int CompanyLogo = 15;
inline constexpr int CustomerCode = 17;
inline constexpr int TermsDescription = 32;
inline constexpr int DocumentCopy = 47;
inline constexpr int FirstItemField = 48;
inline constexpr int ItemQuantity = 50;
inline constexpr int ItemPrice = 52;
inline constexpr int ItemTaxPercent = 57;
inline constexpr int ItemTotal = 55;
inline constexpr int LastItemField = 59;
inline constexpr int Items = 60;
inline constexpr int Items2 = 61;
inline constexpr int Details = 62;
inline constexpr int Footer = 63;
inline constexpr int FooterPayTo = 64;
inline constexpr int FooterPayBank = 65;
inline constexpr int FooterBankFull = 66;
inline constexpr int TotalsText = 72;
inline constexpr int TotalsAmount = 73;
} // namespace MergeFieldNo

// One column of a merge table: its caption, the field whose values it holds
// (which decides alignment: 50, 52-57 and 73 are right-aligned), its width
// in hundredths of a per cent of the table width, and one text per row.
struct MergeColumn
{
    QString caption;
    int fieldNumber = 0;
    int width = 0;
    QStringList rows;
};

// One row of the totals table.
struct MergeTotal
{
    QString caption;
    QString value;
    bool bold = false;
};

// A merge table holds either columns (items, second items, details, footer)
// or totals rows (totals).
struct MergeTable
{
    QList<MergeColumn> columns;
    QList<MergeTotal> totals;
    // The word-processor table that shows it is kept on one page.
    bool tableFlag = false;
    // 1, 2, 3: data cells are aligned left, centred, right (numeric columns
    // stay right-aligned); 0: as the template has them.
    int cellFlag = 0;

    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
};

enum class MergeTableId { Items, Items2, Details, Footer, Totals };

struct MergeFlags
{
    bool hideLogo = false;
    bool hideTerms = false;
    bool copy = false;           // the document is rendered as a copy
    bool isVoid = false;
    bool remittance = false;     // a remittance advice footer
    bool paidCashSale = false;   // a cash sale printed with its receipt footer
    bool showBankDetails = false; // the company's Show_Bank_Details
    bool australia = false;      // the bank block has a "BSB:" row
    QString bankBranch;          // the company's My_Bank_Branch
    QString logoFile;            // empty when there is no logo file
    int letterheadHeightMm = 0;  // the company's LetterHead_Height
    // The width of the items table's total column (hundredths of a per cent)
    // when the document data fixes it; the merge records it otherwise.
    int amountColumnWidth = 0;
};

class MergeSource
{
public:
    virtual ~MergeSource() = default;
    virtual MergeFieldRef parseField(const QString& name) const = 0;
    // The text of an ordinary field; the parts of joined fields already
    // joined with the field's separator.
    virtual QString fieldText(const MergeFieldRef& field) const = 0;
    // nullptr when the document has no such table.
    virtual const MergeTable* table(MergeTableId id) const = 0;
    virtual const MergeFlags& flags() const = 0;
    // The text the template gave its "Document Copy" field, kept for the
    // later fields of the document.
    virtual QString copyText() const = 0;
    virtual void setCopyText(const QString& text) = 0;
};

class MergeData : public MergeSource
{
public:
    // Field number -> its parts, joined by the field's separator (or "\n").
    QHash<int, QStringList> texts;
    // Name (any case) -> number, for the default parser.
    QHash<QString, int> numbers;
    std::function<MergeFieldRef(const QString&)> parser;
    std::map<MergeTableId, MergeTable> tables;
    MergeFlags mergeFlags;
    QString copy;

    void setText(int number, const QString& text) { texts[number] = QStringList{text}; }
    void setName(const QString& name, int number) { numbers[name.toLower()] = number; }

    MergeFieldRef parseField(const QString& name) const override;
    QString fieldText(const MergeFieldRef& field) const override;
    const MergeTable* table(MergeTableId id) const override;
    const MergeFlags& flags() const override { return mergeFlags; }
    QString copyText() const override { return copy; }
    void setCopyText(const QString& text) override { copy = text; }
};

// ---------------------------------------------------------------------------
// The merge.

// The height of the letterhead band in twips for a letterhead height in
// millimetres: nothing up to 10 mm, over 60 mm counts as 25 mm, else the
// height less 10 mm.
int LetterheadSpacing(int letterheadHeightMm);

// A template merged with one document's data, ready to render.
struct MergedDocument
{
    RichDocument document;                 // the merged copy
    std::unique_ptr<QTextDocument> slip;   // the remittance slip, when the document has one
    bool letterhead = false;               // a logo field asked for the letterhead band
    PageDecorations decorations;           // header from page 2, VOID, letterhead logo
};

// Merges the document's data into a copy of the template; the template is
// never changed, so a re-render merges again from it.
//
// Template sections come out first: a paragraph holding "[*]" opens one and
// the next paragraph holding "[" closes it (both marker paragraphs go). A
// section whose opening holds "Document" becomes the remittance slip when the
// document has one (else it goes); one whose opening holds "Page" replaces
// the page header (with "Header") or the page footer; any other section goes.
// Then every merge field of the slip, the body, the header and the footer is
// replaced by plain text (tables and rows repeated, the logo placed, the bank
// block built), and every paragraph styled "Empty" is removed with the table
// rows and tables it leaves empty.
MergedDocument MergeTemplate(const RichDocument& style, MergeSource& source);

// The state of one merge run over a document's stories: the row cursor of
// each merge table (the row a repeated table row shows), the width of the
// items table's total column, and whether a logo field asked for the
// letterhead band.
struct MergeRun
{
    struct Cursor
    {
        int row = -1;
        int repeatField = 0;
    };
    std::map<MergeTableId, Cursor> cursors;
    int amountColumnWidth = 0;
    bool letterhead = false;
};

// Merges the fields of one story within a run.
void MergeStory(QTextDocument* doc, MergeSource& source, MergeRun& run);

// Removes every paragraph styled "Empty", and the rows and tables left
// without a paragraph, and tables styled "Empty" as a whole.
void RemoveEmptyMarked(QTextDocument* doc);

// The fixed page shown when a document's style file is missing.
RichDocument NoDataDocument();

} // namespace qm
