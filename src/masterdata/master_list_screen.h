#pragma once

#include "frame/child_group_bar_form.h"

#include <QKeySequence>
#include <QList>
#include <QTableWidgetItem>

#include <functional>

class QAction;
class QTableWidget;

namespace qm {

class TGridManager;
class TMasterDataDialog;
class TTollisSystem;

// The order of a grid column: three-way compare of two rows' records.
using RecordOrder = std::function<int(const void* a, const void* b, int column)>;

// A grid cell that knows its row's record, so that a header click sorts by
// the records themselves (exact amounts, byte-wise codes, ties by code)
// rather than by the texts shown.
class RecordCell : public QTableWidgetItem
{
public:
    static constexpr int CellType = QTableWidgetItem::UserType + 18;

    RecordCell(const void* record, int column, const RecordOrder* order);
    bool operator<(const QTableWidgetItem& other) const override;

    const void* record() const { return record_; }
    int column() const { return column_; }
    void setRecord(const void* record) { record_ = record; }

private:
    const void* record_;
    int column_;
    const RecordOrder* order_;
};

// What the item, tax-category, payment-terms and chart screens share: the
// title band and task pane of a list screen, one read-only grid with whole
// rows selected (several at once with Ctrl and Shift), the row-selection
// rule, and the way a screen asks the main window to save.
class TMasterListForm : public TRzChildGroupBarForm
{
    Q_OBJECT
public:
    explicit TMasterListForm(QWidget* parent = nullptr);

    // The grid of this class; nullptr for a screen that brings its own view
    // (the grid helpers below are then not used).
    QTableWidget* grid() const { return grid_; }

    // The counted rows, top to bottom: those the grid marks selected and,
    // while a mouse button is held on the grid, the current row. Rows without
    // a record never count.
    QList<int> CountedRows() const;
    // The records of the counted rows, and of the rows the grid itself marks
    // selected.
    QList<const void*> CountedRecords() const;
    QList<const void*> GridSelectedRecords() const;
    const void* RecordOfRow(int row) const;

    // Runs the deferred selection and task update now, with the in-use
    // answer worked out afresh. An action that deletes or changes records
    // calls it first, so its rule is checked on what is selected and stored
    // at that moment, not on what the last idle update saw.
    void UpdateActionsNow();

    void FormShow() override;

protected:
    // A screen that puts its own view into pnlRight().
    struct OwnView
    {
    };
    TMasterListForm(QWidget* parent, OwnView);

    TTollisSystem& system() const;

    // The grid with its headers in pnlRight(), hooked for the selection
    // tracking; sorting on a header click follows `order` when given.
    void SetupGrid(const QStringList& headers, bool sortable);
    void SetRecordOrder(RecordOrder order) { order_ = std::move(order); }
    // Puts the texts into the row's cells, keeping the manager's record;
    // every cell top-aligned, the columns in rightAligned (a bit each) to
    // the right, the others to the left.
    void FillRowCells(int row, const QStringList& texts, quint32 rightAligned = 0);
    // The row as high as its tallest text (multi-line descriptions).
    void FitRowHeight(int row);
    void FitRowHeights();
    // Makes the row current and the only one selected; false for no row.
    bool SelectOnlyRow(int row);
    // The first row whose record the test accepts, or -1.
    int FindRow(const std::function<bool(const void*)>& test) const;

    // An action of the screen, shown in the task pane by AddTask.
    QAction* MakeAction(const QString& name, const QString& caption, const QList<QKeySequence>& keys = {});

    // WM_SAVE_DATA to the main window (the window this screen lives in).
    void PostSaveData();

    // Changes the record through its dialog, which starts from the record
    // under the help context. Save writes it back, redraws its row, sends
    // `changed` (ckRefresh) to every screen and saves the company; Cancel
    // leaves everything as it was. True when the record was saved.
    template <class Dialog, class Rec>
    bool EditInDialog(Rec& record, int helpContext, quint32 changed)
    {
        Dialog dialog(system(), this);
        dialog.LoadFrom(record);
        if (!RunEditDialog(dialog, helpContext))
            return false;
        dialog.SaveTo(record);
        RecordSaved(&record, changed);
        return true;
    }

    // Whether any of the records is in use, as `scan` tells. A scan looks at
    // every document of the company, so its answer is kept until the records
    // differ or any change reaches the screen (every change of the data is
    // broadcast to every screen); moving around the grid costs nothing then.
    bool SelectionInUse(const QList<const void*>& records, const std::function<bool()>& scan);
    void ForgetInUse() { inUseKnown_ = false; }

    bool event(QEvent* e) override;
    // The grid's rows carry the records: they go with them.
    void CompanyClosing() override;

    TGridManager* manager() const { return manager_; }
    void SetManager(TGridManager* manager) { manager_ = manager; }

private:
    bool RunEditDialog(TMasterDataDialog& dialog, int helpContext);
    void RecordSaved(const void* record, quint32 changed);

    QTableWidget* grid_ = nullptr;
    TGridManager* manager_ = nullptr;
    RecordOrder order_;
    QList<const void*> inUseRecords_;
    bool inUseAnswer_ = false;
    bool inUseKnown_ = false;
};

} // namespace qm
