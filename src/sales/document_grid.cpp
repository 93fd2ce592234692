/*
 * Shows and edits the lines of a sales document in a table with a fixed number of rows. The model
 * keeps each row's line, its amount and whether its account code is accepted; the delegate makes
 * the cell editors and decides when an edit ends; the view holds the rules for what a typed value
 * does to its row. An edit runs from the delegate's finish through setModelData to CommitCellText,
 * which stores the line and, where the figures may change, emits totalsNeeded. Amounts come back
 * from outside through SetAmounts. Rows count from 1 in these methods and from 0 in Qt's indexes,
 * so each crossing adds or takes 1.
 */
#include "sales/document_grid.h"

#include "core/decimal_text.h"
#include "core/text_codec.h"
#include "frame/common_data.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "platform/screen_info.h"
#include "platform/service.h"
#include "sales/master_data_access.h"
#include "store/db_system.h"
#include "store/tollis_system.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>

namespace qm {

namespace {

// Width in pixels of the picker icon in the account cell. The delegate's paint and the view's
// ellipsisRect both use it, so the drawn icon and the spot that reacts to a click share their left
// and right edges.
constexpr int kEllipsisWidth = 16;

// The decimals and the longest text of the number columns.
struct NumberColumn
{
    int decimals;
    int maxChars;
};

// The decimals here must match the scales in CellText and CommitCellText: 4 for quantity, 2 for
// price, 3 for discount. A quantity of 1.5 is stored as 15000 and a discount of 2.5 as 2500. The
// default branch is the discount, as createEditor asks for no other column.
NumberColumn numberColumn(int column)
{
    switch (column) {
    case gcQuantity:
        return {4, 10};
    case gcUnitPrice:
        return {2, 10};
    default:
        return {3, 7};
    }
}

// The amount is left out because it has no editor; data() adds it to the test for right alignment.
bool isNumberColumn(int column)
{
    return column == gcQuantity || column == gcUnitPrice || column == gcLineDiscount;
}

// The editor of the quantity, price and discount: digits, thousands commas,
// one point and a leading minus. The column's room is counted in digits
// (10 before the point for quantity and price, 7 for the discount, and the
// column's decimals after it); the separators and the sign take none, so a
// number typed with its commas fits as it does without them. Typing or a
// paste that does not fit is refused whole with a hint: what the user typed
// is never cut.
class DecimalCellValidator : public QValidator
{
  public:
    DecimalCellValidator(NumberColumn column, std::function<void()> tooLong, QObject* parent)
        : QValidator(parent), column_(column), tooLong_(std::move(tooLong))
    {
    }

    // There is no intermediate state: each part of the pattern is optional, so an empty text, a
    // lone minus or a lone point is acceptable while typing. The text becomes a number only when
    // CommitCellText converts it. Invalid makes the line edit keep its earlier text.
    State validate(QString& input, int&) const override
    {
        static const QRegularExpression shape(QStringLiteral("^-?[0-9,]*\\.?[0-9]*$"));
        if (!shape.match(input).hasMatch()) return Invalid;
        if (!FitsDigitLimit(input, column_.maxChars, column_.decimals)) {
            tooLong_();
            return Invalid;
        }
        return Acceptable;
    }

  private:
    NumberColumn column_;
    std::function<void()> tooLong_;
};

class DecimalCellEdit : public QLineEdit
{
  public:
    DecimalCellEdit(NumberColumn column, QWidget* parent) : QLineEdit(parent), column_(column)
    {
        // The validator is a child of the edit, so the callback that captures the edit is deleted
        // along with it.
        setValidator(new DecimalCellValidator(column, [this] { showTooLongHint(); }, this));
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    // The number as the cell keeps it, without its thousands commas.
    QString plainText() const { return text().remove(QLatin1Char(',')); }

  private:
    void showTooLongHint()
    {
        // Made at the first refusal and used again for later ones; as a child of the edit it goes
        // when the editor closes.
        if (!hint_) hint_ = new TMsgAsHint(this);
        hint_->ShowMsg(this, DigitLimitHint(column_.maxChars, column_.decimals));
    }

    NumberColumn column_;
    TMsgAsHint* hint_ = nullptr;
};

// The code editors. A choice from the drop-down list ends the edit at once;
// the combo box also reports its text as chosen when it merely loses the
// focus, which must not count as a choice, so only an activation right after
// the list closed does.
class CodeComboBox : public QComboBox
{
  public:
    using QComboBox::QComboBox;
    bool listJustClosed() const { return listJustClosed_; }

    void hidePopup() override
    {
        QComboBox::hidePopup();
        listJustClosed_ = true;
        // Qt reports a choice from the list in the same turn of the event loop in which the list
        // closes. A zero timer runs after that, so the flag is still set for the real choice and
        // cleared before a later loss of focus. With the box as context the timer does nothing
        // once the box is deleted.
        QTimer::singleShot(0, this, [this] { listJustClosed_ = false; });
    }

