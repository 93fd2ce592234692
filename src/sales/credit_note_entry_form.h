#pragma once

#include "sales/numbered_entry_form.h"

namespace qm {

// The screen on which credit notes are written: on the numbered entry frame,
// the customer's reference and a customer who must be named in full. Every
// save adds a new credit note with its (negative) entry in the customer's
// ledger. It is reached through WM_ENTER_CREDIT_NOTE: empty, for a customer,
// or for an invoice being credited.
class TCreditNoteEntryForm : public TNumberedEntryForm
{
    Q_OBJECT
  public:
    explicit TCreditNoteEntryForm(QWidget* parent = nullptr);
    ~TCreditNoteEntryForm() override;

    qint32 NextNumber() const override;
    void SetUpData() override;
    void CustomerChanged() override;
    void FillHeader(Credit_Note_Header_Rec& header) const;
    bool ValidateCreditNote(bool forSave) { return ValidateEntry(forSave); }
    // The credit note's record number, or -1 when nothing was written.
    qint32 PostCreditNote();

    int ReturnMessage() const override;
    // "credit note", "Credit Note", "credit notes".
    static QString DocumentNoun(bool capitalised, bool plural);

  protected:
    int EnterMessage() const override;
    int ChangesMessage() const override;
    EntryCheck CheckEntry(const NumberedEntry& entry) const override;
    bool NumberTaken(qint32 number) const override;
    bool ConfirmStatementsQuestion() override;
    qint32 PostEntry() override { return PostCreditNote(); }
    std::shared_ptr<void> MakePreview(OutputRecord& record) const override;
    void EnterFrom(ProgramMessage& message) override;
    QWidget* CustomerFirstControl() const override;
    void KeepPrintSetting(bool print) const override;
};

} // namespace qm
