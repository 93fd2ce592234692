#pragma once

#include "masterdata/master_list_screen.h"

#include <QPointer>

#include <memory>

class QDialog;
class QLineEdit;

namespace qm {

struct Account_Rec;

// The chart of accounts as a list: code and description of every account.
// Its only host is the account picker, which shows it as a bare list; no
// account is added, changed or deleted here (the chart comes from the chart
// import).
class TChartForm : public TMasterListForm
{
    Q_OBJECT
public:
    explicit TChartForm(QWidget* parent = nullptr);
    ~TChartForm() override;

    bool ReleaseOnHide() const override;
    void SelectionChanged() override;
    void LoadData() override;
    void FormShow() override;

    void SetHostDialog(QDialog* dialog) { host_ = dialog; }
    QDialog* hostDialog() const { return host_; }
    void SetPickerMode(bool on) { picker_ = on; }
    bool pickerMode() const { return picker_; }

    // Selects the first row whose code equals the text ignoring case.
    void SelectCode(const QString& code);
    const Account_Rec* SelectedAccount() const;

    QLineEdit* findBar() const { return findBar_; }
    void ToggleFindBar();

protected:
    bool HandleMessage(ProgramMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillRow(int row);
    void chooseIfSelected();
    void findNext(bool fromNext);

    std::unique_ptr<TGridManager> gridManager_;
    QPointer<QDialog> host_;
    bool picker_ = false;
    QLineEdit* findBar_ = nullptr;
};

} // namespace qm
