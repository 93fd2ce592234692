#include "frame/label_envelope_launchers.h"

#include "platform/service.h"
#include "store/customer.h"
#include "store/customer_list.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

struct RecordingLaunchers : LabelEnvelopeLaunchers
{
    QStringList printed;
    void PrintAddressLabels(const TCustomerView& customers) override { note(QStringLiteral("labels"), customers); }
    void PromptPrintAddressLabels(const TCustomerView&) override {}
    void PrintItemLabels(const TItemView&) override {}
    void PrintItemBarCodeLabels(const TItemView&) override {}
    void PrintEnvelopes(const TCustomerView& customers) override { note(QStringLiteral("envelopes"), customers); }
    void PromptPrintEnvelopes(const TCustomerView&) override {}
    void SetupEnvelopePrinting() override {}
    void note(const QString& what, const TCustomerView& customers)
    {
        QStringList codes;
        for (int i = 0; i < customers.Count(); ++i)
            codes << customers.Customer_At(i)->Rec.Code.text();
        printed << what + QLatin1Char(' ') + codes.join(QLatin1Char(','));
    }
};

std::unique_ptr<TCustomer> customerCoded(const char* code)
{
    auto c = std::make_unique<TCustomer>();
    c->Rec.Code.setText(QLatin1String(code));
    return c;
}

// A selection of documents names a customer once for each of its documents;
// the labels and envelopes go to each customer once.
TEST(CustomerPrint, EachCustomerOnceAndNothingForNone)
{
    RecordingLaunchers launchers;
    ServiceInstall<LabelEnvelopeLaunchers> install{launchers};
    const auto acme = customerCoded("ACME");
    const auto beta = customerCoded("BETA");
    struct Case
    {
        CustomerPrint what;
        QList<TCustomer*> named;
        QStringList printed;
    };
    const Case cases[] = {
        {CustomerPrint::AddressLabels, {beta.get(), acme.get(), beta.get(), nullptr, acme.get()},
         {QStringLiteral("labels ACME,BETA")}},
        {CustomerPrint::Envelopes, {acme.get(), acme.get()}, {QStringLiteral("envelopes ACME")}},
        {CustomerPrint::Envelopes, {}, {}},
        {CustomerPrint::AddressLabels, {nullptr}, {}},
    };
    int at = 0;
    for (const Case& c : cases) {
        launchers.printed.clear();
        PrintForCustomers(c.what, c.named);
        EXPECT_EQ(launchers.printed, c.printed) << "case " << at++;
    }
}

} // namespace
} // namespace qm