  private:
    bool listJustClosed_ = false;
};

// Builds an editable box over its own copy of the codes, so a list rebuilt later shows up in the
// next editor, not in an open one.
CodeComboBox* codeCombo(QWidget* parent, const QStringList& codes, int maxLength)
{
    auto* box = new CodeComboBox(parent);
    // Must come first: a combo box has a line edit and a completer only once it is editable, and
    // both are set up below.
    box->setEditable(true);
    // A typed code that is not in the list must not be added to it when Enter is pressed.
    box->setInsertPolicy(QComboBox::NoInsert);
    // The blank first entry lets the user choose no code, and it is also what the box holds until
    // setEditorData fills in the cell's text.
    box->addItem(QString());
    box->addItems(codes);
    box->lineEdit()->setMaxLength(maxLength);
    box->completer()->setCompletionMode(QCompleter::InlineCompletion);
    box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    return box;
}

} // namespace

// ---------------------------------------------------------------------------
// The model

DocumentGridModel::DocumentGridModel(const DocumentKind& kind, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind)
{
    // The number of rows is set here once; DeleteRow and ClearRows keep it, so a row number from 1
    // to DocumentLineRows stays valid.
    for (int i = 0; i < DocumentLineRows; ++i)
        rows_.append(DocumentGridRow{});
}

int DocumentGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent must report none; columnCount follows the same
    // rule.
    return parent.isValid() ? 0 : int(rows_.size());
}

int DocumentGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : DocumentGridColumnCount;
}

// The one rule for where the cursor may go and what may be typed; flags(), mouse clicks, cursor
// moves and the Delete key rely on it. The row counts from 1, and a row outside the table is
// simply not editable. Hidden columns are not considered here.
bool DocumentGridModel::CanEdit(int row, int column) const
{
    if (row < 1 || row > rows_.size()) return false;
    switch (column) {
    case gcTaxPercent:
    case gcAmount:
        return false;
    case gcUnit:
        // On a row with an item the unit comes from the item's record, so it can be typed only on
        // a row without an item code.
        return Row(row).line.itemCode.isEmpty();
    default:
        return column >= 0 && column < DocumentGridColumnCount;
    }
}

// Gives the text both for display and for the start of an edit. The stored numbers are scaled
// integers, and a zero quantity or discount shows as blank.
QString DocumentGridModel::CellText(int row, int column) const
{
    const DocumentGridRow& r = Row(row);
    const DocumentEntryLine& l = r.line;
    switch (column) {
    case gcItem:
        return l.itemCode;
    case gcDescription:
        return l.description;
    case gcCode:
        return l.accountCode;
    case gcQuantity:
        return l.quantity == 0 ? QString() : ScaledDecimalText(l.quantity, 4, 4);
    case gcUnit:
        return l.unit;
    case gcUnitPrice:
        // A zero price is left blank only on a row without item and description; on a filled row
        // it is shown, so a line without charge can be told from an unused one.
        if (l.itemCode.isEmpty() && l.description.isEmpty() && l.unitPrice == 0) return QString();
        return ScaledDecimalText(l.unitPrice, 2, 2);
    case gcLineDiscount:
        return l.discount == 0 ? QString() : ScaledDecimalText(l.discount, 3, 3);
    case gcTaxCode:
        return l.taxCode;
    case gcTaxPercent:
        // The lookup is a callback from the view, since the model has no access to the tax
        // categories; until it is set the cell is blank.
        return rateText_ ? rateText_(l.taxCode) : QString();
    case gcAmount:
        // An untouched row shows nothing rather than a column of noughts.
        if (!l.HasItemOrDescription() && r.amount == 0) return QString();
        return ScaledDecimalText(r.amount, 2, 2);
    default:
        return QString();
    }
}

QVariant DocumentGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int row = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return CellText(row, column);
    case Qt::TextAlignmentRole:
        if (isNumberColumn(column) || column == gcAmount) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The model does not check the code itself. The view sets the flag through
        // SetAccountValid, so a changed code keeps its old colour until the view checks the row
        // again.
        if (column == gcCode && !Row(row).accountValid) return QColor(Qt::red);
        return {};
    default:
        return {};
    }
}

QVariant DocumentGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case gcItem:
        return QStringLiteral("Item");
    case gcDescription:
        return QStringLiteral("Description");
    case gcCode:
        return QStringLiteral("Code");
    case gcQuantity:
        return QStringLiteral("Quantity");
    case gcUnit:
        return QStringLiteral("Unit");
    case gcUnitPrice:
        return QStringLiteral("Unit Price");
    case gcLineDiscount:
        return QStringLiteral("Discount %");
    case gcTaxCode:
        // The word comes from SetTaxWord; with "GST" the two headings read "GST Code" and "GST %".
        return taxWord_ + QStringLiteral(" Code");
    case gcTaxPercent:
        return taxWord_ + QStringLiteral(" %");
    case gcAmount:
        return QString::fromLatin1(kind_.amountHeader);
    default:
        return {};
    }
}

// The result changes with the row's content: entering an item code makes the unit cell of that row
// uneditable, and clearing the code opens it again.
Qt::ItemFlags DocumentGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells that cannot be edited cannot be selected either.
    if (!CanEdit(index.row() + 1, index.column())) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Announces the whole row, because one field can change what other cells show: the tax code
// decides the percentage, the item code whether a zero price is visible. The row must lie within
// the table; it is not checked here.
void DocumentGridModel::SetRow(int row, const DocumentGridRow& value)
{
    rows_[row - 1] = value;
    emit dataChanged(index(row - 1, 0), index(row - 1, DocumentGridColumnCount - 1));
}

