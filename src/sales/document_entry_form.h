#pragma once

#include "core/day_dates.h"
#include "frame/child_form.h"
#include "sales/document_grid.h"
#include "sales/document_kind.h"
#include "store/document_totals.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qm {

class CustomerPickModel;
class TCustomer;
class TTollisSystem;

// The frame of the invoice, quote and credit-note entry screens: the
// customer, reference, terms, number and date of the header, the grid of
// document lines with its totals panel, the notes, the print tick and the
// buttons, and what all three answer of the program's messages. A screen is
// its kind (DocumentKind) plus what it adds: its own header fields in the
// free cells of HeaderLayout(), its ticks, its totals rows, and its rules for
// filling, checking and saving the document.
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

    // The customer whose code is in the customer box, or null.
    TCustomer* CurrentCustomer() const;
    QString CustomerCodeText() const;
    // A customer with a total, or a line with an item or a description: what
    // leaving the entry would lose.
    virtual bool HasEntryData() const;
    void SetCustomerCode(const QString& code);
    // The terms chosen (their record number, 0 for none).
    qint32 SelectedTerms() const;
    void SetTerms(qint32 lrn);
    Date DocumentDate() const;
    void SetDocumentDate(Date date);
    // The lines as they will be stored (account codes without their tags).
    QList<DocumentEntryLine> EntryLines() const;

    // The grid part of emptying the entry, with the header fields every
    // screen has: customer reference, notes, terms and date.
    void ClearLines();
    void ClearCommonFields();
    // A line message under its cell (row 0: the header row).
    void ShowGridProblem(const GridCellProblem& problem);
    QString AmountErrorText() const;
    // The company's money format.
    QString MoneyText(Money amount) const;

    // The screen that the entry returns to; by the origin of the last enter message.
    virtual int ReturnMessage() const = 0;
    quint16 Origin() const { return origin_; }

    QComboBox* cbCustomers() const { return cbCustomers_; }
    QLabel* liName() const { return liName_; }
    QLineEdit* ECustRef() const { return eCustRef_; }
    QComboBox* eTerms() const { return eTerms_; }
    QLabel* lblTerms() const { return lblTerms_; }
    QLineEdit* eRefce() const { return eRefce_; }
    QLineEdit* eDate() const { return eDate_; }
    QPlainTextEdit* meNotes() const { return meNotes_; }
    QCheckBox* cbPrint() const { return cbPrint_; }
    QPushButton* BtnView() const { return btnView_; }
    QPushButton* btnSaveExit() const { return btnSaveExit_; }
    QPushButton* btnSave() const { return btnSave_; }
    QPushButton* btnFinished() const { return btnFinished_; }
    QLineEdit* eTotalsales() const { return eTotalsales_; }
    QLineEdit* eTax() const { return eTax_; }
    QLineEdit* eTotalAmount() const { return eTotalAmount_; }
    QLabel* lblTotalSales() const { return lblTotalSales_; }
    QLabel* lblTax() const { return lblTax_; }
    QLabel* lblTotalAmount() const { return lblTotalAmount_; }

  protected:
    TTollisSystem& System() const { return system_; }

    // The header: row 0 customer, name and number; row 1 reference and date;
    // row 2 terms. Columns 2 and 3 of rows 1 and 2, and columns 5 and 6 of
    // row 2, are the screen's own.
    QGridLayout* HeaderLayout() const { return headerLayout_; }
    // Ticks go left of and right of the print tick.
    QHBoxLayout* TicksLayout() const { return ticksLayout_; }
    QGridLayout* TotalsLayout() const { return totalsLayout_; }
    // A read-only money field in the look of the totals.
    QLineEdit* MakeMoneyField(const QString& name);
    QLabel* MakeCaption(const QString& caption, QWidget* buddy);

    // The screen's answers to its customer and buttons.
    virtual void CustomerChanged() = 0;
    virtual void SaveAndNewClicked() = 0;
    virtual void SaveClicked() = 0;
    virtual void CancelClicked() = 0;
    virtual void ViewClicked() = 0;
    // After a calculation wrote the totals (the invoice's amount received).
    virtual void TotalsShown() {}

    // The start of an enter message: the origin is kept and, when an entry is
    // being written and the action is not an edit, the user is asked what to
    // do with it. False when the message goes no further (Continue, or
    // Cancel, which also returns to the screen the user came from).
    bool BeginEnter(quint16 action, quint16 origin);

    // The customer list of the box, refilled without losing what was typed.
    void ReloadCustomerTable();
    // Follows a change of the customers: when one customer changed, its row
    // alone; otherwise the whole list. A hidden screen leaves the list until it
    // is shown (CatchUpCustomers). True when the screen follows the change now.
    bool FollowCustomersChanged(const ProgramMessage& message);
    // The list refilled when a change was left for the showing; true when it was.
    bool CatchUpCustomers();
    // The terms list: by description, or in the order of the terms' codes.
    void RebuildTermsList(bool byDescription);
    void SetButtonsEnabled(bool enabled);
    // The print tick, from and to the company INI (and the settings object
    // through the screen's setter).
    bool ReadPrintTick() const;
    void StorePrintTick() const;
    void UpdateTitle();
    void PostToMainWindow(int number, quint32 wParam = 0, RecordRef record = {});

    // Company details, items, tax categories, terms and the processing date;
    // a screen passes on what it does not handle itself.
    bool HandleMessage(ProgramMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void buildHeader();
    void buildBottom();
    void showAmountError(int row);
    void showMoney(QLineEdit* field, Money amount);

    const DocumentKind& kind_;
    TTollisSystem& system_;
    quint16 origin_ = 0;
    TDocumentGrid* grid_ = nullptr;
    QGridLayout* headerLayout_ = nullptr;
    QHBoxLayout* ticksLayout_ = nullptr;
    QGridLayout* totalsLayout_ = nullptr;
    CustomerPickModel* customers_ = nullptr;
    bool customersStale_ = false;
    QComboBox* cbCustomers_ = nullptr;
    QLabel* liName_ = nullptr;
    QLineEdit* eCustRef_ = nullptr;
    QLabel* lblCustRef_ = nullptr;
    QLabel* lblTerms_ = nullptr;
    QComboBox* eTerms_ = nullptr;
    QLineEdit* eRefce_ = nullptr;
    QLineEdit* eDate_ = nullptr;
    QPlainTextEdit* meNotes_ = nullptr;
    QCheckBox* cbPrint_ = nullptr;
    QPushButton* btnView_ = nullptr;
    QPushButton* btnSaveExit_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnFinished_ = nullptr;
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
