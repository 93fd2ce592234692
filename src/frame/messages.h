#pragma once

#include "store/system_host.h"

#include <QEvent>
#include <QtGlobal>

class QObject;

namespace qm {

// The program's own messages. Each number is also the QEvent type it travels
// as, so a receiver can tell them apart by QEvent::type() alone. Numbers not
// listed here are free and never sent. The messages of changed lists that the
// data layer and the rules broadcast through the system object (the ledger,
// customers, invoices, quotes, receipts, credit notes and terms), WM_COMPANY_CLOSING,
// WM_COMPANY_CHANGED and the change kinds (TChangeKind) come from
// store/system_host.h.
enum ProgramMessageNumber : quint32 {
    WM_STARTUP_DONE = 0x8401,
    WM_SHOW_CHILD = 0x8402,
    WM_ITEMS_CHANGED = 0x8407,
    WM_TAX_CATEGORIES_CHANGED = 0x8408,
    WM_ENTER_INVOICE = 0x8410,
    WM_LIST_INVOICES = 0x8411,
    WM_CHART_CHANGED = 0x8413,
    WM_ENTER_QUOTE = 0x8430,
    WM_LIST_QUOTES = 0x8431,
    WM_ENTER_RECEIPT = 0x8440,
    WM_LIST_RECEIPTS = 0x8441,
    WM_SELECT_ITEM = 0x8450,
    WM_SELECT_CATEGORY = 0x8452,
    WM_SELECT_TERMS = 0x8453,
    WM_SELECT_INVOICE = 0x8454,
    WM_SELECT_RECEIPT = 0x8455,
    WM_SELECT_QUOTE = 0x8456,
    WM_SELECT_CREDIT_NOTE = 0x8457,
    WM_COMPANY_DETAILS_CHANGED = 0x8460,
    WM_LETTER_TITLE_CHANGED = 0x8461,
    WM_PROCESSING_DATE_CHANGED = 0x8462,
    WM_SAVE_DATA = 0x8470,
    WM_SELECT_FIRST_CONTROL = 0x8471,
    WM_RECEIPT_NOW = 0x8472,
    WM_ENTER_CREDIT_NOTE = 0x8480,
    WM_LIST_CREDIT_NOTES = 0x8481,
    WM_SHOW_CUSTOMERS = 0x8490,
    WM_COMPANY_RELOADED = 0x84A5,
    WM_SHOW_LETTERS = 0x84A8,
    WM_MERGE_PRINT = 0x84B0,
};

// The actions of the enter messages (low word of WParam).
enum EnterAction : quint16 { eaNew = 0, eaEdit = 1 };

// Every message number of the program, in ascending order.
const int* ProgramMessageNumbers(int* count);
bool IsProgramMessageNumber(int number);

// Reserves every message number as a QEvent type. Safe to call more than
// once; stops the program when Qt hands out a different number, because every
// handler relies on the numbers being the event types.
void RegisterProgramMessages();

// Enter messages carry the action in the low word and the screen they came
// from in the high word.
constexpr quint32 MakeEnterParam(quint16 action, quint16 origin)
{
    return quint32(origin) * 65536u + action;
}

// Names a record by its kind (the begin token of its record type: 20 customer,
// 30 ledger entry, 40 tax category, 50 terms, 60 item, 70 invoice, 80 receipt,
// 100 quote, 110 credit note) and its record number, tied to the company data
// that was loaded when the reference was made. A posted message carries this
// rather than a pointer: between the post and its arrival the record may have
// been deleted or the whole company replaced, and a pointer would then dangle.
struct RecordRef
{
    quint8 recordType = 0;
    qint32 lrn = 0;
    quint32 generation = 0;

    bool isNull() const { return recordType == 0; }
    friend bool operator==(const RecordRef&, const RecordRef&) = default;
};

// Turns record references back into records when a posted message arrives.
// The generation changes every time the company data in memory is replaced
// (load, switch, reload), so a reference made before that resolves to nothing
// even when a record with the same number exists in the new data.
class RecordResolver
{
public:
    virtual ~RecordResolver() = default;
    virtual quint32 dataGeneration() const = 0;
    // The record of that kind and number in the current data, or nullptr.
    virtual const void* findRecord(quint8 recordType, qint32 lrn) const = 0;
};

// A record reference for the current data; the generation is taken from the
// installed RecordResolver (0 when none is installed).
RecordRef MakeRecordRef(quint8 recordType, qint32 lrn);

// One program message. Sent messages (broadcasts) carry the record itself,
// valid for the length of the call; posted messages carry a RecordRef that
// ResolvePostedMessage turns into the record on arrival.
class ProgramMessage : public QEvent
{
public:
    ProgramMessage(int number, quint32 wParam, const void* data);
    ProgramMessage(int number, quint32 wParam, RecordRef record);

    int number() const { return int(type()); }
    quint32 wParam() const { return wParam_; }
    TChangeKind kind() const { return TChangeKind(wParam_ & 0xFF); }
    quint16 action() const { return quint16(wParam_ & 0xFFFF); }
    quint16 origin() const { return quint16(wParam_ >> 16); }
    const void* data() const { return data_; }
    RecordRef record() const { return record_; }
    bool posted() const { return posted_; }

    // Fills data() from the record reference; false when the record is gone.
    [[nodiscard]] bool resolve();

    template <class T>
    const T* dataAs() const { return static_cast<const T*>(data_); }
    template <class T>
    T* mutableDataAs() const { return static_cast<T*>(const_cast<void*>(data_)); }

private:
    quint32 wParam_;
    const void* data_ = nullptr;
    RecordRef record_;
    bool posted_ = false;
};

inline const ProgramMessage* AsProgramMessage(const QEvent* e)
{
    return e && IsProgramMessageNumber(int(e->type())) ? static_cast<const ProgramMessage*>(e) : nullptr;
}

// Synchronous delivery; true when the receiver handled it.
bool SendProgramMessage(QObject* target, int number, quint32 wParam = 0, const void* data = nullptr);

// Queued delivery: handled after the current handler has returned, in the
// order posted. A target destroyed before then never sees the message.
void PostProgramMessage(QObject* target, int number, quint32 wParam = 0, RecordRef record = {});

// Posts the message again to another window, WParam and record reference
// unchanged (the main window passing an enter message on to its screen).
void ForwardProgramMessage(QObject* target, const ProgramMessage& message);

// Runs a program message through its handler the way every window must: a
// posted message's record is resolved first and the message dropped (returns
// true, handled) when the record is gone; an exception from the handler is
// shown through the error dialog and goes no further. The handler returns
// whether it handled the message.
template <class Handler>
bool DispatchProgramMessage(QEvent* e, Handler&& handler);

// Shows the exception in flight (call only inside a catch block).
void ReportCurrentException() noexcept;

// Runs f; an exception is shown and swallowed. For slots and event handlers,
// which must never let one reach the event loop.
template <class F>
void Guarded(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
        ReportCurrentException();
    }
}

template <class Handler>
bool DispatchProgramMessage(QEvent* e, Handler&& handler)
{
    if (!e || !IsProgramMessageNumber(int(e->type())))
        return false;
    auto& m = static_cast<ProgramMessage&>(*e);
    if (!m.resolve())
        return true;
    try {
        return handler(m);
    } catch (...) {
        ReportCurrentException();
        return true;
    }
}

} // namespace qm