// Replaces what was entered but keeps the row's amount and account flag. After changing the
// account code a caller has to check the colour again, and after changing a figure it has to ask
// for new totals.
void DocumentGridModel::SetLine(int row, const DocumentEntryLine& line)
{
    DocumentGridRow r = Row(row);
    r.line = line;
    SetRow(row, r);
}

// An unchanged amount is not announced, so a recalculation repaints just the cells whose amounts
// differ.
void DocumentGridModel::SetAmount(int row, Money amount)
{
    if (rows_[row - 1].amount == amount) return;
    rows_[row - 1].amount = amount;
    emit dataChanged(index(row - 1, gcAmount), index(row - 1, gcAmount));
}

void DocumentGridModel::SetAccountValid(int row, bool valid)
{
    if (rows_[row - 1].accountValid == valid) return;
    rows_[row - 1].accountValid = valid;
    emit dataChanged(index(row - 1, gcCode), index(row - 1, gcCode));
}

// Takes the row out and adds an empty one at the end, so the count stays the same. The two changes
// are announced separately, as Qt requires; once the row is gone, rows_.size() is the index at
// which the new last row goes in.
void DocumentGridModel::DeleteRow(int row)
{
    beginRemoveRows({}, row - 1, row - 1);
    rows_.removeAt(row - 1);
    endRemoveRows();
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    rows_.append(DocumentGridRow{});
    endInsertRows();
}

void DocumentGridModel::ClearRows()
{
    // A model reset makes the views drop their current cell, selection and open editor, which is
    // why TDocumentGrid::ClearRows sets the current cell again.
    beginResetModel();
    for (DocumentGridRow& r : rows_)
        r = DocumentGridRow{};
    endResetModel();
}

// Blank rows are included, so entry i of the list belongs to row i + 1, and messages or amounts
// worked out from the list can be matched to their rows.
QList<DocumentEntryLine> DocumentGridModel::Lines() const
{
    QList<DocumentEntryLine> lines;
    lines.reserve(rows_.size());
    for (const DocumentGridRow& r : rows_)
        lines.append(r.line);
    return lines;
}

void DocumentGridModel::SetTaxWord(const QString& word)
{
    taxWord_ = word;
    emit headerDataChanged(Qt::Horizontal, gcTaxCode, gcTaxPercent);
}

// Does not announce a change, so cells already drawn keep their percentage until something
// repaints them.
void DocumentGridModel::SetRateLookup(std::function<QString(const QString&)> rateText)
{
    rateText_ = std::move(rateText);
}

// ---------------------------------------------------------------------------
// The editors

