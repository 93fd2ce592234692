#pragma once

// A small trading company for the sales tests: an Australian tile shop
// registered for GST (prices exclusive), or a United Kingdom one with VAT,
// with a few items, customers (one without any details, one known only by
// its ABN, the cash-sales customer), two tax categories and two terms. It
// needs no window, so the tests of the sales rules build without the screens
// (sales_fixture.h adds them).

#include "common/document_lines.h"
#include "common/test_support.h"
#include "platform/service.h"
#include "sales/document_line_checks.h"
#include "store/tollis_system.h"

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <memory>

namespace qm::test {

inline constexpr const char* AcmeCode = "ACME";
inline constexpr const char* BareCode = "BARE";
inline constexpr const char* AbnOnlyCode = "ABNONLY";
inline constexpr const char* CashCode = "CASHSALE";
// A valid Australian Business Number.
inline constexpr const char* ValidAbn = "51 824 753 556";

inline Date SessionDay()
{
    return d(15, 3, 2024);
}

// A valid entry of the kind (invoice, quote, credit note) for the customer,
// dated the session day on the first terms: one line of the given net amount
// among the rows a screen has.
template <class Entry>
Entry OneLineEntry(const char* customer, Money net)
{
    Entry e;
    e.customerCode = QLatin1String(customer);
    e.date = SessionDay();
    e.terms = 1;
    e.rows = QList<DocumentEntryLine>(DocumentLineRows);
    e.rows[0] = itemLine("TILE", net, 10000, "G");
    return e;
}

inline TCustomer* AddTestCustomer(TTollisSystem& sys, const char* code, const char* name)
{
    auto c = std::make_unique<TCustomer>();
    c->Rec.Code.setText(QLatin1String(code));
    c->Rec.Name.setText(QLatin1String(name));
    TCustomer* raw = c.get();
    sys.Customers().Add(std::move(c));
    return raw;
}

inline Tax_Rec* AddTestTax(TTollisSystem& sys, const char* code, const char* description, qint64 rate)
{
    auto t = New_Tax_Rec();
    t->Code.setText(QLatin1String(code));
    t->Description.setText(QLatin1String(description));
    t->Rate = rate;
    Tax_Rec* raw = t.get();
    sys.TaxCategories().Add(std::move(t));
    return raw;
}

inline Item_Rec* AddTestItem(TTollisSystem& sys, const char* code, const char* description, Money price,
                             qint32 tax, const char* unit)
{
    auto i = New_Item_Rec();
    i->Code.setText(QLatin1String(code));
    i->Description = QByteArray(description);
    i->Unit_Price = price;
    i->Tax_Category = tax;
    i->Unit_of_Sale.setText(QLatin1String(unit));
    Item_Rec* raw = i.get();
    sys.Items().Add(std::move(i));
    return raw;
}

// country 0 Australia (GST 10 %), 2 United Kingdom (VAT 20 %).
inline void BuildTradingCompany(TTollisSystem& sys, quint8 country = 0)
{
    Company_Rec& co = sys.Company();
    const bool uk = country == 2;
    co.Company_Name.setText(uk ? QStringLiteral("Thames Tile & Stone Ltd")
                               : QStringLiteral("Harbour Tiles Pty Ltd"));
    co.Address_Mail_1.setText(uk ? QStringLiteral("4 Wharf Lane") : QStringLiteral("12 Quay Street"));
    co.Address_Mail_2.setText(uk ? QStringLiteral("London SE1 9PG") : QStringLiteral("Sydney NSW 2000"));
    co.Country = country;
    co.GST_Registered = true;
    co.GST_Inclusive = false;
    co.GST_Number.setText(uk ? QStringLiteral("GB 123 4567 89") : QString());
    co.ABN_Number.setText(uk ? QString() : QLatin1String(ValidAbn));
    co.Default_GST_Code.setText(uk ? QStringLiteral("S") : QStringLiteral("G"));
    co.Current_Processing_Date = SessionDay();

    const qint32 standard =
        AddTestTax(sys, uk ? "S" : "G", uk ? "Standard rate" : "GST", uk ? 20000 : 10000)->LRN;
    const qint32 free = AddTestTax(sys, uk ? "Z" : "E", uk ? "Zero rated" : "GST free", 0)->LRN;

    auto net30 = New_Payment_Terms_Rec();
    net30->Code.setText(QStringLiteral("N30"));
    net30->Description.setText(QStringLiteral("Net 30 days"));
    net30->Type = 0;
    net30->Due_Day = 30;
    sys.PaymentTerms().Add(std::move(net30));
    auto cod = New_Payment_Terms_Rec();
    cod->Code.setText(QStringLiteral("COD"));
    cod->Description.setText(QStringLiteral("Cash on delivery"));
    cod->Type = 0;
    cod->Due_Day = 0;
    sys.PaymentTerms().Add(std::move(cod));

    AddTestItem(sys, "TILE", "Ceramic floor tile 300x300", 1250, standard, "m2");
    AddTestItem(sys, "GROUT", "Grout, 5 kg bag", 2495, standard, "bag");
    Item_Rec* labour = AddTestItem(sys, "LAB", "Tiling labour", 8500, standard, "hr");
    labour->Is_a_Service = true;
    AddTestItem(sys, "PALLET", "Export pallet", 10000, free, "ea");

    TCustomer* acme = AddTestCustomer(sys, AcmeCode, "Acme Builders");
    acme->Rec.Address_Mailing1.setText(QStringLiteral("PO Box 77"));
    acme->Rec.Address_Mailing2.setText(uk ? QStringLiteral("Croydon CR0 2AA")
                                          : QStringLiteral("Parramatta 2150"));
    acme->Rec.Payment_Terms = 1;
    AddTestCustomer(sys, BareCode, "");
    TCustomer* abnOnly = AddTestCustomer(sys, AbnOnlyCode, "Bondi Renovations");
    abnOnly->Rec.ABN_Number.setText(QLatin1String(ValidAbn));
    abnOnly->Rec.Payment_Terms = 1;
    TCustomer* cash = AddTestCustomer(sys, CashCode, "Cash Sales");
    co.Cash_Sales_Customer_LRN = cash->Rec.LRN;
    sys.SetCompanyComplete();
}

// The company with the system object installed, as the rules reach it.
struct TradingCompany
{
    explicit TradingCompany(quint8 country = 0) { BuildTradingCompany(system, country); }

    TTollisSystem system;
    ServiceInstall<TTollisSystem> systemInstall{system};

    TCustomer* customer(const char* code) const { return system.Customers().FindByCode(QLatin1String(code)); }
};

} // namespace qm::test
