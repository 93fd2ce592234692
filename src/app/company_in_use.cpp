/*
 * Deals with a company that is open on another workstation, in three separate steps for the caller
 * to put together. AskCompanyInUse turns a question into one of three choices, ChooseCompany runs
 * the chooser form and returns a key, and WaitForCompany waits on the company's file lock. The
 * form keeps a company's key in its row, so the answer comes from the selected row and not from
 * the text shown.
 */
#include "app/company_in_use.h"

#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "settings/company_list.h"
#include "settings/debug_trace.h"
#include "settings/file_locks.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr int companyKeyRole = Qt::UserRole;

} // namespace

CompanyInUseChoice AskCompanyInUse(const QString& text)
{
    MessageRequest request;
    request.caption = QStringLiteral("Company in Use");
    request.text = text + QStringLiteral("\r\rYou can wait until it is closed there, choose another company, or quit.");
    request.icon = DialogIcon::Warning;
    request.buttons = {{QStringLiteral("&Wait"), mrYes},
                       {QStringLiteral("&Choose Another"), mrNo},
                       {QStringLiteral("&Quit"), mrCancel}};
    request.defaultResult = mrYes;
    request.escapeResult = mrCancel;
    switch (RunMessageDialog(request)) {
    case mrYes:
        return CompanyInUseChoice::Wait;
    case mrNo:
        return CompanyInUseChoice::ChooseAnother;
    // Escape gives mrCancel and ends here, as does any result other than the two above.
    default:
        return CompanyInUseChoice::Quit;
    }
}

TChooseCompanyForm::TChooseCompanyForm(const TCompanyListManager& companies, const QString& selectedKey,
                                       QWidget* parent)
    : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("ChooseCompanyForm"));
    setWindowTitle(QStringLiteral("Choose a Company"));
    okButton()->setText(QStringLiteral("&Open"));

    cxCompanies_ = new QListWidget(lcForm());
    cxCompanies_->setObjectName(QStringLiteral("cxCompanies"));
    auto* caption = new QLabel(QStringLiteral("&Companies:"), lcForm());
    caption->setBuddy(cxCompanies_);
    auto* layout = new QVBoxLayout(lcForm());
    layout->addWidget(caption);
    layout->addWidget(cxCompanies_);

    QList<const TCompanyListItem*> items;
    // Companies whose Exists is false are left out. The pointers are borrowed from the manager and
    // used just while the list is filled.
    for (const auto& item : companies.List())
        if (item->Exists)
            items << item.get();
    // Names equal apart from case keep the manager's order.
    std::stable_sort(items.begin(), items.end(), [](const TCompanyListItem* a, const TCompanyListItem* b) {
        return a->CompanyName.compare(b->CompanyName, Qt::CaseInsensitive) < 0;
    });
    for (const TCompanyListItem* item : items) {
        const QString text = item->IsOpenElsewhere()
                                 ? item->CompanyName + QStringLiteral(" (open on another workstation)")
                                 : item->CompanyName;
        auto* entry = new QListWidgetItem(text, cxCompanies_);
        entry->setData(companyKeyRole, item->GUID);
    }
    // Wide enough for the longest name with its mark, so nothing hides behind a scroll bar.
    cxCompanies_->setMinimumWidth(
        std::max(260, cxCompanies_->sizeHintForColumn(0) + 2 * cxCompanies_->frameWidth() + 24));
    connect(cxCompanies_, &QListWidget::itemDoubleClicked, this, [this] { OkClicked(); });
    // Selecting has to follow the filling, since Select looks through the rows. A key that is not
    // listed changes nothing.
    Select(selectedKey);
}

void TChooseCompanyForm::Select(const QString& key)
{
    for (int row = 0; row < cxCompanies_->count(); ++row)
        if (cxCompanies_->item(row)->data(companyKeyRole).toString() == key)
            cxCompanies_->setCurrentRow(row);
}

QString TChooseCompanyForm::ChosenKey() const
{
    const QListWidgetItem* item = cxCompanies_->currentItem();
    return item ? item->data(companyKeyRole).toString() : QString();
}

// A double click on a row ends here too. Without a chosen row the form stays open and shows a hint
// instead of handing over to the base class.
void TChooseCompanyForm::OkClicked()
{
    if (ChosenKey().isEmpty()) {
        msgHint()->ShowMsg(cxCompanies_, QStringLiteral("Please choose a company"));
        return;
    }
    TModalBaseForm::OkClicked();
}

QString ChooseCompany(const TCompanyListManager& companies, const QString& selectedKey)
{
    // The key is read after the dialog has closed, while the form and its list still exist.
    TChooseCompanyForm form(companies, selectedKey);
    return ExecDialog(form) == mrOk ? form.ChosenKey() : QString();
}

QString WaitingForCompanyText(const QString& companyName)
{
    return QStringLiteral("Waiting for \"%1\" to be closed on the other workstation...").arg(companyName);
}

LockWaitResult WaitForCompany(const TCompanyListItem& item)
{
    // Read once, so that the lock taken and the lock let go are the same one.
    const int reference = item.LockReference();
    const LockWaitResult result =
        WaitForFileLock(LockTypeCompanyFile, reference, WaitingForCompanyText(item.CompanyName));
    if (result != LockWaitResult::Taken)
        return result;
    // Only a probe: opening the company takes the lock for as long as it is open.
    if (!ReleaseFileLock(LockTypeCompanyFile, reference))
        DebugMsg(QStringLiteral("The company lock %1 could not be let go after waiting").arg(reference));
    // Taken does not reserve the company: with the lock let go, another workstation can still get
    // in first. A release that fails is logged and leaves the result as it is.
    return result;
}

} // namespace qm