class DocumentGridDelegate : public QStyledItemDelegate
{
  public:
    explicit DocumentGridDelegate(TDocumentGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The view calls this when an edit starts. Codes get a box with a list, numbers an edit that
    // checks their digits, and the remaining columns a plain line edit with a length limit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        switch (index.column()) {
        case gcItem: {
            QStringList codes;
            for (const auto& entry : grid_->ItemCodes())
                codes.append(entry.first);
            QComboBox* box = codeCombo(parent, codes, 8);
            // Choosing from the list puts the item in at once.
            connect(box, qOverload<int>(&QComboBox::activated), box, [this, box](int) { listChoice(box); });
            editor = box;
            break;
        }
        case gcTaxCode: {
            QComboBox* box = codeCombo(parent, grid_->TaxCodes(), 2);
            connect(box, qOverload<int>(&QComboBox::activated), box, [this, box](int) { listChoice(box); });
            editor = box;
            break;
        }
        case gcQuantity:
        case gcUnitPrice:
        case gcLineDiscount:
            editor = new DecimalCellEdit(numberColumn(index.column()), parent);
            break;
        default: {
            auto* line = new QLineEdit(parent);
            // Three columns reach this branch: the description, the account code and the unit, the
            // last with room for 5 characters.
            line->setMaxLength(index.column() == gcDescription ? 2048 : index.column() == gcCode ? 20 : 5);
            editor = line;
            break;
        }
        }
        // The keys that end an edit are caught in eventFilter. A box has a separate line edit
        // inside it, so both are watched, and editorOf leads from the inner one back to the box.
        editor->installEventFilter(const_cast<DocumentGridDelegate*>(this));
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->lineEdit()->installEventFilter(const_cast<DocumentGridDelegate*>(this));
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const int row = index.row() + 1;
        const QString text = grid_->Model()->CellText(row, index.column());
        QLineEdit* line = qobject_cast<QLineEdit*>(editor);
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setEditText(text);
            line = box->lineEdit();
        }
        if (!line) return;
        if (!qobject_cast<QComboBox*>(editor)) line->setText(text);
        // The description of an item is added to rather than replaced.
        if (index.column() == gcDescription && !grid_->Model()->Row(row).line.itemCode.isEmpty())
            line->setCursorPosition(int(line->text().size()));
        else
            line->selectAll();
    }

    // Goes past the model's setData on purpose of the column rules: CommitCellText can fill,
    // change or delete the whole row, which a write to a single cell could not.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        grid_->CommitCellText(index.row() + 1, index.column(), editorText(editor));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The icon needs the shared data service, so without it the cell is drawn plain.
        if (index.column() == gcCode && hasService<TdmCommon>()) {
            const QList<QIcon>& icons = GetCommonData().ilEllipsis();
            if (!icons.isEmpty()) {
                // QRect::right() is the last pixel inside the cell, hence the + 1: with a right
                // edge of 79 the icon starts at 79 - 16 + 1 = 64 and fills pixels 64 to 79.
                const QRect r(option.rect.right() - kEllipsisWidth + 1, option.rect.top(), kEllipsisWidth,
                              std::min(option.rect.height(), kEllipsisWidth));
                icons.first().paint(painter, r);
            }
        }
    }

  protected:
    // Sees the keys of an open editor before the editor does. Keys that mean something to the grid
    // first end the edit, so that the typed text is in the row, and are then passed to
    // handleGridKey. Returning true keeps the key from the editor.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            QWidget* editor = editorOf(watched);
            if (!editor) return QStyledItemDelegate::eventFilter(watched, e);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (auto* box = qobject_cast<QComboBox*>(editor); box && box->view()->isVisible())
                    break; // the list's own choice
                // The key is used up even when finish refuses an unknown item code; the editor
                // then stays open with its text.
                finish(editor, true);
                return true;
            case Qt::Key_Insert:
            case Qt::Key_F2:
                finish(editor, false);
                grid_->handleGridKey(key, true);
                return true;
            case Qt::Key_Delete:
                // Only with Ctrl does Delete remove the row. Alone it goes on to the editor and
                // deletes text there.
                if (key->modifiers() & Qt::ControlModifier) {
                    finish(editor, false);
                    grid_->handleGridKey(key, true);
                    return true;
                }
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (auto* box = qobject_cast<QComboBox*>(editor); box && box->view()->isVisible()) break;
                // An unknown item code holds the cursor in the cell; otherwise the edit is closed
                // and the grid moves a row up or down, even from a box, whose own stepping through
                // the codes is thereby replaced.
                if (!finish(editor, false)) return true;
                grid_->handleGridKey(key, true);
                return true;
            default:
                break;
            }
            // Only the editor itself goes to the delegate's own handling.
            if (watched != editor) return false;
        }
        // The base class takes the watched object to be the editor. Events of a box's inner line
        // edit are therefore kept from it, or a loss of focus there would be handled as if the
        // line edit were the cell's editor.
        if (watched != editorOf(watched)) return false;
        return QStyledItemDelegate::eventFilter(watched, e);
    }

  private:
    static QWidget* editorOf(QObject* watched)
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return nullptr;
        if (auto* box = qobject_cast<QComboBox*>(w->parentWidget()); box && box->lineEdit() == w) return box;
        return w;
    }

    static QString editorText(QWidget* editor)
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) return box->currentText();
        // Must come before the test for QLineEdit, which would match as well and return the
        // commas: "1,250.50" has to reach the row as "1250.50". The class has no Q_OBJECT macro,
        // so dynamic_cast is used in place of qobject_cast.
        if (auto* number = dynamic_cast<DecimalCellEdit*>(editor)) return number->plainText();
        if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
        return QString();
    }

    void listChoice(QComboBox* box) const
    {
        if (static_cast<CodeComboBox*>(box)->listJustClosed()) finish(box, true);
    }

    // Ends the edit; false (with a beep, the editor staying) when an item
    // code names no item.
    bool finish(QWidget* editor, bool advance) const
    {
        const QModelIndex index = grid_->currentIndex();
        // An edit ends once; a second report from a closing editor is ignored.
        if (grid_->indexWidget(index) != editor) return true;
        // An empty code passes, since committing it is how a row is cleared. The test has to be
        // made here, before the commit, because CommitCellText drops an unknown code without a
        // word.
        if (index.column() == gcItem) {
            const QString code = editorText(editor).trimmed();
            if (!code.isEmpty() && !grid_->findItem(code)) {
                QApplication::beep();
                return false;
            }
        }
        auto* self = const_cast<DocumentGridDelegate*>(this);
        // The view answers this signal at once by calling setModelData, so the row is already
        // changed when the next line runs.
        emit self->commitData(editor);
        // A row deleted by the commit took its editor with it.
        if (grid_->indexWidget(grid_->currentIndex()) == editor)
            emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
        // The move waits for the next turn of the event loop, when the editor has closed and the
        // commit is complete. It starts from the cell that is current then, which matters if the
        // commit deleted the row.
        if (advance) QTimer::singleShot(0, grid_, [g = grid_] { g->advanceAfterEnter(); });
        return true;
    }

    TDocumentGrid* grid_;
};

// ---------------------------------------------------------------------------
// The grid

