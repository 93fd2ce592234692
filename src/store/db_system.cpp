/*
 * Connects the data side with the main window and the open screens. Broadcasts go to the host
 * first and then to the listed screens, while busy and status calls go to the host alone and do
 * nothing without one. Screens are held as bare pointers, and a removed screen leaves a null in
 * its place, which the loops here skip. Helpers for hint lines and tagged text stand at the end.
 */
#include "store/db_system.h"

#include "core/checks.h"

#include <QStringList>

#include <exception>

namespace qm {

void TDBSystem::BroadcastMessage(quint32 message, quint8 kind, void* data)
{
    // Set before anything is delivered, so handlers find it up to date and a failing one cannot
    // prevent the change.
    if (message == WM_COMPANY_CHANGED)
        screensHoldCompany_ = true;
    else if (message == WM_COMPANY_CLOSING)
        screensHoldCompany_ = false;
    // Which company is open reaches every screen even when one of them fails
    // on it, so that none goes on naming a company that is no longer there;
    // the first failure is passed on once all have been told.
    const bool toEveryScreen = message == WM_COMPANY_CHANGED || message == WM_COMPANY_CLOSING;
    std::exception_ptr failure;
    auto deliver = [&](auto&& send) {
        // For other messages a failure goes straight to the caller, and the screens after the
        // failing one are not told.
        if (!toEveryScreen) {
            send();
            return;
        }
        try {
            send();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    if (host_) deliver([&] { host_->receiveBroadcast(message, kind, data); });
    // By index over the live list: a handler may list a screen or take one
    // out while we are under way, and places never move (see RemoveChildForm).
    for (qsizetype i = 0; i < childForms_.size(); ++i) {
        // The size is read again on each pass, so a screen added by a handler during the walk gets
        // this message too.
        if (ChildScreen* screen = childForms_.at(i))
            deliver([&] { screen->receiveBroadcast(message, kind, data); });
    }
    if (failure) std::rethrow_exception(failure);
}

void TDBSystem::LockUI()
{
    // Locks nest: two LockUI calls and two UnlockUI calls give one beginBusy and one endBusy. The
    // count rises after beginBusy, so an exception there leaves no lock behind.
    if (lockCount_ == 0 && host_) host_->beginBusy();
    ++lockCount_;
}

void TDBSystem::UnlockUI()
{
    // Checks that a matching LockUI came first, before the count is lowered.
    TmtCheck::IsGreaterThan(lockCount_, 0, QStringLiteral("LockCount"), QString(),
                            QStringLiteral("TMainForm.Changed"));
    --lockCount_;
    if (lockCount_ == 0 && host_) host_->endBusy();
}

void TDBSystem::ShowStatus(const QString& text)
{
    if (host_) host_->updateStatus(text, StatusKind::Start, 0);
}

void TDBSystem::ShowProgress(int percent)
{
    if (host_) host_->updateStatus(QString(), StatusKind::Progress, percent);
}

void TDBSystem::ClearStatus()
{
    if (host_) host_->updateStatus(QString(), StatusKind::End, 0);
}

void TDBSystem::AddChildForm(ChildScreen* screen)
{
    if (screen) childForms_.append(screen);
}

void TDBSystem::RemoveChildForm(ChildScreen* screen)
{
    const qsizetype i = childForms_.indexOf(screen);
    // A screen that is not listed is ignored. The emptied place is not used again, as AddChildForm
    // appends.
    if (i >= 0) childForms_[i] = nullptr;
}

ChildScreen* TDBSystem::FindChildForm(const QString& name) const
{
    // Callers leave out the leading T: InvoiceEntryForm finds a screen of class TInvoiceEntryForm.
    const QString className = QLatin1Char('T') + name;
    for (ChildScreen* screen : childForms_) {
        if (screen && screen->screenClassName() == className) return screen;
    }
    return nullptr;
}

QString TDBSystem::UnsavedFormsText() const
{
    struct Word
    {
        const char* className;
        const char* word;
    };
    static constexpr Word words[] = {
        {"TInvoiceEntryForm", "invoices"}, {"TQuoteEntryForm", "quotes"},
        {"TReceiptEntryForm", "receipts"}, {"TCreditNoteEntryForm", "credit notes"},
        {"TLetterWritingForm", "letters"},
    };

    QStringList found;
    for (ChildScreen* screen : childForms_) {
        if (!screen || !screen->hasUnsavedData()) continue;
        const QString className = screen->screenClassName();
        // An unsaved screen whose class is not in the table adds nothing to the text.
        for (const Word& w : words) {
            if (className == QLatin1String(w.className)) {
                found.append(QString::fromLatin1(w.word));
                break;
            }
        }
    }

    QString text;
    for (qsizetype i = 0; i < found.size(); ++i) {
        // Three words give "invoices, quotes and letters", two give "invoices and quotes".
        if (i > 0) text += (i == found.size() - 1) ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += found.at(i);
    }
    return text;
}

QString TDBSystem::TaxName() const
{
    return Country() == 2 ? QStringLiteral("VAT") : QStringLiteral("GST");
}

void AddHintLine(QString& hint, const QString& value, const QString& caption)
{
    if (value.isEmpty()) return;
    // The carriage return stands only between lines, so the first caption has none before it.
    if (!hint.isEmpty()) hint += QLatin1Char('\r');
    hint += caption + value;
}

QString BoldText(const QString& text)
{
    return QStringLiteral("<B>") + text + QStringLiteral("</B>");
}

QString StripTags(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Text from a < up to the next > is dropped: <B>Due</B> now becomes Due now. A < that is not
    // closed drops the rest, while a > outside a tag is kept.
    bool inTag = false;
    for (QChar c : text) {
        if (inTag) {
            if (c == QLatin1Char('>')) inTag = false;
        } else if (c == QLatin1Char('<')) {
            inTag = true;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace qm
