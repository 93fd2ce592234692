/*
 * Fills a combo box with one entry per filtered item, draws the box and its drop-down list in
 * columns, and selects entries by typed characters. Each entry carries its item's address under
 * kItemRole, and selection, change and removal find entries by that address, not by text. Refresh
 * rebuilds the entries and UpdateItemText measures them into widths_, which both ColumnDelegate
 * and paintBox read when they draw. The event filter on the box passes keys to ComboKeyPress and
 * paint events to paintBox; typed_ links the two, as the search text and as the highlighted part.
 */
#include "frame/combo_box_manager.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace qm {

namespace {

constexpr int kItemRole = Qt::UserRole + 0x52;
constexpr int kColumnGap = 10;
constexpr int kLeftInset = 4;

// An index outside the box gives null, which includes the -1 of a box with nothing selected, so
// callers can pass currentIndex() unchecked.
const void* itemOf(const QComboBox* box, int index)
{
    if (!box || index < 0 || index >= box->count())
        return nullptr;
    // An entry without this role yields an invalid variant, whose value is 0, so it reads as null
    // too.
    return reinterpret_cast<const void*>(box->itemData(index, kItemRole).value<quintptr>());
}

// Draws one line, vertically centred, with an ellipsis when too long.
void paintCellText(QPainter& p, const QString& text, const QRect& rect)
{
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}

// Draws the text in three runs, moving the left edge on by the width of each. For "Smith" with
// start 0 and length 2 they are "", "Sm" on the highlight colour, and "ith".
void paintHighlighted(QPainter& p, const SearchTextPaint& parts, const QRect& rect, const QPalette& palette)
{
    const QString before = parts.text.left(parts.highlightStart);
    const QString marked = parts.text.mid(parts.highlightStart, parts.highlightLength);
    const QString after = parts.text.mid(parts.highlightStart + parts.highlightLength);
    const QFontMetrics fm = p.fontMetrics();
    QRect r = rect;
    p.setPen(palette.color(QPalette::Text));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, before);
    r.setLeft(r.left() + fm.horizontalAdvance(before));
    if (!marked.isEmpty()) {
        const QRect back(r.left(), r.top(), fm.horizontalAdvance(marked), r.height());
        p.fillRect(back, palette.color(QPalette::Highlight));
        p.setPen(palette.color(QPalette::HighlightedText));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, marked);
        r.setLeft(r.left() + back.width());
    }
    p.setPen(palette.color(QPalette::Text));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, after);
}

// The drop-down list's entries in their columns.
class ColumnDelegate : public QStyledItemDelegate
{
public:
    // The manager is held as a plain pointer and must outlive the delegate's painting; SetComboBox
    // removes the delegate when the manager lets go of the box.
    ColumnDelegate(TSimpleComboBoxManager* manager, TSimpleComboBoxManager::ColumnText text, QObject* parent)
        : QStyledItemDelegate(parent), manager_(manager), text_(std::move(text))
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const void* item = reinterpret_cast<const void*>(index.data(kItemRole).value<quintptr>());
        // Entries that carry no item have no columns to ask for and get the standard drawing.
        if (!item || !text_) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        int x = option.rect.left() + kLeftInset;
        // Columns start at the inset and advance by width plus gap: with widths 60 and 40 in a row
        // starting at 0 they begin at 4 and 74. An unused column takes no space, not even a gap.
        for (int c = 0; c < 5 && x < option.rect.right(); ++c) {
            const int w = manager_->columnWidth(c);
            if (w <= 0)
                continue;
            // The last visible cell is cut to the row's right edge, so its text gets an ellipsis
            // instead of running out.
            const QRect cell(x, option.rect.top(), qMin(w, option.rect.right() - x), option.rect.height());
            paintCellText(*p, text_(item, c), cell);
            x = qMin(x + w + kColumnGap, option.rect.right());
        }
        p->restore();
    }

private:
    TSimpleComboBoxManager* manager_;
    TSimpleComboBoxManager::ColumnText text_;
};

} // namespace

// Typed text with no selection is shown alone and fully highlighted. With "Smith" selected, "sm"
// highlights the first two letters and "x" is ignored. Without usable typed text the whole entry
// is highlighted when the box has the focus, and nothing otherwise.
SearchTextPaint SearchTextParts(const QString& entryText, const QString& typed, bool hasSelection, bool focused)
{
    if (!typed.isEmpty()) {
        if (!hasSelection)
            return {typed, 0, int(typed.size())};
        // The match ignores case and the entry's own spelling is returned, so typing "sm" still
        // shows "Sm".
        if (entryText.startsWith(typed, Qt::CaseInsensitive))
            return {entryText, 0, int(typed.size())};
        // The typed text no longer fits the entry: it is dropped.
    }
    return {entryText, 0, focused ? int(entryText.size()) : 0};
}