TDocumentGrid::TDocumentGrid(const DocumentKind& kind, TTollisSystem& system, QWidget* parent)
    : QTableView(parent), kind_(kind), system_(system), model_(new DocumentGridModel(kind, this))
{
    setObjectName(QStringLiteral("gdDetails"));
    // The model has to be set before the header modes and column widths below, which refer to
    // columns that exist only through it.
    setModel(model_);
    setItemDelegate(new DocumentGridDelegate(this));
    QFont f = font();
    f.setFamily(QStringLiteral("Verdana"));
    f.setPointSize(10);
    setFont(f);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(true);
    if (ScreenColorDepth() <= 8) {
        // Few colours: a plain blue selection with white text stays readable.
        QPalette p = palette();
        p.setColor(QPalette::Highlight, Qt::blue);
        p.setColor(QPalette::HighlightedText, Qt::white);
        setPalette(p);
    }
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionResizeMode(gcDescription, QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    // Starting widths in column order. The description stretches to take the remaining room, so
    // its own entry does not fix its width.
    const int widths[DocumentGridColumnCount] = {80, 200, 80, 100, 80, 100, 100, 80, 100, 120};
    for (int c = 0; c < DocumentGridColumnCount; ++c)
        setColumnWidth(c, widths[c]);
    model_->SetRateLookup([this](const QString& code) -> QString {
        const Tax_Rec* tax = system_.TaxCategories().FindByCode(code);
        // The code of the record found is compared again, so a rate is shown only for an exact
        // match; an unknown or blank code must not show another category's rate.
        return tax && tax->Code.text() == code ? RateToPicture(u"###.##", tax->Rate) : QString();
    });
    ApplyCompanyLayout();
    SetCurrentCell(1, gcItem);
}

TDocumentGrid::~TDocumentGrid() = default;

bool TDocumentGrid::useChart() const
{
    return system_.Company().Use_Chart_of_Accounts;
}

void TDocumentGrid::RebuildItemList()
{
    itemCodes_.clear();
    for (const Item_Rec* item : system_.Items())
        itemCodes_.append({item->Code.text(), item->LRN});
}

void TDocumentGrid::RebuildTaxList()
{
    taxCodes_.clear();
    for (const Tax_Rec* tax : system_.TaxCategories())
        taxCodes_.append(tax->Code.text());
}

// Tries the code as typed first and then in capitals, so "ab1" finds an item "ab1" if there is one
// and otherwise "AB1". An item with mixed capitals, such as "Ab1", is found only when typed
// exactly so. The result is null when neither matches.
const Item_Rec* TDocumentGrid::findItem(const QString& code) const
{
    if (const Item_Rec* item = system_.Items().FindByCode(code); item && item->Code.text() == code)
        return item;
    const QString upper = code.toUpper();
    const Item_Rec* item = system_.Items().FindByCode(upper);
    return item && item->Code.text() == upper ? item : nullptr;
}

// Returns the spelling under which the category is stored, so "s" becomes "S" when only "S"
// exists. An unknown code comes back unchanged, which lets TaxCodeCellCheck judge what the user
// really typed.
QString TDocumentGrid::knownTaxCode(const QString& code) const
{
    if (code.isEmpty()) return code;
    for (const QString& candidate : {code, code.toUpper()})
        if (const Tax_Rec* tax = system_.TaxCategories().FindByCode(candidate);
            tax && tax->Code.text() == candidate)
            return candidate;
    return code;
}

// Has to be called again when the company's settings change. Hiding a column leaves its values in
// the rows, and they are still part of the stored lines.
void TDocumentGrid::ApplyCompanyLayout()
{
    const Company_Rec& company = system_.Company();
    model_->SetTaxWord(system_.TaxName());
    setColumnHidden(gcCode, !company.Use_Chart_of_Accounts);
    setColumnHidden(gcTaxCode, !company.GST_Registered);
    // The percentage needs three things together: a document kind that has the column, a company
    // registered for the tax, and the matching country setting.
    const bool rate = kind_.rateColumn && company.GST_Registered && system_.Country() == 2;
    setColumnHidden(gcTaxPercent, !rate);
    viewport()->update();
}

void TDocumentGrid::ClearRows()
{
    model_->ClearRows();
    SetCurrentCell(1, gcItem);
}

// Lines beyond the last row are dropped, and rows without a line stay empty. No totalsNeeded is
// emitted here or in ClearRows, so a caller that wants new totals has to ask for them itself.
void TDocumentGrid::SetLines(const QList<DocumentEntryLine>& lines)
{
    model_->ClearRows();
    for (int i = 0; i < lines.size() && i < DocumentLineRows; ++i)
        model_->SetLine(i + 1, lines.at(i));
    RecolourAccounts();
}

// Takes the results of a calculation. It must not emit totalsNeeded, as that would start the next
// calculation from the end of the last one. Rows past the end of the list keep their amounts.
void TDocumentGrid::SetAmounts(const QList<Money>& amounts)
{
    for (int i = 0; i < amounts.size() && i < DocumentLineRows; ++i)
        model_->SetAmount(i + 1, amounts.at(i));
}

// Overwrites the code, account, description, price and unit, but leaves the quantity and discount
// that were already entered. The record is written in one step, then checked for colour, resized
// and reported for new totals.
void TDocumentGrid::FillRowFromItem(const Item_Rec& item, int row)
{
    DocumentEntryLine line = model_->Row(row).line;
    line.itemCode = item.Code.text();
    line.accountCode = item.Account_Code.text();
    line.description = FromWin1252(item.Description);
    line.unitPrice = item.Unit_Price;
    line.unit = item.Unit_of_Sale.text();
    // An item without a tax category clears the row's tax code. If the category's record cannot be
    // found, the code already in the row stays.
    if (item.Tax_Category <= 0)
        line.taxCode.clear();
    else if (const Tax_Rec* tax = system_.TaxCategories().FindByLRN(item.Tax_Category))
        line.taxCode = tax->Code.text();
    model_->SetLine(row, line);
    colourAccount(row);
    resizeRowToContents(row - 1);
    emit totalsNeeded();
}

void TDocumentGrid::DeleteRow(int row)
{
    if (row < 1 || row > DocumentLineRows) return;
    // Read before the removal, which can move the current cell. Afterwards the cursor returns to
    // the same row number: after deleting row 3 it stands on what was row 4.
    const int column = CurrentColumn();
    model_->DeleteRow(row);
    SetCurrentCell(row, column);
    emit totalsNeeded();
}

QString TDocumentGrid::RowChartCode(int row) const
{
    if (row < 1 || row > DocumentLineRows) return QString();
    return StripTags(model_->Row(row).line.accountCode);
}

// A blank code is accepted, and so is any code while no master data entry is installed, because
// nothing can then look it up.
bool TDocumentGrid::accountAccepted(const QString& code) const
{
    if (code.isEmpty()) return true;
    MasterDataEntry* entry = InstalledMasterDataEntry();
    return !entry || entry->AccountCodeExists(code);
}

void TDocumentGrid::colourAccount(int row)
{
    model_->SetAccountValid(row, accountAccepted(RowChartCode(row)));
}

// Asks for each code afresh instead of reading the red flags, so the answer holds even if the
// accounts changed after the rows were last coloured.
bool TDocumentGrid::AllAccountCodesValid() const
{
    for (int row = 1; row <= DocumentLineRows; ++row)
        if (!accountAccepted(RowChartCode(row))) return false;
    return true;
}

void TDocumentGrid::RecolourAccounts()
{
    for (int row = 1; row <= DocumentLineRows; ++row)
        colourAccount(row);
}

void TDocumentGrid::PickAccountCode(bool, int row)
{
    if (!useChart() || row < 1 || row > DocumentLineRows) return;
    MasterDataEntry* entry = InstalledMasterDataEntry();
    if (!entry) return;
    const QString current = RowChartCode(row);
    // Starts as the present code, so a picker that leaves it alone puts that code back, without
    // its tags.
    QString chosen = current;
    entry->SelectAccountCode(this, current, chosen);
    // Read again only after the picker has returned, so a change made to the row in the meantime
    // is not overwritten with an older copy.
    DocumentEntryLine line = model_->Row(row).line;
    line.accountCode = chosen;
    model_->SetLine(row, line);
    colourAccount(row);
}

void TDocumentGrid::FitRowHeights()
{
    resizeRowsToContents();
}

int TDocumentGrid::CurrentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : 1;
}

