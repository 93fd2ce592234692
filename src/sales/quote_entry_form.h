#pragma once

#include "sales/numbered_entry_form.h"

class QSpinBox;

namespace qm {

// The screen on which quotes are written: on the numbered entry frame, the
// payment terms and the days the quote is valid for. Every save adds a new
// quote with its entry in the customer's ledger. It is reached through
// WM_ENTER_QUOTE: empty, for a customer, or as a copy of a quote.
class TQuoteEntryForm : public TNumberedEntryForm
{
    Q_OBJECT
  public:
    explicit TQuoteEntryForm(QWidget* parent = nullptr);
    ~TQuoteEntryForm() override;

    qint32 NextNumber() const override;
    void ClearEntry() override;
    void CustomerChanged() override;
    NumberedEntry Entry() const override;
    void FillHeader(Quote_Header_Rec& header) const;
    bool ValidateQuote(bool forSave) { return ValidateEntry(forSave); }
    // The quote's record number.
    qint32 PostQuote();

    bool HasEntryData() const override;
    int ReturnMessage() const override;

    QSpinBox* seValidFor() const { return seValidFor_; }

  protected:
    int EnterMessage() const override;
    int ChangesMessage() const override;
    EntryCheck CheckEntry(const NumberedEntry& entry) const override;
    bool NumberTaken(qint32 number) const override;
    qint32 PostEntry() override { return PostQuote(); }
    std::shared_ptr<void> MakePreview(OutputRecord& record) const override;
    void EnterFrom(ProgramMessage& message) override;
    QWidget* CustomerFirstControl() const override;
    void KeepPrintSetting(bool print) const override;
    bool CancelKeepsPrintSetting() const override { return true; }
    bool FocusOnFirstShow() const override { return false; }
    QWidget* ProblemTarget(EntryField field) const override;

  private:
    QSpinBox* seValidFor_ = nullptr;
};

} // namespace qm
