#pragma once

#include "sales/document_list_form.h"

namespace qm {

// The credit notes of the company: add, view, notes, void, print the
// unprinted ones the filter shows, output of the selection, labels and
// envelopes.
class TListCreditNotesForm : public TDocumentListForm
{
    Q_OBJECT
  public:
    explicit TListCreditNotesForm(QWidget* parent = nullptr);

    void SelectionChanged() override;
    void UpdateTasks() override;

    void AddCreditNoteExecute();
    void VoidCreditNoteExecute();
    void PrintPendingExecute();
    // The unprinted credit notes the grid shows.
    int UnprintedCount() const;

    QAction* acAddCreditNote() const { return acAddCreditNote_; }
    QAction* acVoidCreditNote() const { return acVoidCreditNote_; }
    QAction* acPrintPending() const { return acPrintPending_; }

  protected:
    int ChangeMessage() const override;
    int SelectMessage() const override;
    quint8 RecordType() const override { return 110; }
    QString GridFileName() const override { return QStringLiteral("creditnotes.txt"); }
    QList<int> GridFileColumns() const override { return {0, 1, 3, 4, 5, 6}; }
    void PrintListReport() override;
    void ShowInstalledActions() override;

  private:
    void updatePendingCaption();

    QAction* acAddCreditNote_ = nullptr;
    QAction* acVoidCreditNote_ = nullptr;
    QAction* acPrintPending_ = nullptr;
};

} // namespace qm
