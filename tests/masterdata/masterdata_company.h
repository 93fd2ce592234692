/*
 * Builds store records by hand, sets only the fields the tests look at, and hands each record to
 * its list in the one system object. The constructor fills in the company; the helpers then return
 * raw pointers to what they added, so a test can take the LRN of one record and pass it to the
 * next, such as a customer's to an invoice. The lists own the records, so a pointer is good only
 * while its record stays listed.
 */
#pragma once

// A small company in memory for the tests of the master-data rules: the
// system object and the application settings installed, and helpers that
// add its records. It needs no window, so the rules tests build without the
// screens (masterdata_fixture.h adds them).

#include "common/test_support.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "store/country_defaults.h"
#include "store/tollis_system.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <memory>

namespace qm::test {

struct MasterDataCompany
{
    // Members are built in this order and destroyed in reverse, so each object exists before its
    // install takes it and outlives that install.
    TApplicationSettings settings;
    ServiceInstall<TApplicationSettings> settingsInstall{settings};
    TTollisSystem system;
    ServiceInstall<TTollisSystem> systemInstall{system};

    explicit MasterDataCompany(quint8 country = CountryAustralia, const char* name = "Harbour Tools Pty Ltd")
    {
        Company_Rec& c = system.Company();
        c.Company_Name.setText(QLatin1String(name));
        c.Country = country;
        // A fixed date keeps results the same whatever day the tests run.
        c.Current_Processing_Date = d(15, 3, 2024);
        c.Preferred_Aging_Period = 2;
        // Only the code is stored here; a test that needs the default category itself adds one
        // with code G.
        c.Default_GST_Code.setText(QStringLiteral("G"));
    }

    Tax_Rec* addTax(const char* code, const char* description, Money rate)
    {
        auto t = New_Tax_Rec();
        t->Code.setText(QLatin1String(code));
        t->Description.setText(QLatin1String(description));
        // Thousandths of a per cent: 10000 shows as 10.000 in the tax grid.
        t->Rate = rate;
        // Taken before the move, which leaves t empty.
        Tax_Rec* raw = t.get();
        system.TaxCategories().Add(std::move(t));
        return raw;
    }

    Item_Rec* addItem(const char* code, const char* description, Money price, qint32 tax = 0)
    {
        auto i = New_Item_Rec();
        i->Code.setText(QLatin1String(code));
        i->Description = QByteArray(description);
        i->Unit_Price = price;
        // Without a category, the default of 0, the item is not taxable.
        i->Is_Taxable = tax > 0;
        i->Tax_Category = tax;
        Item_Rec* raw = i.get();
        system.Items().Add(std::move(i));
        return raw;
    }

    Payment_Terms_Rec* addTerms(const char* code, const char* description, quint8 type, qint32 dueDay)
    {
        auto t = New_Payment_Terms_Rec();
        t->Code.setText(QLatin1String(code));
        t->Description.setText(QLatin1String(description));
        t->Type = type;
        t->Due_Day = dueDay;
        Payment_Terms_Rec* raw = t.get();
        system.PaymentTerms().Add(std::move(t));
        return raw;
    }

    TCustomer* addCustomer(const char* code, const char* name)
    {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.setText(QLatin1String(code));
        c->Rec.Name.setText(QLatin1String(name));
        TCustomer* raw = c.get();
        system.Customers().Add(std::move(c));
        return raw;
    }

    // An invoice with one line of the item code and tax category.
    Invoice_Header_Rec* addInvoice(qint32 customer, const char* itemCode, qint32 tax, qint32 terms = 0,
                                   Money balance = 0)
    {
        auto h = New_Invoice_Header_Rec();
        h->Customer = customer;
        h->Date = d(1, 3, 2024);
        h->Payment_Terms = terms;
        // No line amount or total backs this figure; a test gives just the balance it wants to
        // see.
        h->Balance = balance;
        auto line = New_Invoice_Detail_Rec();
        line->Item_Code.setText(QLatin1String(itemCode));
        line->Tax_Group = tax;
        AddInvoiceLine(*h, std::move(line));
        Invoice_Header_Rec* raw = h.get();
        system.Invoices().Add(std::move(h));
        return raw;
    }
};

} // namespace qm::test
