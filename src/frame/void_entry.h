#pragma once

#include "platform/service.h"

class QWidget;

namespace qm {

struct Credit_Note_Header_Rec;
struct Invoice_Header_Rec;
struct Ledger_Rec;
struct Receipt_Header_Rec;

// Voiding a document, for the screens that offer it: the customer screen's
// ledger and the document lists. The sales layer implements it and main
// installs it, so the callers never depend on that layer. Each call shows the
// void dialog for the document the record stands for (a ledger entry leads
// to its document; a cash sale's receipt to its invoice), voids it when the
// user confirms with a reason, announces every change and posts the save.
// The answer is whether the document was voided.
class VoidEntry
{
public:
    virtual ~VoidEntry() = default;

    virtual bool VoidDocument(QWidget* parent, const Ledger_Rec* entry) = 0;
    virtual bool VoidDocument(QWidget* parent, Invoice_Header_Rec* invoice) = 0;
    virtual bool VoidDocument(QWidget* parent, Receipt_Header_Rec* receipt) = 0;
    virtual bool VoidDocument(QWidget* parent, Credit_Note_Header_Rec* creditNote) = 0;
};

// The installed entry point; calling it before main installs it stops the
// program (see platform/service.h).
inline VoidEntry& GetVoidEntry()
{
    return service<VoidEntry>();
}

} // namespace qm