TSimpleComboBoxManager::TSimpleComboBoxManager(QComboBox* box, Filter filter, std::unique_ptr<ItemSource> source,
                                               ColumnText columnText)
    : columnText_(std::move(columnText))
{
    // The filter, source and box are set inside one update bracket, which closes only when all
    // three are in place.
    BeginUpdate();
    widths_.fill(0);
    // An empty filter is replaced by one that accepts every item.
    SetFilter(filter ? std::move(filter) : Filter([](const void*) { return true; }));
    SetSource(std::move(source));
    SetComboBox(box);
    EndUpdate();
}

TSimpleComboBoxManager::~TSimpleComboBoxManager()
{
    // Detaching takes the event filter and the delegate, which points back to this manager, off a
    // box that may live on. If the box has already gone, box_ is null and nothing happens.
    SetComboBox(nullptr);
}

void TSimpleComboBoxManager::SetComboBox(QComboBox* box)
{
    if (box == box_)
        return;
    if (box_) {
        box_->removeEventFilter(this);
        // The view does not own its delegate, so a standard one takes over before ours is deleted;
        // the view, as its parent, deletes that one later.
        box_->view()->setItemDelegate(new QStyledItemDelegate(box_->view()));
        delete delegate_;
        delegate_ = nullptr;
    }
    box_ = box;
    if (box_) {
        box_->installEventFilter(this);
        auto* delegate = new ColumnDelegate(this, columnText_, box_->view());
        delegate_ = delegate;
        box_->view()->setItemDelegate(delegate);
    }
    Invalidate();
}

// Searches by address and gives the first match, or -1 for a null item, an unlisted item or no
// box.
int TSimpleComboBoxManager::IndexOfItem(const void* item) const
{
    if (!box_ || !item)
        return -1;
    for (int i = 0; i < box_->count(); ++i)
        if (itemOf(box_, i) == item)
            return i;
    return -1;
}

const void* TSimpleComboBoxManager::SelectedItem() const
{
    return box_ ? itemOf(box_, box_->currentIndex()) : nullptr;
}

// A null or unlisted item gives index -1, which clears the selection.
void TSimpleComboBoxManager::SelectItem(const void* item)
{
    if (box_)
        box_->setCurrentIndex(IndexOfItem(item)); // fires the change when the index moves
}

void TSimpleComboBoxManager::UpdateItemText(int index)
{
    const void* item = itemOf(box_, index);
    if (!item || !columnText_)
        return;
    // Column 0 becomes the entry's own text, which is what FindTypedText searches and Sort orders
    // by.
    box_->setItemText(index, columnText_(item, 0));
    const QFontMetrics fm(box_->font());
    for (int c = 0; c < 4; ++c) {
        const QString text = columnText_(item, c);
        if (text.isEmpty())
            break;
        // Widths only grow here; a text that became shorter narrows its column only after Refresh
        // has reset the widths.
        widths_[size_t(c)] = qMax(widths_[size_t(c)], fm.horizontalAdvance(text));
    }
    applyDropDownWidth();
}

// Widths 60 and 40 give 8 + 70 + 50 - 10 = 118, the last gap being taken off again. With no
// columns measured the result is -2, which applyDropDownWidth treats as narrower than the box.
int TSimpleComboBoxManager::dropDownWidth() const
{
    int width = 8;
    for (int c = 0; c < 5 && widths_[size_t(c)] > 0; ++c)
        width += widths_[size_t(c)] + kColumnGap;
    return width - kColumnGap;
}

void TSimpleComboBoxManager::applyDropDownWidth()
{
    if (!box_)
        return;
    const int width = dropDownWidth();
    // Zero lifts an earlier minimum, so the list is no longer held wide once its texts fit the
    // box.
    box_->view()->setMinimumWidth(width > box_->width() ? width : 0);
}

// Rebuilds everything from the filtered items and leaves nothing selected; a caller that wants to
// keep the selection must restore it. The box's signals stay blocked during the rebuild, so
// listeners don't see the passing states.
void TSimpleComboBoxManager::Refresh()
{
    TUpdateManager::Refresh();
    widths_.fill(0);
    if (!box_)
        return;
    {
        const QSignalBlocker quiet(box_);
        box_->clear();
        for (const void* item : FilteredItems()) {
            box_->addItem(QString());
            const int index = box_->count() - 1;
            box_->setItemData(index, QVariant::fromValue(reinterpret_cast<quintptr>(item)), kItemRole);
            UpdateItemText(index);
        }
        // Qt may select the first entry added to an empty box by itself; this undoes it.
        box_->setCurrentIndex(-1);
    }
    DoRefresh();
}

void TSimpleComboBoxManager::ItemAdded(const void* item)
{
    if (!box_)
        return;
    // Adding to an empty box can move the current index, so the selected item is noted first and
    // selected again afterwards. The new entry goes at the end; ordering is left to Sort.
    const void* selected = SelectedItem();
    {
        const QSignalBlocker quiet(box_);
        box_->addItem(QString());
        box_->setItemData(box_->count() - 1, QVariant::fromValue(reinterpret_cast<quintptr>(item)), kItemRole);
        UpdateItemText(box_->count() - 1);
    }
    SelectItem(selected);
}

