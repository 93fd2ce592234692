/*
 * Checks how a grid and a combo box are kept in step with a record list through change messages.
 * The fixtures own a list, a widget and the manager that binds them; a test alters a record in the
 * list and then sends the message, because the manager is told of changes and does not watch for
 * them. The grid tests compare row texts and the selected row, the combo tests the entries,
 * type-ahead and column widths. Rows refer to records by pointer, so a record has to stay at its
 * address while it is bound.
 */
#include "frame/combo_box_manager.h"
#include "frame/grid_manager.h"
#include "store/item_list.h"
#include "common/qt_print.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace qm {
namespace {

struct Rec
{
    QString code;
    bool active = true;
};

// A record list as the managers see one: Count and At, items owned elsewhere.
struct FakeList
{
    // A deque, because push_back leaves the addresses of its elements valid; in a vector a growing
    // store would leave items and the grid rows dangling.
    std::deque<Rec> store;
    QList<Rec*> items;
    int Count() const { return int(items.size()); }
    Rec* At(int i) const { return items.at(i); }
    Rec* add(const char* code, bool active = true)
    {
        store.push_back({QString::fromLatin1(code), active});
        items.append(&store.back());
        return &store.back();
    }
    // Finds filtered-out records too, such as the inactive C; null when no code matches.
    Rec* find(const char* code)
    {
        for (Rec* r : items)
            if (r->code == QLatin1String(code))
                return r;
        return nullptr;
    }
};

struct GridFixture
{
    QTableWidget grid{0, 1};
    FakeList list;
    std::unique_ptr<TGridManager> manager;
    int refreshes = 0;

    explicit GridFixture(std::initializer_list<std::pair<const char*, bool>> recs)
    {
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        for (auto [code, active] : recs)
            list.add(code, active);
        // The constructor already fills the grid, so rowText runs while manager is still null.
        manager = std::make_unique<TGridManager>(&grid, activeOnly(), rowText(), &list);
        // Hooked up after construction, so refreshes counts from the first update a test causes.
        manager->SetOnRefresh([this] { ++refreshes; });
    }
    TGridManager::Filter activeOnly()
    {
        return [](const void* p) { return static_cast<const Rec*>(p)->active; };
    }
    // Writes a row's text, creating the cell when the row has none. An existing cell is taken out
    // and put back, so the same item is used again instead of being replaced and deleted.
    TGridManager::RowUpdater rowText()
    {
        return [this](int row) {
            grid.setItem(row, 0, grid.item(row, 0) ? grid.takeItem(row, 0) : new QTableWidgetItem);
            // During the constructor's first fill manager is not assigned yet, so the record comes
            // from the static ItemAt with the grid; afterwards it comes through the manager.
            grid.item(row, 0)->setText(manager ? manager->TypedItemAt<Rec>(row)->code
                                               : static_cast<const Rec*>(TGridManager::ItemAt(&grid, row))->code);
        };
    }
    std::string rows() const
    {
        QStringList out;
        // A row whose cell was never filled shows as "?", so a missed row update is seen in the
        // comparison.
        for (int r = 0; r < grid.rowCount(); ++r)
            out << (grid.item(r, 0) ? grid.item(r, 0)->text() : QStringLiteral("?"));
        return out.join(QLatin1Char(' ')).toStdString();
    }
    std::string selected() const
    {
        QStringList out;
        // Asks for whole selected rows, which is why the fixture sets row selection.
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.selectionModel()->isRowSelected(r, QModelIndex()))
                out << grid.item(r, 0)->text();
        return out.join(QLatin1Char(' ')).toStdString();
    }
    void send(quint8 kind, const Rec* rec) { manager->HandleChange(kind, rec); }
};

