#pragma once

#include "core/day_dates.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QStandardItemModel;

namespace qm {

class TCustomerView;
class TTollisSystem;

// The company side of the data layer as the frame sees it: the system object,
// the company list rescan, opening and saving the current company and the
// few records the frame shows. The runtime implements it over the data
// layer; tests fake it.
class CompanyAccess
{
public:
    virtual ~CompanyAccess() = default;

    virtual TTollisSystem& System() = 0;

    // Rescans the company folders under the company-list lock; data files
    // written before the company block existed are converted and re-saved
    // on the way.
    virtual void RescanCompanies() = 0;
    // Makes the listed company with that GUID the current one (nothing when
    // it is not listed).
    virtual void SetCurrentCompany(const QString& guid) = 0;
    // Opens the current company, or creates the first one when there is
    // none. A company that cannot be opened or made gives the text the user
    // is shown; empty when a company is open. Other faults raise.
    [[nodiscard]] virtual QString LoadCompany() = 0;
    // The last LoadCompany found no company free to open and the user chose
    // to end the program rather than wait: nothing is open, and there is
    // nothing more to tell.
    virtual bool QuitChosen() const { return false; }
    // Writes the open company's data file with its backup rotation.
    virtual void SaveCurrentCompany() = 0;
};

CompanyAccess& GetCompanyAccess();

// The data module every screen shares: the picture lists, the session-date
// action, the customer lookup table and the customers a list screen hands to
// the letter screen.
class TdmCommon : public QObject
{
    Q_OBJECT
public:
    // company: where the session date and the customers come from (not owned).
    explicit TdmCommon(CompanyAccess& company, QObject* parent = nullptr);
    ~TdmCommon() override;

    // The 24 by 24 pictures of actions and dialogs, by index.
    const QList<QIcon>& ilNormal() const { return ilNormal_; }
    QIcon NormalImage(int index) const;
    // Unticked and ticked, the note mark, the ellipsis button.
    const QList<QIcon>& ilTick() const { return ilTick_; }
    const QList<QIcon>& ilNote() const { return ilNote_; }
    const QList<QIcon>& ilEllipsis() const { return ilEllipsis_; }

    QAction* acSessionDate() const { return acSessionDate_; }
    // Runs the session-date dialog; nothing until one is installed.
    void SetSessionDateDialog(std::function<void()> dialog) { sessionDateDialog_ = std::move(dialog); }

    // Columns "Code" and "Name".
    QStandardItemModel* mtCustomers() const { return mtCustomers_; }
    QStandardItemModel* mtItems() const { return mtItems_; }

    // "The session date is " + the company's processing date as "dd nnn yyyy".
    void SetSessionDate();
    // Refills the customer table in collection order, without the customers
    // tagged for deletion and, unless asked for, without the cash-sale
    // customer.
    void LoadCustomerTable(bool includeCashSale);

    // The customers a list screen hands to the letter screen; null empties
    // the selection.
    void SetSelectedCustomers(const TCustomerView* customers);
    TCustomerView& SelectedCustomers() const { return *selectedCustomers_; }

    static QString SessionDateCaption(Date date);

private:
    CompanyAccess& company_;
    QList<QIcon> ilNormal_;
    QList<QIcon> ilTick_;
    QList<QIcon> ilNote_;
    QList<QIcon> ilEllipsis_;
    QAction* acSessionDate_;
    std::function<void()> sessionDateDialog_;
    QStandardItemModel* mtCustomers_;
    QStandardItemModel* mtItems_;
    std::unique_ptr<TCustomerView> selectedCustomers_;
};

TdmCommon& GetCommonData();

} // namespace qm