int TDocumentGrid::CurrentColumn() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.column() : gcItem;
}

// A row out of range is moved to the nearest valid one, so callers can pass a row number without
// checking it; the column is taken as it is.
void TDocumentGrid::SetCurrentCell(int row, int column)
{
    row = std::clamp(row, 1, DocumentLineRows);
    const QModelIndex index = model_->index(row - 1, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QRect TDocumentGrid::CellScreenRect(int row, int column) const
{
    // Row 0 stands for the header, whose cells lie outside the viewport and so need the header's
    // own positions and mapping.
    if (row <= 0) {
        const int x = horizontalHeader()->sectionViewportPosition(column);
        const QRect r(x, 0, horizontalHeader()->sectionSize(column), horizontalHeader()->height());
        return QRect(horizontalHeader()->mapToGlobal(r.topLeft()), r.size());
    }
    const QRect r = visualRect(model_->index(row - 1, column));
    return QRect(viewport()->mapToGlobal(r.topLeft()), r.size());
}

// The one place where typed text becomes part of a line. It copies the line, changes the field and
// writes the line back. Account code and unit return without asking for totals; the numbers, tax
// code and description do ask.
void TDocumentGrid::CommitCellText(int row, int column, const QString& text)
{
    if (row < 1 || row > DocumentLineRows) return;
    DocumentEntryLine line = model_->Row(row).line;
    QString message;
    switch (column) {
    case gcItem: {
        const QString code = text.trimmed();
        if (code.isEmpty()) {
            // Emptying the item code removes the whole row if it held an item or a description; a
            // row with neither is left alone.
            if (!line.itemCode.isEmpty() || line.HasItemOrDescription()) DeleteRow(row);
            return;
        }
        const Item_Rec* item = findItem(code);
        // An unchanged code keeps what was typed into the row since.
        if (!item || item->Code.text() == line.itemCode) return;
        FillRowFromItem(*item, row);
        return;
    }
    case gcDescription:
        line.description = text;
        // A free text line gets a quantity of one, 10000 at four decimals, and the company's
        // default tax code if it has none. A row with an item or a quantity of its own is not
        // touched, so editing its description later changes nothing else.
        if (!text.isEmpty() && line.itemCode.isEmpty() && line.quantity == 0) {
            line.quantity = 10000;
            if (line.taxCode.isEmpty()) line.taxCode = system_.Company().Default_GST_Code.text();
        }
        model_->SetLine(row, line);
        resizeRowToContents(row - 1);
        emit totalsNeeded();
        return;
    case gcCode:
        line.accountCode = text;
        model_->SetLine(row, line);
        colourAccount(row);
        return;
    case gcUnit:
        line.unit = text;
        model_->SetLine(row, line);
        return;
    case gcQuantity:
        line.quantity = ScaledDecimalOrZero(text, 4);
        message = QuantityCellCheck(kind_, line.quantity);
        break;
    case gcUnitPrice:
        line.unitPrice = ScaledDecimalOrZero(text, 2);
        break;
    case gcLineDiscount:
        line.discount = ScaledDecimalOrZero(text, 3);
        message = DiscountCellCheck(line.discount);
        break;
    case gcTaxCode:
        line.taxCode = knownTaxCode(text.trimmed());
        message = TaxCodeCellCheck(DocumentCalculator(system_.TaxCategories()), line.taxCode);
        break;
    default:
        return;
    }
    // The value is stored even when a check returned a message: the message informs the user but
    // does not undo the entry.
    model_->SetLine(row, line);
    if (!message.isEmpty()) emit cellMessage(row, column, message);
    emit totalsNeeded();
}

bool TDocumentGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The account cell's ellipsis opens the picker, never the editor.
    if (trigger == SelectedClicked || trigger == DoubleClicked) {
        // The event is cast to a mouse event below, so a missing event and a key press have to be
        // excluded first.
        if (index.column() == gcCode && event && event->type() != QEvent::KeyPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (ellipsisRect(index.row() + 1).contains(mouse->position().toPoint())) return false;
        }
    }
    return QTableView::edit(index, trigger, event);
}

QRect TDocumentGrid::ellipsisRect(int row) const
{
    const QRect cell = visualRect(model_->index(row - 1, gcCode));
    // Covers the full height of the cell, though the icon is at most 16 pixels high, so in a tall
    // row a click below the icon opens the picker too.
    return QRect(cell.right() - kEllipsisWidth + 1, cell.top(), kEllipsisWidth, cell.height());
}

void TDocumentGrid::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid()) {
        const int row = index.row() + 1;
        // The press is swallowed, so the current cell stays where it is instead of landing on a
        // cell that cannot be edited.
        if (!model_->CanEdit(row, index.column())) {
            e->accept();
            return;
        }
        if (index.column() == gcCode && useChart() && ellipsisRect(row).contains(e->position().toPoint())) {
            // The base class does not see this click, so the cell has to be made current by hand
            // before the picker opens.
            SetCurrentCell(row, gcCode);
            e->accept();
            PickAccountCode(true, row);
            return;
        }
    }
    QTableView::mousePressEvent(e);
}

