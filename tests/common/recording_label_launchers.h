#pragma once

// Label and envelope actions that print nothing but note, for each call, what
// was asked for and the codes of the customers ("labels ACME,BETA").

#include "frame/label_envelope_launchers.h"
#include "store/customer.h"
#include "store/customer_list.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

namespace qm::test {

struct RecordingLabelLaunchers : LabelEnvelopeLaunchers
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

} // namespace qm::test