// Every case starts from A, B, C and D with C inactive, so the grid shows A B D with A selected.
// The deleted records are still in the list when the message is sent; a full refill would bring B
// back, and the expected A D comes from removing its one row.
TEST(GridManager, ChangeMessagesTouchOneRow)
{
    struct Case
    {
        const char* what;
        std::function<void(GridFixture&)> act;
        const char* rows;
        const char* selected;
    };
    // A record that starts to pass the filter is appended: C lands behind D, although a refill
    // would put it before D. After deleting the selected row the selection takes the row now at
    // that place, or the last one: B at row 1 gives way to D, and D at row 2 to B. A refresh keeps
    // the selection on the record, not on the row number, so D stays selected when it moves from
    // row 2 to row 0. With no filter at all nothing is shown.
    const Case cases[] = {
        {"initial fill", [](GridFixture&) {}, "A B D", "A"},
        {"added passes", [](GridFixture& f) { f.send(ckAdded, f.list.add("E")); }, "A B D E", "E"},
        {"added fails", [](GridFixture& f) { f.send(ckAdded, f.list.add("E", false)); }, "A B D", "A"},
        {"changed text", [](GridFixture& f) { Rec* b = f.list.find("B"); b->code = "B2"; f.send(ckChanged, b); },
         "A B2 D", "A"},
        {"changed, filtered out", [](GridFixture& f) { Rec* b = f.list.find("B"); b->active = false; f.send(ckChanged, b); },
         "A D", "A"},
        {"changed, filtered in", [](GridFixture& f) { Rec* c = f.list.find("C"); c->active = true; f.send(ckChanged, c); },
         "A B D C", "C"},
        {"deleted", [](GridFixture& f) { f.send(ckDeleted, f.list.find("B")); }, "A D", "A"},
        {"deleted selected last row", [](GridFixture& f) { f.manager->SelectedItem(); f.grid.selectRow(2); f.send(ckDeleted, f.list.find("D")); },
         "A B", "B"},
        {"deleted selected middle row", [](GridFixture& f) { f.grid.selectRow(1); f.send(ckDeleted, f.list.find("B")); },
         "A D", "D"},
        {"deleted unselected row", [](GridFixture& f) { f.grid.selectRow(2); f.send(ckDeleted, f.list.find("A")); },
         "B D", "D"},
        // The row must go even when the record stopped passing the filter
        // without a message: it is about to be freed.
        {"deleted after silently filtered out", [](GridFixture& f) { Rec* b = f.list.find("B"); b->active = false; f.send(ckDeleted, b); },
         "A D", "A"},
        {"refresh keeps the selected record", [](GridFixture& f) { f.grid.selectRow(2); f.list.items.move(3, 0); f.send(ckRefresh, nullptr); },
         "D A B", "D"},
        {"refresh, selected filtered out", [](GridFixture& f) { f.grid.selectRow(1); f.list.find("B")->active = false; f.send(ckRefresh, nullptr); },
         "A D", "A"},
        {"refresh empty, then added", [](GridFixture& f) { for (Rec* r : f.list.items) r->active = false; f.send(ckRefresh, nullptr); f.send(ckAdded, f.list.add("E")); },
         "E", "E"},
        {"unknown kind", [](GridFixture& f) { f.send(9, f.list.find("A")); }, "A B D", "A"},
        {"no filter", [](GridFixture& f) { f.manager->SetFilter(nullptr); f.send(ckAdded, f.list.add("E")); f.send(ckRefresh, nullptr); },
         "", ""},
    };
    for (const Case& c : cases) {
        // Built afresh for each case, as the actions change both records and selection.
        GridFixture f({{"A", true}, {"B", true}, {"C", false}, {"D", true}});
        c.act(f);
        EXPECT_EQ(f.rows(), c.rows) << c.what;
        EXPECT_EQ(f.selected(), c.selected) << c.what;
    }
}

TEST(GridManager, UpdatesFoldIntoOneRefreshAndTheMessageCarriesTheKind)
{
    GridFixture f({{"A", true}});
    EXPECT_EQ(f.refreshes, 0); // the constructor's one refresh came before the callback
    // Two BeginUpdate calls bring the count to 2. The first EndUpdate lowers it to 1 and nothing
    // is drawn; the second reaches 0 and does the one refresh for all the changes made in between.
    f.manager->BeginUpdate();
    f.manager->BeginUpdate();
    f.manager->SetCollection(&f.list); // same list: nothing to do
    f.manager->SetFilter([](const void*) { return true; });
    f.manager->Invalidate();
    f.manager->EndUpdate();
    EXPECT_EQ(f.refreshes, 0);
    f.manager->EndUpdate();
    // A surplus call neither refreshes again nor lowers the count, so a later BeginUpdate still
    // starts from 0.
    f.manager->EndUpdate(); // never below zero
    EXPECT_EQ(f.refreshes, 1);
    EXPECT_EQ(f.manager->updateCount(), 0);

    Rec* e = f.list.add("E");
    // The bit above the low byte would make the kind unknown if the whole number were compared,
    // and E would not appear.
    ProgramMessage added(WM_ITEMS_CHANGED, 0x10000 | ckAdded, e); // only the low byte is the kind
    f.manager->HandleMessage(added);
    EXPECT_EQ(f.rows(), "A E");
}

