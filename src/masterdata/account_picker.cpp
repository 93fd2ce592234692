#include "masterdata/account_picker.h"

#include "frame/child_pages.h"
#include "frame/colour_scheme.h"
#include "frame/shared_dialogs.h"
#include "masterdata/chart_form.h"
#include "store/account_records.h"

#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace qm {

namespace {

const QString kChartScreen = QStringLiteral("ChartForm");
const QString kPickerCaption = QStringLiteral("Select an Account Code");

// The chart screen as a bare list: no title band, no task pane and no way
// to drag one open.
void layOutAsList(TChartForm& chart)
{
    chart.pnlTitle()->hide();
    chart.pnlLeft()->hide();
    if (QSplitterHandle* handle = chart.VSplitter()->handle(1))
        handle->hide();
    chart.pnlRight()->setEnabled(true);
}

} // namespace

TChildFormDialog::TChildFormDialog(const ScreenRegistry& screens, TDBSystem* system, QWidget* parent)
    : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("ChildFormDialog"));
    setWindowTitle(kPickerCaption);
    pages_ = new TChildPages(screens, system, lcForm());
    pages_->setObjectName(QStringLiteral("pcPages"));
    auto* layout = new QVBoxLayout(lcForm());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    // The chart screen is built the first time an account is picked.
    connect(pages_, &TChildPages::screenCreated, this, [](TRzChildForm* screen) { ApplyColourScheme(screen); });
    pages_->AddChildSheet(kChartScreen, kPickerCaption);
    ApplyColourScheme(this);
    // Enter belongs to the list (it picks the account), never to a button.
    for (QPushButton* button : {okButton(), cancelButton()}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    cancelButton()->hide();
    resize(560, 480);
}

TRzChildForm* TChildFormDialog::ShowPage(const QString& name)
{
    QWidget* sheet = pages_->FindChildSheet(name);
    if (!sheet)
        return nullptr;
    pages_->SwitchChildFormPage(sheet);
    return TChildPages::GetChildForm(sheet);
}

bool TChildFormDialog::SelectAccountCode(const QString& code, QString& result)
{
    setWindowTitle(kPickerCaption);
    result = code;
    auto* chart = qobject_cast<TChartForm*>(ShowPage(kChartScreen));
    if (!chart)
        return false;
    chart->SetHostDialog(this);
    chart->SetPickerMode(true);
    layOutAsList(*chart);
    // The chart may have changed since the last pick (an import).
    chart->LoadData();
    okButton()->hide();
    cancelButton()->show();
    struct Restore
    {
        TChildFormDialog* dialog;
        ~Restore()
        {
            dialog->cancelButton()->hide();
            dialog->okButton()->show();
        }
    } restore{this};
    chart->SelectCode(code);
    chart->UpdateActionsNow();
    if (Execute() != mrOk)
        return false;
    chart->UpdateActionsNow();
    const Account_Rec* account = chart->SelectedAccount();
    if (!account)
        return false;
    result = account->Account_Code.text();
    return true;
}

} // namespace qm
