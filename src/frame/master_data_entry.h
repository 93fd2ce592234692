#pragma once

#include "platform/service.h"

#include <QString>
#include <QtGlobal>

class QWidget;

namespace qm {

class TCustomer;
struct Item_Rec;

// The master-data dialogs that other screens start: the entry screens add a
// customer, an item, a tax category or payment terms without leaving the
// document, and pick chart-of-accounts codes. The master-data layer
// implements it and main installs it, so the screens that call it never
// depend on that layer. Each call shows its dialog modally, adds or changes
// the record and broadcasts its list's change message; none of them saves
// the company (the caller posts WM_SAVE_DATA).
class MasterDataEntry
{
public:
    virtual ~MasterDataEntry() = default;

    // The new customer's record number, or -1 when the user cancelled.
    virtual qint32 AddCustomer(QWidget* parent) = 0;
    // True when the user saved the changes. Never the cash-sale customer.
    virtual bool EditCustomer(QWidget* parent, TCustomer& customer) = 0;
    // The new item, or nullptr when the user cancelled.
    virtual const Item_Rec* AddItem(QWidget* parent) = 0;
    // The new category's or terms' record number, or -1 when cancelled.
    virtual qint32 AddTaxCategory(QWidget* parent) = 0;
    virtual qint32 AddPaymentTerms(QWidget* parent) = 0;
    // The account picker: true and the chosen code in result when the user
    // chose one; on cancel result is the code it was given.
    virtual bool SelectAccountCode(QWidget* parent, const QString& code, QString& result) = 0;
    virtual bool AccountCodeExists(const QString& code) const = 0;
};

// The installed entry points; calling any of them before main installs them
// stops the program (see platform/service.h).
inline MasterDataEntry& GetMasterDataEntry()
{
    return service<MasterDataEntry>();
}

} // namespace qm
