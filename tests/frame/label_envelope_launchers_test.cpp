/*
 * Checks that labels and envelopes are started once per customer, whatever repeats or nulls the
 * list of named customers holds. A recording launcher is installed as the service and keeps a line
 * for each print job instead of printing.
 */
#include "frame/label_envelope_launchers.h"

#include "common/recording_label_launchers.h"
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

// The caller owns the customer; the lists below hold bare pointers into it.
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
    test::RecordingLabelLaunchers launchers;
    ServiceInstall<LabelEnvelopeLaunchers> install{launchers};
    const auto acme = customerCoded("ACME");
    const auto beta = customerCoded("BETA");
    struct Case
    {
        CustomerPrint what;
        QList<TCustomer*> named;
        QStringList printed;
    };
    // In the first case BETA and ACME are each named twice around a null, and one job comes out,
    // reading ACME,BETA. An empty list, or one with just a null, starts no job at all.
    const Case cases[] = {
        {CustomerPrint::AddressLabels, {beta.get(), acme.get(), beta.get(), nullptr, acme.get()},
         {QStringLiteral("labels ACME,BETA")}},
        {CustomerPrint::Envelopes, {acme.get(), acme.get()}, {QStringLiteral("envelopes ACME")}},
        {CustomerPrint::Envelopes, {}, {}},
        {CustomerPrint::AddressLabels, {nullptr}, {}},
    };
    int at = 0;
    for (const Case& c : cases) {
        // The recorder is shared by the cases, so it is emptied before each.
        launchers.printed.clear();
        PrintForCustomers(c.what, c.named);
        EXPECT_EQ(launchers.printed, c.printed) << "case " << at++;
    }
}

} // namespace
} // namespace qm
