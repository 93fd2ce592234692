#pragma once

#include "sales/document_list_form.h"

namespace qm {

// The quotes of the company: add, copy, turn into an invoice, view, notes,
// delete (with their ledger entry), output, labels and envelopes. Quotes
// are never voided.
class TQuoteListForm : public TDocumentListForm
{
    Q_OBJECT
  public:
    explicit TQuoteListForm(QWidget* parent = nullptr);

    void SelectionChanged() override;
    void UpdateTasks() override;

    void AddQuoteExecute();
    void CopyQuoteExecute();
    void MakeInvoiceExecute();
    void DeleteQuoteExecute();

    QAction* acAddQuote() const { return acAddQuote_; }
    QAction* acCopyQuote() const { return acCopyQuote_; }
    QAction* acMakeInvoice() const { return acMakeInvoice_; }
    QAction* acDeleteQuote() const { return acDeleteQuote_; }

  protected:
    int ChangeMessage() const override;
    int SelectMessage() const override;
    quint8 RecordType() const override { return 100; }
    QString GridFileName() const override { return QStringLiteral("quotes.txt"); }
    QList<int> GridFileColumns() const override { return {0, 1, 3, 4, 5}; }
    void PrintListReport() override;
    void ShowInstalledActions() override;

  private:
    QAction* acAddQuote_ = nullptr;
    QAction* acCopyQuote_ = nullptr;
    QAction* acMakeInvoice_ = nullptr;
    QAction* acDeleteQuote_ = nullptr;
};

} // namespace qm