TEST(GridManager, AddedRowsFollowTheGridsSortOrder)
{
    GridFixture f({{"B", true}, {"D", true}});
    // The rows B and D were filled before the order was set. Adding C has to place it between them
    // and also turn them round, giving D C B rather than the list's B D C, and the selection has
    // to follow C to its new row.
    f.grid.horizontalHeader()->setSortIndicatorShown(true);
    f.grid.horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    f.send(ckAdded, f.list.add("C"));
    EXPECT_EQ(f.rows(), "D C B");
    EXPECT_EQ(f.selected(), "C");
}

// The binding over the program's own record list: rows follow the list's
// order and the messages carry the list's record pointers.
TEST(GridManager, BindsTheItemList)
{
    // Declared before the manager, so the records outlive the rows that point at them.
    TItems items;
    auto add = [&items](const char* code) {
        auto rec = New_Item_Rec();
        rec->Code.setText(QString::fromLatin1(code));
        // Taken before the move hands the record to the list, since rec is empty afterwards.
        Item_Rec* raw = rec.get();
        items.Add(std::move(rec));
        return raw;
    };
    add("PEN");
    add("INK");
    QTableWidget grid(0, 1);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    TGridManager manager(&grid, [](const void*) { return true; },
                         [&grid](int row) {
                             const auto* rec = static_cast<const Item_Rec*>(TGridManager::ItemAt(&grid, row));
                             // The cell is used without a check, so the manager must have put an
                             // item into the row before it calls this.
                             grid.item(row, 0)->setText(rec->Code.text());
                         },
                         &items);
    ASSERT_EQ(grid.rowCount(), 2);
    // INK was added second yet fills row 0: rows come in the list's order, not in that of the add
    // calls.
    EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("INK"));
    Item_Rec* nib = add("NIB");
    manager.HandleChange(ckAdded, nib);
    // A record added by message goes to the end, at row 2, until the next refresh.
    EXPECT_EQ(manager.TypedItemAt<Item_Rec>(2), nib);
    // The record is still in the list here, so the pointer is valid when the manager looks for its
    // row.
    manager.HandleChange(ckDeleted, items.FindByCode(QStringLiteral("INK")));
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("PEN"));
}

// A stand-alone item with its code in column 0 and its name in column 1. The fields are public so
// that a test can alter a code and then announce the change.
class FakeItem : public TDBItem
{
public:
    FakeItem(QString code, QString name) : code_(std::move(code)), name_(std::move(name)) {}
    quint8 RecordType() const override { return 20; }
    qint32 LRN() const override { return 0; }
    QString Name() const override { return name_; }
    QString Code() const override { return code_; }
    // Further columns give an empty text, which the manager measures as width 0.
    QString ColumnText(int column) const override { return column == 0 ? code_ : column == 1 ? name_ : QString(); }
    QString code_;
    QString name_;
};

struct FakeItems
{
    // A deque again, as the combo box is bound to the items' addresses.
    std::deque<FakeItem> store;
    QList<FakeItem*> items;
    int Count() const { return int(items.size()); }
    FakeItem* At(int i) const { return items.at(i); }
    FakeItem* add(const char* code, const char* name)
    {
        store.emplace_back(QString::fromLatin1(code), QString::fromLatin1(name));
        items.append(&store.back());
        return &store.back();
    }
};

struct ComboFixture
{
    QComboBox box;
    FakeItems list;
    std::unique_ptr<TSimpleComboBoxManager> manager;
    int changes = 0;

    ComboFixture()
    {
        for (auto [code, name] : {std::pair{"ADAMS", "Adams Ltd"}, {"SMALL", "Small Goods"}, {"SMITH", "J Smith"},
                                  {"SMYTHE", "Smythe & Co"}, {"ZED", "Zed"}})
            list.add(code, name);
        // No filter is given, and unlike in the grid all five items are then listed.
        manager = std::make_unique<TSimpleComboBoxManager>(&box, nullptr, &list);
        QObject::connect(&box, &QComboBox::currentIndexChanged, [this] { ++changes; });
        box.show();
        box.setFocus();
    }
    QString current() const { return box.currentIndex() < 0 ? QString() : box.currentText(); }
};

