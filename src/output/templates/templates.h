#pragma once

#include "output/templates/document.h"
#include "output/templates/merge_fields.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace qm {

struct Company_Rec;

// One column of a merge table: its rows are its strings.
struct TMergeColumn
{
    TMergeColumn(QString caption, int minimumWidth, quint8 fieldNumber)
        : fieldNumber(fieldNumber), caption(std::move(caption)), minimumWidth(minimumWidth)
    {
    }
    QStringList rows;
    quint8 fieldNumber = 0; // the merge field whose values it holds; 0 for a plain column
    QString caption;
    int width = 0;        // hundredths of a per cent of the table width
    int minimumWidth = 0; // same unit
};

// One row of a totals table.
struct TMergeTotal
{
    QString caption;
    QString value;
    bool bold = false;
};

// A table of the merge data: either columns with rows, or totals rows; and
// the state of its repeated row during one merge run.
class TMergeTable
{
  public:
    std::vector<TMergeColumn> columns;
    std::vector<TMergeTotal> totals;
    int rowCursor = -1;
    quint8 repeatField = 0;
    quint8 cellFlag = 0;    // 1..3: the data cells' paragraph attribute
    bool tableFlag = false; // the table's paragraph attributes are set

    void ResetCursor()
    {
        rowCursor = -1;
        repeatField = 0;
    }
    int RowCount() const;
    // The column holding the field, or null.
    const TMergeColumn* ColumnOfField(quint8 field) const;
    // The totals row at the cursor, or null.
    const TMergeTotal* CurrentTotal() const;
};

TMergeColumn& AddMergeColumn(TMergeTable& table, const QString& caption, quint8 fieldNumber,
                             int minimumWidth);

// The merge context of the document being rendered: the document, the merge
// texts and tables that the document data fills, the masks of the viewer
// and the flags found while the data was built. One is shared by the viewer
// (GetTemplates); the style editor keeps one of its own.
class TTemplates : public TDocument
{
  public:
    // The texts of fields 27 to 46, in field order.
    static constexpr int MergeTextCount = 20;

    TTemplates();

    // Drops the data of the last document (tables, texts, flags); the masks stay.
    void Clear();
    // Before every merge run: the tables' cursors and the letterhead flag.
    void ResetMergeTables();

    // The five tables, each made on first use.
    TMergeTable& ItemsTable();
    TMergeTable& Items2Table();
    TMergeTable& DetailsTable();
    TMergeTable& TotalsTable();
    TMergeTable& FooterTable();
    bool HasFooterTable() const { return bool(footer_); }
    // The tables built so far; null for one never asked for.
    const TMergeTable* ItemsTableIfAny() const { return items_.get(); }
    const TMergeTable* Items2TableIfAny() const { return items2_.get(); }
    const TMergeTable* DetailsTableIfAny() const { return details_.get(); }
    const TMergeTable* TotalsTableIfAny() const { return totals_.get(); }
    const TMergeTable* FooterTableIfAny() const { return footer_.get(); }

    QString& MergeText(int field) { return texts_[size_t(field - 27)]; }
    const QString& MergeText(int field) const { return texts_[size_t(field - 27)]; }

    void ParseMergeField(const QString& name, TMergeField& field) const;
    void MergeFieldValue(const TMergeField& field, QString& text) const;
    void FieldTextByName(const QString& name, QString& text) const;
    void FieldTextByNumber(int number, QString& text) const;

    // Sets the document's printed flag after it was output, the paying
    // receipt of a cash sale (or the invoice of a cash-sale receipt) with it,
    // and announces each change. Drafts and documents printed already are
    // left alone. Nothing is saved here.
    void MarkPrinted(const OutputRecord& record);
    bool IsPrinted(const OutputRecord& record) const;
    qint32 DocumentNumber(const OutputRecord& record) const;

    bool HasItemLines() const;
    bool HasItemCodes() const { return HasItemLines() && linesHaveCodes; }
    bool HasRemittance() const { return remittance || paidCashSale; }
    bool HasDocumentFooter() const { return HasRemittance() && HasFooterTable(); }
    bool HasTermsText() const { return !MergeText(32).isEmpty(); }
    bool LogoAvailable() const;

    QString datePicture = QStringLiteral("dd-nnn-yy");
    int amountColumnWidth = 0;
    QString copyText;
    // Masks of the viewer; Clear leaves them.
    bool hideItemCodes = false;
    bool hideItemAmounts = false;
    bool hideQuantities = false;
    bool hideLogo = false;
    bool hideTerms = false;
    // Found while the items table is built.
    bool linesHaveCodes = false;
    bool linesHaveQuantities = false;
    bool linesHavePrices = false;
    bool linesHaveDiscounts = false;
    bool severalTaxCategories = false;
    bool unitedKingdom = false;
    bool remittance = false;
    bool paidCashSale = false;
    bool letterhead = false;

  private:
    QString companyField(int number, const QString& separator) const;
    QString customerField(int number, const QString& separator) const;
    QString mailingAddress(const QString& separator) const;
    QString streetAddress(const QString& separator) const;
    bool isCashSaleCustomer() const;
    bool streetAddressChosen() const;

    std::array<QString, MergeTextCount> texts_;
    std::unique_ptr<TMergeTable> items_;
    std::unique_ptr<TMergeTable> items2_;
    std::unique_ptr<TMergeTable> details_;
    std::unique_ptr<TMergeTable> totals_;
    std::unique_ptr<TMergeTable> footer_;
};

// The shared merge context; main installs it (ServiceInstall<TTemplates>).
// The first call makes sure the templates folder exists.
TTemplates& GetTemplates();

} // namespace qm
