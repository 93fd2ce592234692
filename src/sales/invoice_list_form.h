#pragma once

#include "sales/document_list_form.h"

namespace qm {

// The invoices of the company: add, copy, turn into a credit note, view,
// change a draft, notes, delete drafts or void, finalise and print the
// drafts the filter shows, output of the selection, labels and envelopes.
class TInvoiceListForm : public TDocumentListForm
{
    Q_OBJECT
  public:
    explicit TInvoiceListForm(QWidget* parent = nullptr);

    void SelectionChanged() override;
    void UpdateTasks() override;

    void AddInvoiceExecute();
    void CopyInvoiceExecute();
    void CopyToCreditExecute();
    void EditInvoiceExecute();
    void DeleteInvoiceExecute();
    void PrintPendingExecute();
    void OutputSelected(DocumentOutput::Mode mode) override;
    // The drafts the grid shows.
    int DraftCount() const;

    QAction* acAddInvoice() const { return acAddInvoice_; }
    QAction* acCopyInvoice() const { return acCopyInvoice_; }
    QAction* acCopyToCredit() const { return acCopyToCredit_; }
    QAction* acEditInvoice() const { return acEditInvoice_; }
    QAction* acDeleteInvoice() const { return acDeleteInvoice_; }
    QAction* acPrintPending() const { return acPrintPending_; }

  protected:
    int ChangeMessage() const override;
    int SelectMessage() const override;
    quint8 RecordType() const override { return 70; }
    QString GridFileName() const override { return QStringLiteral("invoices.txt"); }
    QList<int> GridFileColumns() const override { return {0, 1, 3, 4, 5, 6, 7}; }
    void PrintListReport() override;
    void ShowInstalledActions() override;

  private:
    QAction* acAddInvoice_ = nullptr;
    QAction* acCopyInvoice_ = nullptr;
    QAction* acCopyToCredit_ = nullptr;
    QAction* acEditInvoice_ = nullptr;
    QAction* acDeleteInvoice_ = nullptr;
    QAction* acPrintPending_ = nullptr;
};

} // namespace qm
