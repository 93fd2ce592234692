#pragma once

#include "sales/document_entry_form.h"
#include "sales/numbered_entry_rules.h"
#include "store/document_archive.h"

#include <memory>

namespace qm {

// The entry frame of the documents that are numbered when saved and never
// changed afterwards: quotes and credit notes. It runs their buttons, their
// enter message and their answers to the program's messages; a screen adds
// its fields, its checks, what it writes and what it starts from.
class TNumberedEntryForm : public TDocumentEntryForm
{
    Q_OBJECT
  public:
    TNumberedEntryForm(const DocumentKind& kind, QWidget* parent = nullptr);
    ~TNumberedEntryForm() override;

    // The number a new document gets now.
    virtual qint32 NextNumber() const = 0;
    virtual void SetUpData();
    virtual void ClearEntry();
    // The entry as plain values.
    virtual NumberedEntry Entry() const;
    // The checks; forSave: a save follows and its questions are asked
    // (a preview asks nothing).
    bool ValidateEntry(bool forSave);
    bool DoSave(bool exit);

    bool HasUnsavedData() const override;
    bool ReleaseOnHide() const override;
    void FormShow() override;

    // The buttons.
    void btnSaveClick() { SaveAndNewClicked(); }
    void btnSaveExitClick() { SaveClicked(); }
    void btnFinishedClick() { CancelClicked(); }
    void BtnViewClick() { ViewClicked(); }

  protected:
    // The enter message the screen answers and the change message of its list.
    virtual int EnterMessage() const = 0;
    virtual int ChangesMessage() const = 0;
    virtual EntryCheck CheckEntry(const NumberedEntry& entry) const = 0;
    // Another document of the kind carries the number.
    virtual bool NumberTaken(qint32 number) const = 0;
    // The question of a date in a statemented period, when a check asks it.
    virtual bool ConfirmStatementsQuestion() { return true; }
    // Writes the document; its record number, or -1 when nothing was written.
    virtual qint32 PostEntry() = 0;
    // A preview header, in no list, of the entry as it stands.
    virtual std::shared_ptr<void> MakePreview(OutputRecord& record) const = 0;
    // The enter message's origins beyond 0 and 1 (a document to start from).
    virtual void EnterFrom(ProgramMessage& message) = 0;
    // The control that takes the focus when a customer's document is started.
    virtual QWidget* CustomerFirstControl() const = 0;
    // The print tick as the application settings keep it.
    virtual void KeepPrintSetting(bool print) const = 0;
    // Cancel keeps the tick in the application settings too.
    virtual bool CancelKeepsPrintSetting() const { return false; }
    // The customer box takes the focus when the screen is first shown.
    virtual bool FocusOnFirstShow() const { return true; }
    virtual QWidget* ProblemTarget(EntryField field) const;

    void SaveAndNewClicked() override;
    void SaveClicked() override;
    void CancelClicked() override;
    void ViewClicked() override;
    bool HandleMessage(ProgramMessage& message) override;

    // The print tick of the company INI, into the box and the settings.
    void LoadPrintTick();
    // The number shown, or the next free one when another document took it.
    void RefreshNumber();
    void ShowProblem(const EntryProblem& problem);
    // The posted document is saved before anything shows it.
    void AfterSave();

  private:
    void enter(ProgramMessage& message);
    bool firstShow_ = true;
};

} // namespace qm
