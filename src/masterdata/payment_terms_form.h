#pragma once

#include "masterdata/master_list_screen.h"

#include <memory>

class QAction;

namespace qm {

// The payment-terms screen: every set of terms with the sentence that
// describes it; add, change and delete through the terms dialog. Terms that
// a document names can be neither changed nor deleted.
class TPaymentTermsForm : public TMasterListForm
{
    Q_OBJECT
public:
    explicit TPaymentTermsForm(QWidget* parent = nullptr);
    ~TPaymentTermsForm() override;

    void SelectionChanged() override;
    void UpdateTasks() override;
    void FormShow() override;

    void AddItemExecute();
    void EditItemExecute();
    void DeleteItemExecute();
    void SelectAllExecute();

    QAction* acAddItem() const { return acAddItem_; }
    QAction* acEditItem() const { return acEditItem_; }
    QAction* acDeleteItem() const { return acDeleteItem_; }
    QAction* acSelectAll() const { return acSelectAll_; }
    QAction* acLearn() const { return acLearn_; }
    QAction* acPrint() const { return acPrint_; }

protected:
    bool HandleMessage(ProgramMessage& message) override;

private:
    void fillRow(int row);
    void updateTitle();
    void selectTerms(qint32 lrn);

    std::unique_ptr<TGridManager> gridManager_;
    QAction* acAddItem_ = nullptr;
    QAction* acEditItem_ = nullptr;
    QAction* acDeleteItem_ = nullptr;
    QAction* acSelectAll_ = nullptr;
    QAction* acLearn_ = nullptr;
    QAction* acPrint_ = nullptr;
};

} // namespace qm