QModelIndex TDocumentGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The grid's own moves skip every cell that cannot be edited; when none
    // is left in that direction the cursor stays.
    const QModelIndex start = currentIndex();
    // QTableView computes a move from the current cell. To step over a cell that cannot be edited,
    // the loop makes that cell current for a moment, without touching the selection, and asks
    // again. The same answer twice means the edge of the table; the guard ends moves that wrap
    // around.
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    for (int guard = 0; guard < DocumentGridColumnCount * 2 && next.isValid(); ++guard) {
        if (model_->CanEdit(next.row() + 1, next.column())) return next;
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        const QModelIndex further = QTableView::moveCursor(action, modifiers);
        if (further == next) break;
        next = further;
    }
    selectionModel()->setCurrentIndex(start, QItemSelectionModel::NoUpdate);
    return start;
}

void TDocumentGrid::keyPressEvent(QKeyEvent* e)
{
    // The grid's own keys come first, and Qt handles the key only when they return false. While an
    // editor is open these keys arrive through the delegate's event filter instead.
    if (state() != EditingState && handleGridKey(e, false)) {
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState) {
        advanceAfterEnter();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

// Returns true when the key has been dealt with. fromEditor means that the delegate passed the key
// on from a cell's editor, so Qt's own handling will not follow and a move has to be completed
// here.
bool TDocumentGrid::handleGridKey(QKeyEvent* e, bool fromEditor)
{
    // Other modifier bits are dropped, above all the one Qt sets for the numeric keypad, so its
    // arrows and Delete key count as plain keys.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (e->key()) {
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier) return false;
        insertKey();
        return true;
    case Qt::Key_Delete:
        if (mods == Qt::ControlModifier) {
            DeleteRow(CurrentRow());
            return true;
        }
        if (fromEditor || mods != Qt::NoModifier) return false;
        deleteKey();
        return true;
    case Qt::Key_F2:
        PickAccountCode(true, CurrentRow());
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods != Qt::NoModifier) return false;
        // The special moves are tried first; when none applies, an idle grid leaves the move to
        // QTableView.
        if (arrowKey(e->key())) return true;
        if (fromEditor) {
            // The editor is closed already: the grid's own move.
            const QModelIndex next = moveCursor(e->key() == Qt::Key_Up     ? MoveUp
                                                : e->key() == Qt::Key_Down ? MoveDown
                                                : e->key() == Qt::Key_Left ? MoveLeft
                                                                           : MoveRight,
                                                e->modifiers());
            if (next.isValid()) SetCurrentCell(next.row() + 1, next.column());
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Handles the moves where the next cell over would be wrong. On a row with an item the unit cannot
// be edited, so quantity and unit price act as neighbours, and the tax code is the last stop to
// the right. A false result leaves the move to the normal cursor.
bool TDocumentGrid::arrowKey(int key)
{
    const int row = CurrentRow();
    const int column = CurrentColumn();
    // The tax-code column, or the last column before it when it is hidden.
    const int taxColumn = isColumnHidden(gcTaxCode) ? gcLineDiscount : gcTaxCode;
    auto hasItem = [this](int r) { return !model_->Row(r).line.itemCode.isEmpty(); };
    switch (key) {
    case Qt::Key_Right:
        if (hasItem(row)) {
            if (column >= taxColumn) {
                SetCurrentCell(row, taxColumn);
                return true;
            }
            if (column == gcQuantity) {
                SetCurrentCell(row, gcUnitPrice);
                return true;
            }
            return false;
        }
        if (column == taxColumn) {
            // On a row without an item, moving right from the last stop starts the next row; on
            // the last row the cursor stays, and the key still counts as used.
            if (row < DocumentLineRows) SetCurrentCell(row + 1, gcItem);
            return true;
        }
        return false;
    case Qt::Key_Left:
        if (!hasItem(row)) return false;
        if (column > taxColumn) {
            SetCurrentCell(row, taxColumn);
            return true;
        }
        if (column == gcUnitPrice) {
            SetCurrentCell(row, gcQuantity);
            return true;
        }
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // At the top and bottom the target is the current row itself: Up on row 1 gives 0, which
        // is raised to 1.
        const int target = std::clamp(row + (key == Qt::Key_Down ? 1 : -1), 1, DocumentLineRows);
        if (column > taxColumn) {
            SetCurrentCell(target, taxColumn);
            return true;
        }
        // The row being entered decides, not the one being left: coming down the unit column onto
        // a row with an item, the cursor goes to the unit price instead.
        if (hasItem(target) && column == gcUnit) {
            SetCurrentCell(target, gcUnitPrice);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void TDocumentGrid::insertKey()
{
    const int row = CurrentRow();
    const int column = CurrentColumn();
    MasterDataEntry* entry = InstalledMasterDataEntry();
    if (!entry) return;
    // A record added here is saved at once, whatever becomes of the document.
    if (column == gcItem || (column == gcDescription && kind_.insertItemInDescription)) {
        if (const Item_Rec* item = entry->AddItem(this)) {
            PostProgramMessage(window(), WM_SAVE_DATA);
            FillRowFromItem(*item, row);
        }
    } else if (column == gcTaxCode) {
        const qint32 lrn = entry->AddTaxCategory(this);
        // No category was added, so there is nothing to save and the row keeps its tax code.
        if (lrn == -1) return;
        PostProgramMessage(window(), WM_SAVE_DATA);
        if (const Tax_Rec* tax = system_.TaxCategories().FindByLRN(lrn)) {
            DocumentEntryLine line = model_->Row(row).line;
            line.taxCode = tax->Code.text();
            model_->SetLine(row, line);
            emit totalsNeeded();
        }
    }
}

void TDocumentGrid::deleteKey()
{
    const int row = CurrentRow();
    const int column = CurrentColumn();
    if (!model_->CanEdit(row, column)) return;
    DocumentEntryLine line = model_->Row(row).line;
    // On a row with an item, the description stands for the item as much as its code does, so
    // Delete in either cell removes the row. On a free text row, Delete in the description clears
    // just that text.
    if (column == gcItem || (column == gcDescription && !line.itemCode.isEmpty())) {
        DeleteRow(row);
        return;
    }
    switch (column) {
    case gcDescription:
        line.description.clear();
        break;
    case gcCode:
        line.accountCode.clear();
        break;
    case gcQuantity:
        line.quantity = 0;
        break;
    case gcUnit:
        line.unit.clear();
        break;
    case gcUnitPrice:
        line.unitPrice = 0;
        break;
    case gcLineDiscount:
        line.discount = 0;
        break;
    case gcTaxCode:
        line.taxCode.clear();
        break;
    default:
        break;
    }
    model_->SetLine(row, line);
    // A cleared code is accepted, so this takes away a red background left from the code before.
    if (column == gcCode) colourAccount(row);
    emit totalsNeeded();
}

void TDocumentGrid::advanceAfterEnter()
{
    // The next cell that may be edited, along the row and on to the next.
    int row = CurrentRow();
    int column = CurrentColumn();
    // Past the last column the search goes on at the first column of the next row, and on the last
    // row it ends with the cursor unmoved. The item cell of a row can be edited, so twice the
    // column count is more than enough steps. Unlike CanEdit alone, the test also passes over
    // hidden columns.
    for (int guard = 0; guard < DocumentGridColumnCount * 2; ++guard) {
        ++column;
        if (column >= DocumentGridColumnCount) {
            if (row >= DocumentLineRows) return;
            ++row;
            column = 0;
        }
        if (!isColumnHidden(column) && model_->CanEdit(row, column)) {
            SetCurrentCell(row, column);
            return;
        }
    }
}

} // namespace qm
