#pragma once

#include "core/money.h"
#include "masterdata/master_list_screen.h"

#include <memory>

class QAction;

namespace qm {

struct Item_Rec;

// The item screen: every item in a grid, with add, change and delete through
// the item dialog, and the item reports and labels where they are offered.
class TItemForm : public TMasterListForm
{
    Q_OBJECT
public:
    explicit TItemForm(QWidget* parent = nullptr);
    ~TItemForm() override;

    bool ReleaseOnHide() const override;
    void SelectionChanged() override;
    void UpdateTasks() override;
    void FormShow() override;
    QString EntityName(bool capitalise, bool plural) const;

    void AddItemExecute();
    void EditItemExecute();
    void DeleteItemExecute();
    void SelectAllExecute();
    void LabelsExecute(bool barCodes);

    QAction* acAddItem() const { return acAddItem_; }
    QAction* acEditItem() const { return acEditItem_; }
    QAction* acDeleteItem() const { return acDeleteItem_; }
    QAction* acSelectAll() const { return acSelectAll_; }
    QAction* acLearn() const { return acLearn_; }
    QAction* acSalesReport() const { return acSalesReport_; }
    QAction* acPriceList() const { return acPriceList_; }
    QAction* acItemLabels() const { return acItemLabels_; }
    QAction* acBarcodeLabels() const { return acBarcodeLabels_; }

protected:
    bool HandleMessage(ProgramMessage& message) override;

private:
    void fillRow(int row);
    // Widens the price column when the price is larger than any before it.
    void fitPriceColumn(Money price);
    void updateTitle();
    void updateColumns();
    void selectItem(qint32 lrn);
    void showOfferedOutput();

    std::unique_ptr<TGridManager> gridManager_;
    bool busy_ = false;
    Money widestPrice_ = 0; // the largest price (without its sign) the column was fitted to
    QAction* acAddItem_ = nullptr;
    QAction* acEditItem_ = nullptr;
    QAction* acDeleteItem_ = nullptr;
    QAction* acLearn_ = nullptr;
    QAction* acSalesReport_ = nullptr;
    QAction* acPriceList_ = nullptr;
    QAction* acItemLabels_ = nullptr;
    QAction* acBarcodeLabels_ = nullptr;
    QAction* acSelectAll_ = nullptr;
};

} // namespace qm
