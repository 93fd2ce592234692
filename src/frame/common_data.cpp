/*
 * Loads the pictures the screens share and keeps the session-date action, the customer table and
 * the chosen customers up to date on request. Company data is read through CompanyAccess at each
 * call and not watched, so the caption and the table change only when SetSessionDate or
 * LoadCustomerTable is called again. Dialogs get their pictures through commonPicture, which the
 * constructor installs and the destructor removes.
 */
#include "frame/common_data.h"

#include "frame/dialog_images.h"
#include "platform/service.h"
#include "store/customer_list.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QStandardItemModel>

// Resources of a static library are registered by hand; the function must be
// called from outside any namespace.
static void initCommonImages() { Q_INIT_RESOURCE(common_images); }

namespace qm {

namespace {

constexpr int NormalImageCount = 40;
constexpr int SessionDateImage = 33;

QIcon resourceIcon(const QString& name) { return QIcon(QStringLiteral(":/common/icons/") + name); }

// Gives an empty picture while no TdmCommon is registered as a service, so the lookup can be
// called at such times.
QPixmap commonPicture(int index)
{
    if (!hasService<TdmCommon>())
        return {};
    return service<TdmCommon>().NormalImage(index).pixmap(24, 24);
}

} // namespace

TdmCommon::TdmCommon(CompanyAccess& company, QObject* parent)
    : QObject(parent),
      company_(company),
      acSessionDate_(new QAction(this)),
      mtCustomers_(new QStandardItemModel(0, 2, this)),
      mtItems_(new QStandardItemModel(0, 0, this)),
      selectedCustomers_(std::make_unique<TCustomerView>())
{
    // Must come before the first icon is made, since the ":/common/icons/" paths exist only once
    // the resources are registered.
    initCommonImages();
    // Numbers are padded to two digits, from normal_00.png to normal_39.png, and the position in
    // the list equals the number in the name.
    for (int i = 0; i < NormalImageCount; ++i)
        ilNormal_.append(resourceIcon(QStringLiteral("normal_%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    ilTick_ = {resourceIcon(QStringLiteral("tick_off.png")), resourceIcon(QStringLiteral("tick_on.png"))};
    ilNote_ = {resourceIcon(QStringLiteral("note.png"))};
    ilEllipsis_ = {resourceIcon(QStringLiteral("ellipsis.png"))};

    acSessionDate_->setObjectName(QStringLiteral("acSessionDate"));
    acSessionDate_->setIcon(NormalImage(SessionDateImage));
    // The dialog is looked up when the action fires, so it can be installed or replaced after
    // construction.
    connect(acSessionDate_, &QAction::triggered, this, [this] {
        if (sessionDateDialog_)
            sessionDateDialog_();
    });

    mtCustomers_->setObjectName(QStringLiteral("mtCustomers"));
    mtCustomers_->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Name")});
    mtItems_->setObjectName(QStringLiteral("mtItems"));

    SetDialogImageLookup(&commonPicture);
    // Reads the processing date at once, so the company's system object must be available when
    // this object is built.
    SetSessionDate();
}

TdmCommon::~TdmCommon() { SetDialogImageLookup(nullptr); }

QIcon TdmCommon::NormalImage(int index) const
{
    return index >= 0 && index < ilNormal_.size() ? ilNormal_.at(index) : QIcon();
}

QString TdmCommon::SessionDateCaption(Date date)
{
    return QStringLiteral("The session date is ") + FormatJulDate(date, u"dd nnn yyyy");
}

void TdmCommon::SetSessionDate()
{
    acSessionDate_->setText(SessionDateCaption(company_.System().Company().Current_Processing_Date));
}

void TdmCommon::LoadCustomerTable(bool includeCashSale)
{
    const TTollisSystem& system = company_.System();
    const qint32 cashSale = system.Company().Cash_Sales_Customer_LRN;
    // Removing the rows keeps the "Code" and "Name" headers, which clear() would drop as well.
    mtCustomers_->removeRows(0, mtCustomers_->rowCount());
    const TCustomers& customers = system.Customers();
    for (int i = 0; i < customers.Count(); ++i) {
        const Customer_Rec& c = customers.Customer_At(i)->Rec;
        if (c.Tagged_For_Deletion)
            continue;
        if (!includeCashSale && c.LRN == cashSale)
            continue;
        // The model takes ownership of the new items.
        mtCustomers_->appendRow({new QStandardItem(c.Code.text()), new QStandardItem(c.Name.text())});
    }
}

void TdmCommon::SetSelectedCustomers(const TCustomerView* customers)
{
    // The old selection is replaced, not extended.
    selectedCustomers_->Clear();
    if (!customers)
        return;
    for (int i = 0; i < customers->Count(); ++i)
        selectedCustomers_->Add(customers->Customer_At(i));
}

CompanyAccess& GetCompanyAccess() { return service<CompanyAccess>(); }
TdmCommon& GetCommonData() { return service<TdmCommon>(); }

} // namespace qm
