/*
 * Lists the accounts in a two-column grid with a find bar, and lets a host dialog use it as a
 * picker. The grid manager is bound to the system's chart and calls fillRow for the cell texts.
 * SelectionChanged turns the selected rows into one stored record, which SelectedAccount reads. In
 * picker mode, Enter or a double-click on the grid leads to chooseIfSelected, which closes the
 * host with mrOk.
 */
#include "masterdata/chart_form.h"

#include "core/compare.h"
#include "frame/dialog_font.h"
#include "frame/grid_manager.h"
#include "frame/help.h"
#include "frame/shared_dialogs.h"
#include "masterdata/chart_rules.h"
#include "settings/debug_trace.h"
#include "store/tollis_system.h"

#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTableWidget>

namespace qm {

namespace {

constexpr int kChartHelp = 107;

const Account_Rec* asAccount(const void* record)
{
    return static_cast<const Account_Rec*>(record);
}

// Column 0 sorts by code, any other column by description ignoring case. The result is reduced to
// -1, 0 or 1.
int compareAccounts(const Account_Rec& a, const Account_Rec& b, int column)
{
    if (column == 0)
        return CompareShortStr(a.Account_Code, b.Account_Code);
    const int c = a.Account_Description.text().compare(b.Account_Description.text(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

TChartForm::TChartForm(QWidget* parent) : TMasterListForm(parent)
{
    setObjectName(QStringLiteral("ChartForm"));
    SetHelpContext(this, kChartHelp);
    SetTitle(QStringLiteral("Chart of Accounts"));

    SetupGrid({QStringLiteral("Account Code"), QStringLiteral("Account Description")}, true);
    grid()->setSelectionMode(QAbstractItemView::SingleSelection);
    grid()->setColumnWidth(0, 119);
    grid()->setColumnWidth(1, 348);
    grid()->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #F0F0F0; selection-color: black; }"));
    QFont font = grid()->font();
    SetDialogFont(font);
    grid()->setFont(font);
    // The grid holds its own copy of the font, so the same object can be changed for the header.
    SetDialogFont(font, true);
    grid()->horizontalHeader()->setFont(font);
    SetRecordOrder([](const void* a, const void* b, int column) {
        return compareAccounts(*asAccount(a), *asAccount(b), column);
    });
    SetFirstControl(grid());
    grid()->installEventFilter(this);
    connect(grid(), &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (picker_ && RecordOfRow(row))
            Guarded([this] { chooseIfSelected(); });
    });

    findBar_ = new QLineEdit(pnlRight());
    findBar_->setObjectName(QStringLiteral("findBar"));
    findBar_->setPlaceholderText(QStringLiteral("Find"));
    findBar_->setClearButtonEnabled(true);
    findBar_->hide();
    pnlRight()->layout()->addWidget(findBar_);
    findBar_->installEventFilter(this);
    // Typing searches from the current row, so a row that still matches the longer text stays
    // selected; Enter starts one row further on.
    connect(findBar_, &QLineEdit::textEdited, this, [this] { findNext(false); });
    connect(findBar_, &QLineEdit::returnPressed, this, [this] { findNext(true); });

    // The filter accepts every record, because a manager without a filter shows nothing.
    gridManager_ = std::make_unique<TGridManager>(
        grid(), [](const void*) { return true; }, [this](int row) { fillRow(row); }, &system().Chart());
    SetManager(gridManager_.get());
    InvalidateSelection();
}

TChartForm::~TChartForm()
{
    // Empties the grid while gridManager_ and the other members still exist; the base class
    // destroys the widgets only after them.
    grid()->setRowCount(0);
}

bool TChartForm::ReleaseOnHide() const
{
    return TestingSwitch();
}

void TChartForm::fillRow(int row)
{
    const Account_Rec* account = asAccount(RecordOfRow(row));
    if (!account)
        return;
    FillRowCells(row, {account->Account_Code.text(), account->Account_Description.text()});
}

void TChartForm::LoadData()
{
    TDBSystem& sys = system();
    sys.LockUI();
    // Its destructor unlocks on every way out of LoadData, including an exception, and only after
    // the base class's LoadData has run.
    struct Unlock
    {
        TDBSystem& s;
        ~Unlock() { Guarded([this] { s.UnlockUI(); }); }
    } unlock{sys};
    // Holds back repainting until the rows are rebuilt and their heights fitted.
    grid()->setUpdatesEnabled(false);
    gridManager_->Refresh();
    FitRowHeights();
    grid()->setUpdatesEnabled(true);
    InvalidateSelection();
    TMasterListForm::LoadData();
}

void TChartForm::SelectionChanged()
{
    const QList<int> rows = CountedRows();
    // Only a single selected row gives a record; none or several give null, so SelectedAccount is
    // null as well.
    SetSelectedRecord(rows.size() == 1 ? RecordOfRow(rows.first()) : nullptr);
    // Capped at 2, which stands for "several": 0 rows give 0, 1 gives 1 and 5 give 2.
    SetRowSelection(quint8(std::min<qsizetype>(rows.size(), 2)));
}

const Account_Rec* TChartForm::SelectedAccount() const
{
    return asAccount(selectedRecord());
}

void TChartForm::SelectCode(const QString& code)
{
    const int row = FindRow([&code](const void* r) {
        return asAccount(r)->Account_Code.text().compare(code, Qt::CaseInsensitive) == 0;
    });
    // An unknown code leaves the selection as it was.
    if (row >= 0)
        SelectOnlyRow(row);
}

void TChartForm::FormShow()
{
    TMasterListForm::FormShow();
    grid()->setFocus();
    InvalidateSelection();
}

void TChartForm::chooseIfSelected()
{
    // SelectedAccount reads the record stored by SelectionChanged, not the grid, so the update
    // comes before the test.
    UpdateActionsNow();
    // The host pointer is null when no dialog was set or the dialog has been destroyed; the choice
    // then does nothing.
    if (SelectedAccount() && host_)
        host_->done(mrOk);
}

void TChartForm::ToggleFindBar()
{
    // Asks isHidden rather than isVisible, because a bar that was not hidden itself still counts
    // as invisible while its form is off screen.
    findBar_->setVisible(findBar_->isHidden());
    if (!findBar_->isHidden())
        findBar_->setFocus();
    else
        grid()->setFocus();
}

void TChartForm::findNext(bool fromNext)
{
    const QString text = findBar_->text();
    if (text.isEmpty() || grid()->rowCount() == 0)
        return;
    const int count = grid()->rowCount();
    // Without a current row the count starts from row 0. With 5 rows and row 3 current, Enter
    // gives start 4 and visits 4, 0, 1, 2, 3, so the current row comes last and the search wraps
    // around. Without a match the selection stays.
    const int start = std::max(0, grid()->currentRow()) + (fromNext ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        for (int column = 0; column < 2; ++column) {
            const QTableWidgetItem* cell = grid()->item(row, column);
            if (cell && cell->text().contains(text, Qt::CaseInsensitive)) {
                SelectOnlyRow(row);
                InvalidateSelection();
                return;
            }
        }
    }
}

bool TChartForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == grid() || watched == findBar_)) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_F3) {
            ToggleFindBar();
            return true;
        }
        // In picker mode Enter is consumed even when no account is selected, so it does not travel
        // on to the dialog.
        if (watched == grid() && picker_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            Guarded([this] { chooseIfSelected(); });
            return true;
        }
    }
    return TMasterListForm::eventFilter(watched, e);
}

bool TChartForm::HandleMessage(ProgramMessage& message)
{
    // A change of the whole chart asks for a reload instead of touching single rows; other
    // messages go to the base class.
    if (message.number() == int(WM_CHART_CHANGED)) {
        LoadDataWhenShown();
        return true;
    }
    return TMasterListForm::HandleMessage(message);
}

} // namespace qm
