#pragma once

#include "store/system_host.h"

#include <QObject>

namespace qm {

class TTollisSystem;

// Turns every document change into a change of its ledger entry, and every
// ledger change into a change of its customer with the balances refreshed, so
// that whatever shows a customer or a ledger stays in step with the documents
// whether or not the customer screen exists. It listens as a child screen of
// the system object without a window, listed while it lives; given an owner
// (the main window) it goes with it, while the system object is still there.
class CustomerChangeCascade : public QObject, public ChildScreen
{
  public:
    explicit CustomerChangeCascade(TTollisSystem& system, QObject* owner = nullptr);
    ~CustomerChangeCascade() override;
    CustomerChangeCascade(const CustomerChangeCascade&) = delete;
    CustomerChangeCascade& operator=(const CustomerChangeCascade&) = delete;

    QString screenClassName() const override { return QStringLiteral("TCustomerChangeCascade"); }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32 message, quint8 kind, void* data) override;

  private:
    TTollisSystem& system_;
};

} // namespace qm
