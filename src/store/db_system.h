#pragma once

#include "store/system_host.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace qm {

// The windows side of the system object: the open child screens, the change
// broadcast, the busy lock, the status reports and the company's tax word.
// Everything that reaches a window goes through the installed SystemHost; with
// no host (tests, start-up) the main window's share is simply skipped.
class TDBSystem
{
  public:
    TDBSystem() = default;
    virtual ~TDBSystem() = default;
    TDBSystem(const TDBSystem&) = delete;
    TDBSystem& operator=(const TDBSystem&) = delete;

    // The main window installs itself once at start-up; null takes it away.
    void SetHost(SystemHost* host) { host_ = host; }
    SystemHost* Host() const { return host_; }

    // Sends the message synchronously to the main window, then to every
    // listed child screen in creation order. Only the low byte of the kind
    // travels. A handler may broadcast again; screens listed during the
    // broadcast are reached by it as well.
    void BroadcastMessage(quint32 message, quint8 kind, void* data);
    // Whether the screens were last told of a company opened
    // (WM_COMPANY_CHANGED) rather than closing (WM_COMPANY_CLOSING): they may
    // then point at its records.
    bool ScreensHoldCompany() const { return screensHoldCompany_; }

    // Nested busy sections; the user interface is locked while the count is
    // above zero. UnlockUI without a LockUI fails its check and changes nothing.
    void LockUI();
    void UnlockUI();
    int LockCount() const { return lockCount_; }

    void ShowStatus(const QString& text);
    void ShowProgress(int percent);
    void ClearStatus();

    // The child-screen list. The frame creates the screens (by registered
    // name, on their own tab sheets) and lists them here in creation order;
    // the list never owns them. A screen taken out (released on hide) leaves
    // an empty place that broadcasts skip, so positions never shift under a
    // running broadcast; the screen created again is added at the end.
    void AddChildForm(ChildScreen* screen);
    void RemoveChildForm(ChildScreen* screen);
    const QList<ChildScreen*>& ChildForms() const { return childForms_; }

    // The listed screen whose class name is "T" + name (exact), or null. The
    // frame finds the screen's tab sheet from it.
    ChildScreen* FindChildForm(const QString& name) const;

    // "invoices, quotes and receipts": the entry screens holding unsaved work.
    QString UnsavedFormsText() const;

    // 0 Australia, 1 New Zealand, 2 United Kingdom.
    virtual quint8 Country() const = 0;
    // "VAT" in the United Kingdom, "GST" elsewhere.
    QString TaxName() const;

  private:
    SystemHost* host_ = nullptr;
    QList<ChildScreen*> childForms_;
    int lockCount_ = 0;
    bool screensHoldCompany_ = false;
};

// Hint-text helpers of the grids and entry screens.

// Appends caption + value on a new line (a carriage return between lines)
// when the value is not empty.
void AddHintLine(QString& hint, const QString& value, const QString& caption);
// "<B>" + text + "</B>".
QString BoldText(const QString& text);
// The text without its tags; an unclosed "<" drops the rest.
QString StripTags(const QString& text);

} // namespace qm
