/*
 * Carries the program's messages as Qt events and shows exceptions in the error dialog. A sent
 * message holds a plain pointer and is handled before the call returns; a posted one holds a
 * record reference, which resolve() looks up through the RecordResolver on arrival. Constructing
 * either kind first reserves all the listed numbers as event types.
 */
#include "frame/messages.h"

#include "frame/shared_dialogs.h"
#include "platform/service.h"
#include "core/exception.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>
#include <iterator>

namespace qm {

namespace {

// Keep this ascending, since IsProgramMessageNumber uses a binary search. A number left out is
// neither reserved nor recognised, so DispatchProgramMessage would return false for it.
constexpr int kNumbers[] = {
    int(WM_STARTUP_DONE), int(WM_SHOW_CHILD), int(WM_LEDGER_CHANGED), int(WM_CUSTOMERS_CHANGED), int(WM_ITEMS_CHANGED),
    int(WM_TAX_CATEGORIES_CHANGED), int(WM_TERMS_CHANGED), int(WM_ENTER_INVOICE), int(WM_LIST_INVOICES), int(WM_INVOICES_CHANGED),
    int(WM_CHART_CHANGED), int(WM_ENTER_QUOTE), int(WM_LIST_QUOTES), int(WM_QUOTES_CHANGED), int(WM_ENTER_RECEIPT), int(WM_LIST_RECEIPTS),
    int(WM_RECEIPTS_CHANGED), int(WM_SELECT_ITEM), int(WM_SELECT_CATEGORY), int(WM_SELECT_TERMS), int(WM_SELECT_INVOICE),
    int(WM_SELECT_RECEIPT), int(WM_SELECT_QUOTE), int(WM_SELECT_CREDIT_NOTE), int(WM_COMPANY_DETAILS_CHANGED),
    int(WM_LETTER_TITLE_CHANGED), int(WM_PROCESSING_DATE_CHANGED), int(WM_SAVE_DATA), int(WM_SELECT_FIRST_CONTROL),
    int(WM_RECEIPT_NOW), int(WM_ENTER_CREDIT_NOTE), int(WM_LIST_CREDIT_NOTES), int(WM_CREDIT_NOTES_CHANGED), int(WM_SHOW_CUSTOMERS),
    int(WM_COMPANY_RELOADED), int(WM_COMPANY_CLOSING), int(WM_SHOW_LETTERS), int(WM_COMPANY_CHANGED), int(WM_MERGE_PRINT),
};

static_assert(std::is_sorted(std::begin(kNumbers), std::end(kNumbers)));

QEvent::Type typeOf(int number)
{
    // Both constructors pass through here while building their QEvent base, so no message can
    // exist before its number is reserved.
    RegisterProgramMessages();
    return QEvent::Type(number);
}

} // namespace

const int* ProgramMessageNumbers(int* count)
{
    if (count)
        *count = int(std::size(kNumbers));
    return kNumbers;
}

bool IsProgramMessageNumber(int number)
{
    return std::binary_search(std::begin(kNumbers), std::end(kNumbers), number);
}

void RegisterProgramMessages()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (int number : kNumbers) {
        // Qt returns the requested number when it is free and a different one when it is taken,
        // hence the comparison.
        const int got = QEvent::registerEventType(number);
        if (got != number)
            qFatal("Message number 0x%X is already taken by another event type (got 0x%X)", number, got);
    }
}

RecordRef MakeRecordRef(quint8 recordType, qint32 lrn)
{
    RecordRef ref{recordType, lrn, 0};
    if (hasService<RecordResolver>())
        ref.generation = service<RecordResolver>().dataGeneration();
    return ref;
}

ProgramMessage::ProgramMessage(int number, quint32 wParam, const void* data)
    : QEvent(typeOf(number)), wParam_(wParam), data_(data)
{
}

ProgramMessage::ProgramMessage(int number, quint32 wParam, RecordRef record)
    : QEvent(typeOf(number)), wParam_(wParam), record_(record), posted_(true)
{
}

bool ProgramMessage::resolve()
{
    // A sent message already has its pointer, and a posted one with record type 0 names no record.
    // Both succeed, so true does not promise that data() is non-null.
    if (!posted_ || record_.isNull())
        return true;
    // Cleared first, so that a failed lookup cannot leave a pointer from an earlier call.
    data_ = nullptr;
    if (!hasService<RecordResolver>())
        return false;
    const auto& resolver = service<RecordResolver>();
    // Compared before the lookup: a reference from generation 3 fails in generation 4 even if its
    // record number is found there.
    if (resolver.dataGeneration() != record_.generation)
        return false;
    data_ = resolver.findRecord(record_.recordType, record_.lrn);
    return data_ != nullptr;
}

bool SendProgramMessage(QObject* target, int number, quint32 wParam, const void* data)
{
    if (!target)
        return false;
    // Delivery ends before this returns, so the event can live on the stack.
    ProgramMessage m(number, wParam, data);
    return QCoreApplication::sendEvent(target, &m);
}

void PostProgramMessage(QObject* target, int number, quint32 wParam, RecordRef record)
{
    // The event queue takes ownership of the event and deletes it after delivery.
    if (target)
        QCoreApplication::postEvent(target, new ProgramMessage(number, wParam, record));
}

// The original generation travels along, so a company replaced between the two trips still voids
// the reference. A sent message has a null reference, so its data() does not reach the new target.
void ForwardProgramMessage(QObject* target, const ProgramMessage& message)
{
    // Only the reference travels on: a pointer would have to survive another
    // trip through the queue.
    PostProgramMessage(target, message.number(), message.wParam(), message.record());
}

void ReportCurrentException() noexcept
{
    try {
        try {
            // Rethrows the current exception to sort it by type; with none in flight this would
            // end the program.
            throw;
        } catch (const Exception& e) {
            ShowErrorMessage(e.message());
        } catch (const std::exception& e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowErrorMessage(QStringLiteral("An unexpected error occurred."));
        }
    } catch (...) {
        // Showing the message failed as well; there is nobody left to tell.
    }
}

} // namespace qm
