#pragma once

#include "frame/update_manager.h"
#include "store/db_item.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <type_traits>

#include <QComboBox>
class QPainter;

namespace qm {

// What the edit part of a combo box shows for its entry text with the
// characters typed so far: which text and which part of it is highlighted.
struct SearchTextPaint
{
    QString text;
    int highlightStart = 0;
    int highlightLength = 0;
};
SearchTextPaint SearchTextParts(const QString& entryText, const QString& typed, bool hasSelection, bool focused);

// Binds a collection of data items (TDBItem) to a combo box: one entry per
// item that passes the filter, shown in up to five columns whose widths follow
// the widest text, and type-ahead: typed characters select the first entry
// that begins with them and stay highlighted in the box.
class TSimpleComboBoxManager : public QObject, public TUpdateManager
{
    Q_OBJECT
public:
    using ColumnText = std::function<QString(const void* item, int column)>;

    TSimpleComboBoxManager(QComboBox* box, Filter filter, std::unique_ptr<ItemSource> source, ColumnText columnText);
    template <class C>
    TSimpleComboBoxManager(QComboBox* box, Filter filter, const C* collection)
        : TSimpleComboBoxManager(box, std::move(filter),
                                 collection ? std::make_unique<CollectionSource<C>>(*collection) : nullptr,
                                 &columnTextOf<std::remove_cv_t<std::remove_pointer_t<decltype(collection->At(0))>>>)
    {
    }
    ~TSimpleComboBoxManager() override;

    void SetComboBox(QComboBox* box);
    QComboBox* comboBox() const { return box_; }

    const void* SelectedItem() const;
    void SelectItem(const void* item);
    void UpdateItemText(int index);
    int IndexOfItem(const void* item) const;

    int columnWidth(int column) const { return widths_[size_t(column)]; }
    // The drop-down list's width for the current column widths.
    int dropDownWidth() const;
    QString typedText() const { return typed_; }

    void Refresh() override;
    void ItemChanged(const void* item) override;
    void ItemAdded(const void* item) override;
    void ItemDeleted(const void* item) override;
    void ClearItems() override;
    void Sort() override;

    // The key handling of the box; true when the key was swallowed.
    bool ComboKeyPress(QChar key);
    void FindTypedText();

    template <class T>
    static QString columnTextOf(const void* item, int column)
    {
        static_assert(std::is_base_of_v<TDBItem, T>, "combo boxes show data items");
        return static_cast<const T*>(item)->ColumnText(column);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool filterBoxEvent(QEvent* e);
    void paintBox(QPainter& painter);
    void applyDropDownWidth();

    QPointer<QComboBox> box_;
    ColumnText columnText_;
    std::array<int, 5> widths_{};
    QString typed_;
    QObject* delegate_ = nullptr;
};

} // namespace qm