TEST(ComboBoxManager, TypeAhead)
{
    struct Case { const char* keys; const char* selected; const char* typed; };
    // Matching ignores case and takes the first entry with the prefix: SM stops at SMALL, smi goes
    // on to SMITH. For SMY followed by Backspace the box goes to SMYTHE and back to SMALL. With
    // SMQ the Q finds nothing, so the entry found for SM stays selected while the typed text is
    // emptied.
    const Case cases[] = {
        {"SM", "SMALL", "SM"},
        {"smi", "SMITH", "smi"},
        {"SMY\b", "SMALL", "SM"},  // Backspace shortens the typed text and searches again
        {"SMQ", "SMALL", ""},      // nothing begins with SMQ: the typed text is dropped
        {"ZED", "ZED", ""},        // a whole entry typed: nothing left to highlight
        {"a", "ADAMS", "a"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so no typed text or selection carries over.
        ComboFixture f;
        for (const char* k = c.keys; *k; ++k) {
            // The character \b in the key string stands for the Backspace key; the others are sent
            // one at a time, since each one triggers its own search.
            if (*k == '\b')
                QTest::keyClick(&f.box, Qt::Key_Backspace);
            else
                QTest::keyClicks(&f.box, QString(QLatin1Char(*k)));
        }
        EXPECT_EQ(f.current(), QString::fromLatin1(c.selected)) << c.keys;
        EXPECT_EQ(f.manager->typedText(), QString::fromLatin1(c.typed)) << c.keys;
    }
}

TEST(ComboBoxManager, TypedPrefixIsWhatIsHighlighted)
{
    struct Case { const char* entry; const char* typed; bool selection; bool focused; const char* text; int start; int length; };
    // The highlight covers as many characters as were typed, here 2 of SMALL, and the entry keeps
    // its own upper case when sm was typed. With no selection the typed text itself is shown. A
    // typed text that does not fit ZED highlights all 3 characters when focused; without focus and
    // typed text nothing is highlighted.
    const Case cases[] = {
        {"SMALL", "SM", true, true, "SMALL", 0, 2},
        {"SMALL", "sm", true, true, "SMALL", 0, 2},
        {"", "SM", false, true, "SM", 0, 2},
        {"ZED", "SM", true, true, "ZED", 0, 3},   // typed text does not fit: the whole entry, focused
        {"ZED", "", true, false, "ZED", 0, 0},
    };
    for (const Case& c : cases) {
        const SearchTextPaint p = SearchTextParts(QString::fromLatin1(c.entry), QString::fromLatin1(c.typed),
                                                  c.selection, c.focused);
        EXPECT_EQ(p.text, QString::fromLatin1(c.text)) << c.entry << "/" << c.typed;
        EXPECT_EQ(p.highlightStart, c.start) << c.entry << "/" << c.typed;
        EXPECT_EQ(p.highlightLength, c.length) << c.entry << "/" << c.typed;
    }
}

TEST(ComboBoxManager, EntriesFollowChangeMessages)
{
    ComboFixture f;
    EXPECT_EQ(f.box.count(), 5);
    EXPECT_EQ(f.current(), QString());
    f.manager->SelectItem(f.list.items[2]);
    EXPECT_EQ(f.current(), QStringLiteral("SMITH"));

    // Added at the end; the selection stays on its item.
    f.manager->HandleChange(ckAdded, f.list.add("BROWN", "Brown Bros"));
    EXPECT_EQ(f.box.itemText(5), QStringLiteral("BROWN"));
    EXPECT_EQ(f.manager->SelectedItem(), f.list.items[2]);

    // Changing the item alone does not alter the box; the message makes it read the text again.
    f.list.items[2]->code_ = QStringLiteral("SMITHS");
    f.manager->HandleChange(ckChanged, f.list.items[2]);
    EXPECT_EQ(f.current(), QStringLiteral("SMITHS"));

    f.manager->HandleChange(ckDeleted, f.list.items[2]);
    EXPECT_EQ(f.box.count(), 5);
    // Deleting the selected item leaves the box with no selection, where the grid would move on to
    // a neighbour.
    EXPECT_EQ(f.box.currentIndex(), -1);

    // Widths follow the widest text each column has shown, whichever that is
    // in this machine's font; the list is as wide as the columns with their
    // gaps.
    const QFontMetrics fm(f.box.font());
    auto widest = [&fm](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = qMax(width, fm.horizontalAdvance(text));
        return width;
    };
    // SMITH was renamed and then deleted, yet both its texts still count: a column grows with what
    // it has shown and does not shrink when an entry goes.
    EXPECT_EQ(f.manager->columnWidth(0), widest({"ADAMS", "SMALL", "SMITH", "SMYTHE", "ZED", "BROWN", "SMITHS"}));
    EXPECT_EQ(f.manager->columnWidth(1),
              widest({"Adams Ltd", "Small Goods", "J Smith", "Smythe & Co", "Zed", "Brown Bros"}));
    EXPECT_EQ(f.manager->columnWidth(2), 0);
    // Column 2 has no width and adds no gap either. With columns of 50 and 80 the list would be 8
    // + 50 + 10 + 80 = 148 wide.
    EXPECT_EQ(f.manager->dropDownWidth(), 8 + f.manager->columnWidth(0) + 10 + f.manager->columnWidth(1));
}

} // namespace
} // namespace qm
