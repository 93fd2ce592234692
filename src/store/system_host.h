#pragma once

// What the data layer needs from the windows of the program. The application
// layer implements these interfaces (the main window is the host, every tabbed
// child screen is a ChildScreen); tests fake them. Nothing here knows a widget.

#include <QString>
#include <QtGlobal>

namespace qm {

// The change kind, the low byte of WParam of every change message.
enum TChangeKind : quint8 {
    ckRefresh = 0,
    ckAdded = 1,
    ckChanged = 2,
    ckDeleted = 3,
};

// Program messages the data layer broadcasts itself, and the changes of its
// lists that the rules above it broadcast through the system object. The
// complete table of the program's messages lives with the frame and uses these
// same numbers; include this header there instead of repeating them.
enum : quint32 {
    WM_LEDGER_CHANGED = 0x8405,
    WM_CUSTOMERS_CHANGED = 0x8406,
    WM_TERMS_CHANGED = 0x8409,
    WM_INVOICES_CHANGED = 0x8412,
    WM_QUOTES_CHANGED = 0x8432,
    WM_RECEIPTS_CHANGED = 0x8442,
    WM_CREDIT_NOTES_CHANGED = 0x8482,
    WM_COMPANY_CLOSING = 0x84A7,
    WM_COMPANY_CHANGED = 0x84A9,
};

// The kind of a status report. Start carries a text, Progress a percentage
// (0..100 shown, anything else hides the bar), End carries nothing.
enum class StatusKind : quint8 {
    Start = 0,
    Progress = 1,
    End = 2,
};

// A tabbed child screen as the system object sees it: a receiver of
// broadcasts, known by its class name, which may hold unsaved work.
class ChildScreen
{
  public:
    virtual ~ChildScreen() = default;

    // The screen's class name as the registry knows it ("TInvoiceEntryForm").
    virtual QString screenClassName() const = 0;
    virtual bool hasUnsavedData() const = 0;

    // Delivered synchronously; the handler may broadcast again (nesting).
    // data is the record or object concerned (a Ledger_Rec, a TCustomer...) or
    // null; it stays valid for the whole call.
    virtual void receiveBroadcast(quint32 message, quint8 kind, void* data) = 0;
};

// The main window as the system object sees it.
class SystemHost
{
  public:
    virtual ~SystemHost() = default;

    // The main window's share of a broadcast; it always comes first.
    virtual void receiveBroadcast(quint32 message, quint8 kind, void* data) = 0;

    // The outermost busy section begins and ends: hourglass cursor, the main
    // window's updates frozen and the window disabled, then all undone again.
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;

    // The status bar. Every report lets the event loop run while the main
    // window is disabled, so posted messages (a save) may be handled inside it.
    virtual void updateStatus(const QString& text, StatusKind kind, int value) = 0;

    // The "Fatal Error" dialog with its "Close Down" button; it only tells.
    virtual void showFatalError(const QString& text) = 0;
    // Ends the message loop once the current work is done.
    virtual void requestTerminate() = 0;

    // An error box with an OK button.
    virtual void showErrorMessage(const QString& text) = 0;

    // The company details dialog for a company without a name, the name field
    // preset; the dialog writes into the open company's record. True when the
    // user confirmed.
    [[nodiscard]] virtual bool editCompanyDetails(const QString& presetName) = 0;

    // A question about something that went wrong, with two answers; true for
    // the first. A host that cannot ask answers the second, which must be the
    // one that changes nothing.
    [[nodiscard]] virtual bool askQuestion(const QString& caption, const QString& text, const QString& first,
                                           const QString& second)
    {
        Q_UNUSED(caption);
        Q_UNUSED(text);
        Q_UNUSED(first);
        Q_UNUSED(second);
        return false;
    }
};

} // namespace qm
