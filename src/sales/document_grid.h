#pragma once

#include "sales/document_kind.h"
#include "sales/document_line_checks.h"
#include "store/document_totals.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTableView>

#include <functional>

namespace qm {

class DocumentCalculator;
class TTollisSystem;
struct Item_Rec;

// One row of the entry grid: the line as it will be stored, its amount from
// the last calculation, and whether its account code was accepted.
struct DocumentGridRow
{
    DocumentEntryLine line;
    Money amount = 0;
    bool accountValid = true;
};

// The hundred line rows of an entry grid. Every number is held in the unit
// the document stores (ten-thousandths, cents, thousandths of a per cent);
// texts are only made for showing and editing.
class DocumentGridModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit DocumentGridModel(const DocumentKind& kind, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows counted from 1, as the screens name them.
    const DocumentGridRow& Row(int row) const { return rows_.at(row - 1); }
    void SetRow(int row, const DocumentGridRow& value);
    void SetLine(int row, const DocumentEntryLine& line);
    void SetAmount(int row, Money amount);
    void SetAccountValid(int row, bool valid);
    // Removes the row; the rows below move up and an empty row 100 is added.
    void DeleteRow(int row);
    void ClearRows();
    QList<DocumentEntryLine> Lines() const;

    // The tax word of the headers and the rate shown for a tax code.
    void SetTaxWord(const QString& word);
    void SetRateLookup(std::function<QString(const QString& code)> rateText);
    // A column that may be edited (and selected) in the row.
    bool CanEdit(int row, int column) const;
    // The text a cell shows, also the text its editor starts with.
    QString CellText(int row, int column) const;

  private:
    const DocumentKind& kind_;
    QList<DocumentGridRow> rows_;
    QString taxWord_ = QStringLiteral("GST");
    std::function<QString(const QString&)> rateText_;
};

// The entry grid of the invoice, quote and credit-note screens: item and tax
// codes with type-ahead, the decimal limits of quantity, price and discount,
// the checks when a cell edit ends, the keys of the grid, the account cell
// and its picker. Whatever changes an amount asks the screen for its totals
// (totalsNeeded); cell messages go to the screen (cellMessage).
class TDocumentGrid : public QTableView
{
    Q_OBJECT
  public:
    TDocumentGrid(const DocumentKind& kind, TTollisSystem& system, QWidget* parent = nullptr);
    ~TDocumentGrid() override;

    using QTableView::edit;

    const DocumentKind& Kind() const { return kind_; }
    DocumentGridModel* Model() const { return model_; }
    QList<DocumentEntryLine> Lines() const { return model_->Lines(); }

    // The pick lists, from the company's items and tax categories.
    void RebuildItemList();
    void RebuildTaxList();
    const QList<QPair<QString, qint32>>& ItemCodes() const { return itemCodes_; }
    const QStringList& TaxCodes() const { return taxCodes_; }

    // Column widths and headers that follow the company: the account column
    // with the chart of accounts, the tax columns when registered, the rate
    // column for a United Kingdom invoice.
    void ApplyCompanyLayout();

    // Empties every row, paints the account cells white and puts the cursor
    // in the first cell.
    void ClearRows();
    // The rows of a saved document (lines beyond them empty), accounts recoloured.
    void SetLines(const QList<DocumentEntryLine>& lines);
    // Writes the amounts of rows 1.. of a calculation.
    void SetAmounts(const QList<Money>& amounts);

    // An item into a row: code, account, description, price, unit and tax
    // code (quantity and discount stay); the row fitted and the totals asked for.
    void FillRowFromItem(const Item_Rec& item, int row);
    void DeleteRow(int row);
    QString RowChartCode(int row) const;
    bool AllAccountCodesValid() const;
    void RecolourAccounts();
    void PickAccountCode(bool force, int row);
    void FitRowHeights();

    // Rows count from 1; the current row, 1 when none.
    int CurrentRow() const;
    int CurrentColumn() const;
    void SetCurrentCell(int row, int column);

    // The screen rectangle of a cell (row 0: the header) and where a hint
    // for it goes.
    QRect CellScreenRect(int row, int column) const;

    // The end of a cell edit with the text typed (the cell checks).
    void CommitCellText(int row, int column, const QString& text);

    // The item a typed code names (as typed, else in capitals), or null.
    const Item_Rec* findItem(const QString& code) const;

  signals:
    void totalsNeeded();
    void cellMessage(int row, int column, const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

  private:
    friend class DocumentGridDelegate;
    // Key handling shared by the grid and its editors; true when consumed.
    bool handleGridKey(QKeyEvent* e, bool fromEditor);
    bool arrowKey(int key);
    void insertKey();
    void deleteKey();
    void advanceAfterEnter();
    // A typed tax code as the category spells it, when one does.
    QString knownTaxCode(const QString& code) const;
    bool accountAccepted(const QString& code) const;
    void colourAccount(int row);
    QRect ellipsisRect(int row) const;
    bool useChart() const;

    const DocumentKind& kind_;
    TTollisSystem& system_;
    DocumentGridModel* model_;
    QList<QPair<QString, qint32>> itemCodes_; // code and record number
    QStringList taxCodes_;
};

} // namespace qm
