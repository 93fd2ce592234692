/*
 * Declares the tax-category screen, a master list with a grid manager for its rows and a QAction
 * for each command. The actions run the Execute methods, program messages arrive in HandleMessage,
 * and SelectionChanged and UpdateTasks set which actions are open.
 */
#pragma once

#include "masterdata/master_list_screen.h"

#include <memory>

class QAction;

namespace qm {

// The tax-category screen: every GST (or VAT) category with its rate, the
// company's default marked, add, change, delete and make-default.
class TTaxForm : public TMasterListForm
{
    Q_OBJECT
public:
    explicit TTaxForm(QWidget* parent = nullptr);
    ~TTaxForm() override;

    void SelectionChanged() override;
    void UpdateTasks() override;
    void FormShow() override;
    void FormHide() override;

    void AddItemExecute();
    void EditItemExecute();
    void DeleteItemExecute();
    void SetDefaultExecute();
    void SelectAllExecute();

    QAction* acAddItem() const { return acAddItem_; }
    QAction* acEditItem() const { return acEditItem_; }
    QAction* acDeleteItem() const { return acDeleteItem_; }
    QAction* acSetDefault() const { return acSetDefault_; }
    QAction* acSelectAll() const { return acSelectAll_; }
    QAction* acLearn() const { return acLearn_; }
    QAction* acPrint() const { return acPrint_; }
    QString groupCaption() const;

protected:
    bool HandleMessage(ProgramMessage& message) override;

private:
    void fillRow(int row);
    void updateCaptions();
    void updateColumns();
    void selectCategory(qint32 lrn);

    // Owned here; the base class gets only the raw pointer through SetManager.
    std::unique_ptr<TGridManager> gridManager_;
    // The number addGroup gave the task group whose caption carries the tax word, needed to rename
    // it later.
    int group_ = 0;
    // The constructor makes all seven actions, so they are non-null from then on.
    QAction* acAddItem_ = nullptr;
    QAction* acEditItem_ = nullptr;
    QAction* acDeleteItem_ = nullptr;
    QAction* acSetDefault_ = nullptr;
    QAction* acSelectAll_ = nullptr;
    QAction* acLearn_ = nullptr;
    QAction* acPrint_ = nullptr;
};

} // namespace qm
