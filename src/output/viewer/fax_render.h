#pragma once

#include "core/exception.h"
#include "platform/fax_transport.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <list>
#include <memory>

class QPainter;
class QWidget;

namespace qm {

class TFaxSetupForm;

struct TFaxSenderInfo
{
    QString Name;
    QString Company;
    QString Dept;
    QString BillingCode;
};

struct TFaxRecipientInfo
{
    QString Name;
    QString FaxNumber;
};

struct TFaxCoverPageInfo
{
    QString CoverPageName;
    QString RecName;
    QString RecFaxNumber;
    QString RecCompany;
    QString RecStreetAddress;
    QString RecCity;
    QString RecState;
    QString RecZip;
    QString RecCountry;
    QString RecTitle;
    QString RecDepartment;
    QString RecOfficeLocation;
    QString RecHomePhone;
    QString RecOfficePhone;
    QString SdrName;
    QString SdrFaxNumber;
    QString SdrCompany;
    QString SdrAddress;
    QString SdrTitle;
    QString SdrDepartment;
    QString SdrOfficeLocation;
    QString SdrHomePhone;
    QString SdrOfficePhone;
    QString Subject;
    QStringList Note;
};

enum TCoverPageType { cptNone, cptLocal, cptServer };
enum TFaxSetupTabs { vtGeneral, vtCoverPageGeneral, vtCoverPageRecipient, vtCoverPageSender };
// Indexed by TFaxSetupTabs.
using TFaxSetupVisibleTabs = std::bitset<4>;
enum TFaxSetupAction { saAlways, saBlank, saNever };

struct TFaxSetupInfo
{
    TFaxSetupVisibleTabs VisibleTabs = TFaxSetupVisibleTabs().set();
    // When the setup dialog comes up: always, only without a fax number, never.
    TFaxSetupAction SetupAction = saBlank;
    // Where the cover-page file dialog starts; empty: the user's home folder.
    QString CoverPageDir;
};

// Cancelling the fax setup dialog: the job ends without a word of its own;
// the caller reports it with every other fax failure.
class EFaxAbort : public Exception
{
public:
    EFaxAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// The note as the cover page takes it: one line. Every "\r\n" (or "\n") goes,
// a blank taking its place unless there is one on either side already.
QString FaxOneLineNote(const QString& text);

// One fax job, sent through the fax transport chosen at start-up. The order
// of calls:
//
//     TSSRenderFax fax;
//     fax.DocumentName = ...; fax.RecipientInfo.FaxNumber = number;
//     fax.DocBegin();                  // setup dialog, checks
//     fax.AddPdfFile(pdf);             // a finished PDF's pages, as they stand
//     // or per page: fax.PageBegin(); draw on fax.Canvas() at GetXDPI() x GetYDPI()
//     fax.DocEnd();                    // hands the fax over
//
// Every failure raises the program's exception with the text for the user
// (cancelling the setup dialog raises EFaxAbort). A job that does not reach
// DocEnd (an exception on the way) is dropped when the object goes or by
// AbortDoc: a half-drawn fax is never sent. The page count the fax service
// is told is always that of the PDF handed over, whatever PagesToPrint said.
class TSSRenderFax
{
public:
    explicit TSSRenderFax(QWidget* dialogParent = nullptr);
    virtual ~TSSRenderFax();
    TSSRenderFax(const TSSRenderFax&) = delete;
    TSSRenderFax& operator=(const TSSRenderFax&) = delete;

    TFaxSenderInfo SenderInfo;
    TFaxRecipientInfo RecipientInfo;
    TFaxCoverPageInfo CoverPageInfo;
    TFaxSetupInfo SetupInfo;
    QString DocumentName = QStringLiteral("Faxed Report");
    TCoverPageType CoverPageType = cptNone;
    QString FaxPrinterName;
    int FaxPrinterIndex = -1;
    int PagesToPrint = 0;
    std::function<void()> BeforeSetupDlg;
    std::function<void()> AfterSetupDlg;
    std::function<void()> OnDocBegin;
    std::function<void()> OnDocEnd;

    void DocBegin();
    void PageBegin();
    // The open page's painter; null before the first PageBegin.
    QPainter* Canvas() const;
    int GetXDPI() const;
    int GetYDPI() const;
    // Appends the pages of a finished PDF to the fax.
    void AddPdfFile(const QString& fileName);
    void DocEnd();
    // Drops a started job; nothing is sent.
    void AbortDoc();

    bool Printing() const { return printing_; }
    // The job as last handed to the transport (or being prepared).
    const FaxJob& Job() const { return job_; }
    // What the transport answered for the last fax sent.
    const FaxSendResult& SendResult() const { return sent_; }
    TFaxSetupForm& SetupForm() const { return *form_; }

protected:
    // The fax transport to send through; raises when there is none.
    virtual FaxTransport& LoadFaxLibrary();
    virtual void ReadSetupDialog();
    virtual void PrepareSetupDialog();

private:
    struct Drawing;
    void checkPrinting(bool wanted, const char* caller) const;
    void checkFaxSupport() const;
    void endDrawing();
    void release(bool tell);

    std::unique_ptr<TFaxSetupForm> form_;
    QStringList parts_; // the fax's PDF files in order
    std::list<std::unique_ptr<Drawing>> drawings_;
    Drawing* current_ = nullptr; // the drawing whose page is open
    FaxJob job_;
    FaxSendResult sent_;
    FaxTransport* transport_ = nullptr;
    bool printing_ = false;
    int pageCounter_ = 0;
};

// "Fax Error": "Unable to Fax this document." with the reason.
QString FaxErrorText(const QString& reason);

// Faxes a finished PDF to the number: one fax with the PDF's pages. Any
// failure is shown in the "Fax Error" box and the caller goes on; true when
// the fax was handed to the fax service or put in the outbox, which the user
// is told, as nothing was sent then.
[[nodiscard]] bool FaxPdfFile(const QString& pdfFile, const QString& faxNumber, QWidget* dialogParent = nullptr,
                              const QString& recipientName = {});

// What the user is told when a fax was put in the outbox instead of being sent.
QString FaxQueuedText(const QString& faxNumber, const QString& jobFile);

} // namespace qm