void TSimpleComboBoxManager::ItemChanged(const void* item)
{
    const int index = IndexOfItem(item);
    // An item not yet listed is added instead. With no box the index is -1 as well, and ItemAdded
    // then returns at once.
    if (index < 0) {
        ItemAdded(item);
        return;
    }
    const int selected = box_->currentIndex();
    UpdateItemText(index);
    box_->setCurrentIndex(selected);
}

void TSimpleComboBoxManager::ItemDeleted(const void* item)
{
    const int index = IndexOfItem(item);
    if (index < 0)
        return;
    box_->removeItem(index);
    // Nothing stays selected after a removal, whichever entry was removed.
    box_->setCurrentIndex(-1);
}

void TSimpleComboBoxManager::ClearItems()
{
    if (box_)
        box_->clear();
}

void TSimpleComboBoxManager::Sort()
{
    if (!box_)
        return;
    // Sorting moves entries to other indexes, so the selection is kept by item, not by position.
    const void* selected = SelectedItem();
    {
        const QSignalBlocker quiet(box_);
        box_->model()->sort(0, Qt::AscendingOrder);
    }
    SelectItem(selected);
}

// Handles backspace (8), Escape (27) and the printable ASCII characters 33 to 126. Other
// characters, the space among them, return false and are left to the box.
bool TSimpleComboBoxManager::ComboKeyPress(QChar key)
{
    const ushort code = key.unicode();
    if (code == 8) {
        if (!typed_.isEmpty()) {
            typed_.chop(1);
            FindTypedText();
        }
        return true;
    }
    if (code == 27) {
        if (box_ && box_->view()->isVisible())
            box_->hidePopup();
        return true;
    }
    if (code >= 33 && code <= 126) {
        typed_ += key;
        FindTypedText();
        return true;
    }
    return false;
}

// With "Adams" and "Smith" listed, "s" and "m" select "Smith" and stay in typed_; a following "x"
// matches nothing and clears it, leaving the selection alone. Matching ignores case.
void TSimpleComboBoxManager::FindTypedText()
{
    if (!box_)
        return;
    if (!typed_.isEmpty()) {
        const int found = box_->findText(typed_, Qt::MatchStartsWith);
        if (found < 0) {
            typed_.clear();
        } else {
            // A completely typed entry ends the search, so the next key starts a new one.
            if (box_->itemText(found).compare(typed_, Qt::CaseInsensitive) == 0)
                typed_.clear();
            if (found != box_->currentIndex()) {
                box_->setCurrentIndex(found);
                return;
            }
        }
    }
    // The index did not move, but the highlight may have changed, so the box is redrawn
    // explicitly.
    box_->update();
}

bool TSimpleComboBoxManager::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == box_) {
        bool swallowed = false;
        Guarded([&] { swallowed = filterBoxEvent(e); });
        if (swallowed)
            return true;
    }
    return QObject::eventFilter(watched, e);
}

bool TSimpleComboBoxManager::filterBoxEvent(QEvent* e)
{
    {
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            QChar c;
            if (key->key() == Qt::Key_Backspace)
                c = QChar(8);
            else if (key->key() == Qt::Key_Escape)
                c = QChar(27);
            else if (key->text().size() == 1)
                c = key->text().at(0);
            // Keys that produce no single character leave c null and go on to the box.
            if (!c.isNull() && ComboKeyPress(c))
                return true;
        } else if (e->type() == QEvent::Paint && columnText_) {
            // Returning true keeps the box from painting itself over the columns. Without a column
            // function the box draws itself.
            QPainter painter(box_);
            paintBox(painter);
            return true;
        }
    }
    return false;
}

// The edit part: the frame as the style draws it, then the entry's columns,
// the first with the type-ahead highlight.
void TSimpleComboBoxManager::paintBox(QPainter& painter)
{
    QStyleOptionComboBox option;
    option.initFrom(box_);
    option.editable = box_->isEditable();
    option.currentText.clear();
    box_->style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, box_);
    QRect rect = box_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box_);
    painter.fillRect(rect, box_->palette().color(box_->isEnabled() ? QPalette::Base : QPalette::Button));
    const void* item = SelectedItem();
    const bool focused = box_->hasFocus();
    // Without a selected item there are no columns, so the box's own text or the typed characters
    // fill the edit part.
    if (!item) {
        const SearchTextPaint parts = SearchTextParts(box_->currentText().trimmed(), typed_, false, focused);
        paintHighlighted(painter, parts, rect.adjusted(kLeftInset, 0, 0, 0), box_->palette());
        return;
    }
    int x = rect.left() + kLeftInset;
    for (int c = 0; c < 5 && x < rect.right(); ++c) {
        const int w = widths_[size_t(c)];
        if (w <= 0)
            continue;
        const QRect cell(x, rect.top(), qMin(w, rect.right() - x), rect.height());
        // Only the first column can carry the highlight, because typed text is matched against
        // that column alone.
        if (c == 0)
            paintHighlighted(painter, SearchTextParts(columnText_(item, 0), typed_, true, focused), cell,
                             box_->palette());
        else
            paintCellText(painter, columnText_(item, c), cell);
        x = qMin(x + w + kColumnGap, rect.right());
    }
}

} // namespace qm
