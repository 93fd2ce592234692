#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qm {

// One fax as it leaves the program: a finished PDF, the number to dial, and
// what the cover page and the fax header say about sender and recipient.
struct FaxJob
{
    enum class Cover { None, Local, Server };

    QString pdfFile;      // the pages to send
    int pageCount = 0;    // pages of pdfFile, without a cover page
    QString documentName; // the job's title
    QString faxNumber;
    QString recipientName;
    QString senderName;
    QString senderCompany;
    QString senderDept;
    QString billingCode;
    QString printerName; // the fax printer chosen; empty for the local one

    Cover cover = Cover::None;
    QString coverPageFile; // the template of a local cover page
    QString subject;
    QString note;          // one line
    // Further cover-page texts by name ("RecCompany", "SdrTitle"...), in the
    // order they appear on the page; empty texts are left out.
    QList<std::pair<QString, QString>> coverFields;
};

// What became of one fax.
struct FaxSendResult
{
    bool ok = false;
    QString reference; // the job's name at the fax service or in the outbox
    QString errorText; // the reason, for the user, when not ok
    // ok but not sent: the fax waits in the outbox (reference is its job
    // file) for whatever sends faxes from there.
    bool queued = false;
};

// Where faxes go. The program chooses one at start-up and keeps it.
class FaxTransport
{
public:
    virtual ~FaxTransport() = default;
    // "sendfax" or "Outbox", for messages.
    virtual QString Name() const = 0;
    [[nodiscard]] virtual FaxSendResult Send(const FaxJob& job) = 0;
};

// HylaFAX's sendfax, which queues the fax at the fax server.
class SendfaxTransport final : public FaxTransport
{
public:
    // program: sendfax's full file name.
    explicit SendfaxTransport(QString program, int waitMs = 120000);
    QString Name() const override { return QStringLiteral("sendfax"); }
    [[nodiscard]] FaxSendResult Send(const FaxJob& job) override;

    // sendfax's arguments for the job, one value each.
    static QStringList Arguments(const FaxJob& job);
    // sendfax's full file name when it is on PATH, else empty.
    static QString Find();

private:
    QString program_;
    int waitMs_;
};

// Without a fax server: every fax becomes a PDF and a job file of the same
// name ("Fax_20240131_142500.pdf" and ".job") in the company's outbox folder,
// for whatever sends faxes there. The PDF is written first and the job file
// appears last and whole, so a job file always names a complete PDF; a name
// is taken only when no other workstation has taken it.
class OutboxFaxTransport final : public FaxTransport
{
public:
    // outboxFolder: the folder at the time of sending (it follows the
    // current company), ending in "/"; it may raise the program's exception
    // when the folder cannot be made.
    explicit OutboxFaxTransport(std::function<QString()> outboxFolder);
    QString Name() const override { return QStringLiteral("Outbox"); }
    [[nodiscard]] FaxSendResult Send(const FaxJob& job) override;

private:
    std::function<QString()> outboxFolder_;
};

// sendfax when it is installed, else the outbox.
std::unique_ptr<FaxTransport> MakeFaxTransport(std::function<QString()> outboxFolder);

// Whether faxes can be sent: a transport was installed at start-up
// (ServiceInstall<FaxTransport>). Screens offer their fax actions only then.
bool IsFaxAvailable();

} // namespace qm
