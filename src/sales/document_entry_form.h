#pragma once

#include "frame/child_form.h"
#include "sales/document_grid.h"
#include "sales/document_kind.h"
#include "store/document_totals.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace qm {

class TTollisSystem;

// The frame of the invoice, quote and credit-note entry screens: the grid of
// document lines, its totals panel and what both answer of the program's
// messages. A screen adds its header fields, the part beside the totals and
// its buttons into the panels given to it, and its kind (DocumentKind) says
// what sets its grid and totals apart.
class TDocumentEntryForm : public TRzChildForm
{
    Q_OBJECT
  public:
    TDocumentEntryForm(const DocumentKind& kind, QWidget* parent = nullptr);
    ~TDocumentEntryForm() override;

    const DocumentKind& Kind() const { return kind_; }
    TDocumentGrid* gdDetails() const { return grid_; }

    // Recomputes every line amount, the tax per category and the totals
    // panel; false (with the amount hint shown) when a limit was exceeded,
    // the fields not reached keeping their values.
    bool CalcTotals();
    // The document's tax-inclusive flag (always set for a company that is not
    // registered for tax) and the captions that follow it.
    void SetInclusive(bool inclusive);
    bool Inclusive() const { return inclusive_; }
    // The company's inclusive flag, the grid's columns, the tax fields, and
    // the totals again.
    void ApplyCompanyLayout();

    // The figures of the last complete calculation.
    Money SalesTotal() const { return sales_; }
    Money TaxTotal() const { return tax_; }
    Money DocumentTotal() const { return total_; }

    // The grid part of emptying the entry.
    void ClearLines();
    // A line message under its cell (row 0: the header row).
    void ShowGridProblem(const GridCellProblem& problem);
    QString AmountErrorText() const;
    // The company's money format.
    QString MoneyText(Money amount) const;

    QLineEdit* eTotalsales() const { return eTotalsales_; }
    QLineEdit* eTax() const { return eTax_; }
    QLineEdit* eTotalAmount() const { return eTotalAmount_; }
    QLabel* lblTotalSales() const { return lblTotalSales_; }
    QLabel* lblTax() const { return lblTax_; }
    QLabel* lblTotalAmount() const { return lblTotalAmount_; }

  protected:
    TTollisSystem& System() const { return system_; }
    // Where a screen puts its own parts.
    QWidget* HeaderPanel() const { return headerPanel_; }
    QWidget* NotesPanel() const { return notesPanel_; }
    QGridLayout* TotalsLayout() const { return totalsLayout_; }
    QHBoxLayout* ButtonsLayout() const { return buttonsLayout_; }
    // A read-only money field in the look of the totals.
    QLineEdit* MakeMoneyField(const QString& name);

    // After a calculation wrote the totals (the invoice's amount received).
    virtual void TotalsShown() {}

    // Company details, items and tax categories; a screen passes on what it
    // does not handle itself.
    bool HandleMessage(ProgramMessage& message) override;

  private:
    void showAmountError(int row);
    void showMoney(QLineEdit* field, Money amount);

    const DocumentKind& kind_;
    TTollisSystem& system_;
    TDocumentGrid* grid_ = nullptr;
    QWidget* headerPanel_ = nullptr;
    QWidget* notesPanel_ = nullptr;
    QGridLayout* totalsLayout_ = nullptr;
    QHBoxLayout* buttonsLayout_ = nullptr;
    QLabel* lblTotalSales_ = nullptr;
    QLabel* lblTax_ = nullptr;
    QLabel* lblTotalAmount_ = nullptr;
    QLineEdit* eTotalsales_ = nullptr;
    QLineEdit* eTax_ = nullptr;
    QLineEdit* eTotalAmount_ = nullptr;
    bool inclusive_ = true;
    Money sales_ = 0;
    Money tax_ = 0;
    Money total_ = 0;
};

} // namespace qm
