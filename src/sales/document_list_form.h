#pragma once

#include "frame/child_group_bar_form.h"
#include "frame/document_output.h"
#include "frame/label_envelope_launchers.h"
#include "sales/document_list_model.h"

#include <QKeySequence>
#include <QList>
#include <QSet>

#include <functional>

#include <memory>

class QAction;
class QTableView;

namespace qm {

class TTollisSystem;

// What the counted rows of a list hold (see CountedRows).
struct ListSelection
{
    QList<void*> records; // top to bottom
    int customers = 0;    // distinct customers among them
    quint8 rows() const { return records.isEmpty() ? ssNone : records.size() == 1 ? ssOne : ssSeveral; }
    quint8 customerState() const { return customers == 0 ? ssNone : customers == 1 ? ssOne : ssSeveral; }
};

// The base of the invoice, quote, credit-note and receipt lists: the title
// band with the filter, the task pane, and one sortable multi-select grid on
// a sort/filter proxy over the list's collection, kept in step by the list's
// change message. The actions every list shares (view, note, output of the
// selection, labels, envelopes, the list report, help, the grid dump) live
// here; each screen adds its own and builds its task pane.
class TDocumentListForm : public TRzChildGroupBarForm
{
    Q_OBJECT
  public:
    TDocumentListForm(DocumentListKind kind, QWidget* parent = nullptr);
    ~TDocumentListForm() override;

    DocumentListKind kind() const { return kind_; }
    QTableView* grid() const { return grid_; }
    DocumentListModel* model() const { return model_; }
    DocumentListProxy* proxy() const { return proxy_; }

    // Rows of the grid as it shows them, counted from 0.
    int RowCount() const;
    void* RecordOfRow(int row) const;
    int RowOfRecord(const void* record) const;
    // The rows counted as selected, top to bottom: those the grid marks
    // selected and, while a mouse button is held on the grid, the current
    // row.
    QList<int> CountedRows() const;
    ListSelection CountedSelection() const;
    // The record of the selection state (one row counted), or null.
    void* SelectedDocument() const { return const_cast<void*>(selectedRecord()); }

    // The filter combo's index (0 for a list without one); changing it
    // stores the index under the list's key in "FilterSettings".
    void SetFilterIndex(int index);
    int FilterIndex() const;
    void SortByColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);

    // WM_SELECT_...: the document with that record number, else the newest.
    void SelectDocument(qint32 lrn);
    // Makes the row current and the only one selected.
    bool SelectOnlyRow(int row);

    QString ListNoun(bool capitalise, bool plural) const;
    void UpdateTitle();

    // Recomputes the selection and the task states now; an action calls it
    // first so that it acts on what is selected at that moment.
    void UpdateActionsNow();

    // The shared actions.
    void ViewSelected();
    void ViewRow(int row);
    void AttachNote();
    virtual void OutputSelected(DocumentOutput::Mode mode);
    void PrintLabels();
    void PrintEnvelopes();
    void WriteGrid();
    // Writes the grid dump to the file.
    void WriteGridTo(const QString& fileName) const;

    bool ReleaseOnHide() const override;
    void FormShow() override;

    QAction* acView() const { return acView_; }
    QAction* acAttachNotes() const { return acAttachNotes_; }
    QAction* acReprint() const { return acReprint_; }
    QAction* acEMail() const { return acEMail_; }
    QAction* acFaxDocuments() const { return acFaxDocuments_; }
    QAction* acLabels() const { return acLabels_; }
    QAction* acEnvelope() const { return acEnvelope_; }
    QAction* acList() const { return acList_; }
    QAction* acLearn() const { return acLearn_; }
    QAction* acWriteGrid() const { return acWriteGrid_; }
    QAction* FindTask(const QString& name) const;

  protected:
    TTollisSystem& system() const;
    const DocumentListTraits& traits() const { return *traits_; }

    QAction* MakeAction(const QString& name, const QString& caption, const QList<QKeySequence>& keys = {});
    // The common actions with the list's captions; the screen puts them in
    // its task pane.
    void MakeCommonActions(const QString& viewCaption, const QString& listCaption, int helpContext);
    void AddTasks(int group, const QList<QAction*>& actions); // null: a separator
    void AddSessionDateTask(int group);

    // Widens each money column to its largest amount; called whenever the
    // rows are loaded again or a larger amount comes in.
    void FitMoneyColumns();

    // The list's messages and record type.
    virtual int ChangeMessage() const = 0;
    virtual int SelectMessage() const = 0;
    virtual quint8 RecordType() const = 0;
    virtual QString GridFileName() const = 0;
    // The columns of one line of the grid dump; the last is written without
    // the comma.
    virtual QList<int> GridFileColumns() const = 0;
    virtual void PrintListReport() = 0;

    // The list's own answer to the messages; the base handles the change,
    // select, company and customer messages.
    bool HandleMessage(ProgramMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The rows and the counts point at the documents: they go with them.
    void CompanyClosing() override;

    // The shared part of UpdateTasks: view, note (with its captions), output,
    // labels and envelopes, by the selection states.
    void UpdateCommonTasks(bool outputNeedsCustomer);
    // Shows an action only when what it starts is installed.
    void ShowWhenInstalled();
    virtual void ShowInstalledActions() {}
    // The entry screen has a page beside this screen (built or not yet), or,
    // outside a page control, is listed in the system object.
    bool EntryScreenInstalled(const QString& name) const;

    // Posts an enter message to the main window naming a document.
    void PostEnter(int number, quint16 action, quint16 origin, const void* record);
    void PostSaveData();
    // After deleting from topRow down: the document in the row above, or 0
    // (the newest).
    qint32 LrnAbove(int topRow) const;

    void SetSelectionFromCounted(const ListSelection& selection, bool keepCustomers);

    // The documents the grid shows that the test accepts, in grid order.
    QList<void*> ShownRecords(const std::function<bool(const void*)>& test) const;
    // How many documents the grid shows that pass the count test (drafts,
    // unprinted credit notes). Worked out once per filter or refresh, then
    // kept up to date one changed document at a time.
    void SetCountTest(std::function<bool(const void*)> test) { countTest_ = std::move(test); }
    int CountShown() const;
    void ForgetCounts() { countsKnown_ = false; }

  private:
    void setupGrid();
    // Labels or envelopes for the customers of the counted documents.
    void printForSelection(CustomerPrint what);
    void keepSelection();
    void restoreSelection();
    void setupFilter();

    DocumentListKind kind_;
    std::unique_ptr<DocumentListTraits> traits_;
    QTableView* grid_ = nullptr;
    DocumentListModel* model_ = nullptr;
    DocumentListProxy* proxy_ = nullptr;

    QAction* acView_ = nullptr;
    QAction* acAttachNotes_ = nullptr;
    QAction* acReprint_ = nullptr;
    QAction* acEMail_ = nullptr;
    QAction* acFaxDocuments_ = nullptr;
    QAction* acLabels_ = nullptr;
    QAction* acEnvelope_ = nullptr;
    QAction* acList_ = nullptr;
    QAction* acLearn_ = nullptr;
    QAction* acWriteGrid_ = nullptr;
    int helpContext_ = 0;
    std::function<bool(const void*)> countTest_;
    mutable QSet<const void*> counted_;
    mutable bool countsKnown_ = false;
    // A customer changed while the list was hidden.
    bool customersStale_ = false;
    QList<void*> keptSelection_;
    void* keptCurrent_ = nullptr;
};

} // namespace qm
