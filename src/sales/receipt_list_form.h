/*
 * Declares the receipt flavour of the document list, in which the overrides tell the base class
 * the messages, record type, export file and report to use.
 */
#pragma once

#include "sales/document_list_form.h"

namespace qm {

// The receipts of the company: add, view, notes, void, the deposit
// supplement, output of the selection, labels and envelopes.
class TListReceiptsForm : public TDocumentListForm
{
    Q_OBJECT
  public:
    explicit TListReceiptsForm(QWidget* parent = nullptr);

    void SelectionChanged() override;
    void UpdateTasks() override;
    void FormShow() override;

    void AddReceiptExecute();
    void VoidReceiptExecute();

    QAction* acAddReceipt() const { return acAddReceipt_; }
    QAction* acVoidReceipt() const { return acVoidReceipt_; }
    QAction* acDepositSupplement() const { return acDepositSupplement_; }

  protected:
    int ChangeMessage() const override;
    int SelectMessage() const override;
    quint8 RecordType() const override { return 80; }
    QString GridFileName() const override { return QStringLiteral("receipts.txt"); }
    // Column numbers start at 0 and column 2 is left out of the file, so a changed grid order must
    // be followed here.
    QList<int> GridFileColumns() const override { return {0, 1, 3, 4, 5, 6}; }
    void PrintListReport() override;
    void ShowInstalledActions() override;

  private:
    // The constructor sets all three actions, and the overrides use them without a null test.
    QAction* acAddReceipt_ = nullptr;
    QAction* acVoidReceipt_ = nullptr;
    QAction* acDepositSupplement_ = nullptr;
};

} // namespace qm
