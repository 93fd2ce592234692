/*
 * Sends a fax in one of two ways: through the sendfax program, or by leaving the PDF with a job
 * description in an outbox folder for later sending. The choice is made once, when the transport
 * is created, by whether sendfax is found. Both ways take the same job and report through the same
 * result, in which queued sets a fax left in the outbox apart from one handed to sendfax.
 */
#include "platform/fax_transport.h"

#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/program_run.h"
#include "platform/service.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qm {

namespace {

// An absent field comes back empty, the same as a blank one, and the caller then leaves its option
// out.
QString coverField(const FaxJob& job, const char* name)
{
    for (const auto& [key, value] : job.coverFields)
        if (key == QLatin1String(name))
            return value;
    return {};
}

QString coverTypeName(FaxJob::Cover cover)
{
    switch (cover) {
    case FaxJob::Cover::Local:
        return QStringLiteral("Local");
    case FaxJob::Cover::Server:
        return QStringLiteral("Server");
    case FaxJob::Cover::None:
        break;
    }
    return QStringLiteral("None");
}

// The first line of what a program wrote, which is where sendfax puts its
// reason.
QString firstLine(const QString& text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

} // namespace

SendfaxTransport::SendfaxTransport(QString program, int waitMs) : program_(std::move(program)), waitMs_(waitMs) {}

QString SendfaxTransport::Find()
{
    return QStandardPaths::findExecutable(QStringLiteral("sendfax"));
}

// Options and their values are separate list items, so spaces in a subject or note need no
// quoting. The recipient and the PDF come last.
QStringList SendfaxTransport::Arguments(const FaxJob& job)
{
    QStringList args;
    switch (job.cover) {
    case FaxJob::Cover::None:
        args << QStringLiteral("-n");
        break;
    case FaxJob::Cover::Local:
        args << QStringLiteral("-C") << job.coverPageFile;
        break;
    case FaxJob::Cover::Server:
        break; // the server's own cover page
    }
    // These options fill in a cover page, so they are left out when the job has none.
    if (job.cover != FaxJob::Cover::None) {
        if (!job.subject.isEmpty())
            args << QStringLiteral("-r") << job.subject;
        if (!job.note.isEmpty())
            args << QStringLiteral("-c") << job.note;
        const QString company = coverField(job, "RecCompany");
        if (!company.isEmpty())
            args << QStringLiteral("-x") << company;
        const QString location = coverField(job, "RecOfficeLocation");
        if (!location.isEmpty())
            args << QStringLiteral("-y") << location;
    }
    // sendfax reads "person@number"; a name that holds an at sign itself
    // would move the split, so such a name stays off.
    const QString name = job.recipientName.trimmed();
    const bool withName = !name.isEmpty() && !name.contains(u'@');
    // The name Ann with the number 555 gives "Ann@555"; a blank name, or one with an at sign,
    // gives "555".
    args << QStringLiteral("-d") << (withName ? name + u'@' + job.faxNumber : job.faxNumber);
    args << job.pdfFile;
    return args;
}

FaxSendResult SendfaxTransport::Send(const FaxJob& job)
{
    FaxSendResult result;
    // Waits up to waitMs_ for the program, which is to be killed when the time runs out.
    const ProgramRun run = RunProgram(program_, Arguments(job), waitMs_, OnTimeOut::Kill);
    switch (run.outcome) {
    case ProgramRun::Outcome::Finished:
        // Exit status 0 alone counts as success, and the first line of output becomes the
        // reference. On failure the program's own error text is preferred, with the exit status
        // named when it wrote none.
        if (run.exitCode == 0) {
            result.ok = true;
            result.reference = firstLine(run.output);
        } else if (!run.errorText.isEmpty()) {
            result.errorText = firstLine(run.errorText);
        } else {
            result.errorText = QStringLiteral("\"sendfax\" failed with exit status %1.").arg(run.exitCode);
        }
        break;
    case ProgramRun::Outcome::NotStarted:
        result.errorText = QStringLiteral("\"sendfax\" could not be started: ") + run.errorText;
        break;
    case ProgramRun::Outcome::Crashed:
    // A program that did not end within the wait is reported as a failure, like a crash.
    case ProgramRun::Outcome::Running:
        result.errorText = QStringLiteral("\"sendfax\" failed: ") + run.errorText;
        break;
    }
    return result;
}

// The folder is asked for at each Send and not stored, so the transport follows a change of
// company.
OutboxFaxTransport::OutboxFaxTransport(std::function<QString()> outboxFolder) : outboxFolder_(std::move(outboxFolder)) {}

// Writes the PDF first and the job file second, so a job file does not appear before the PDF it
// names. A failure on the way removes the PDF again.
FaxSendResult OutboxFaxTransport::Send(const FaxJob& job)
{
    FaxSendResult result;
    QFile source(job.pdfFile);
    if (!source.open(QIODevice::ReadOnly)) {
        result.errorText = QStringLiteral("Error loading ") + job.pdfFile;
        return result;
    }
    // The source is read whole before anything is created, so an unreadable one leaves nothing in
    // the outbox.
    const QByteArray pages = source.readAll();
    source.close();

    const QString folder = outboxFolder_();
    if (folder.isEmpty()) {
        result.errorText = QStringLiteral("No company is open.");
        return result;
    }

    // The PDF is made with "new only", so the name is ours alone even when
    // another workstation sends in the same second.
    const QString stamp = QStringLiteral("Fax_") + Now().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QFile pdf;
    QString base;
    // Tries up to 1000 names for one second: Fax_20240305_141500, then the same with _1 and so on
    // to _999. The folder is joined without a separator, so it must already end in one.
    for (int n = 0; n < 1000; ++n) {
        base = folder + stamp + (n == 0 ? QString() : u'_' + QString::number(n));
        // A name whose job file is still there is passed over even when its PDF is gone, since
        // that job file would be written into.
        if (QFileInfo::exists(base + QStringLiteral(".job")))
            continue;
        pdf.setFileName(base + QStringLiteral(".pdf"));
        if (pdf.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        // When the open failed and no such file exists, the name was not the trouble, so trying
        // further names would not help.
        if (!pdf.exists()) {
            result.errorText = QStringLiteral("Error saving ") + pdf.fileName();
            return result;
        }
    }
    // Reached with no open file when the names have run out.
    if (!pdf.isOpen()) {
        result.errorText = QStringLiteral("Error saving ") + folder + stamp + QStringLiteral(".pdf");
        return result;
    }
    // The flush brings out a write error, such as a full disk, while the partial file can still be
    // removed.
    if (pdf.write(pages) != pages.size() || !pdf.flush()) {
        pdf.close();
        pdf.remove();
        result.errorText = QStringLiteral("Error saving ") + pdf.fileName();
        return result;
    }
    pdf.close();

    const QString jobFile = base + QStringLiteral(".job");
    try {
        IniFile ini(jobFile);
        // The entries are written as one batch, which is committed after the last of them.
        IniFile::Batch batch(ini);
        const QString fax = QStringLiteral("Fax");
        // The name alone is stored, without its folder, so the PDF is to be looked for beside the
        // job file.
        ini.writeString(fax, QStringLiteral("File"), QFileInfo(pdf.fileName()).fileName());
        ini.writeString(fax, QStringLiteral("Number"), job.faxNumber);
        // Whatever sends the fax later has only this file to go by: the
        // recipient is named by the number typed when no name was given.
        const QString recipient = job.recipientName.trimmed();
        ini.writeString(fax, QStringLiteral("Recipient"), recipient.isEmpty() ? job.faxNumber : recipient);
        ini.writeString(fax, QStringLiteral("Document"), job.documentName);
        ini.writeInteger(fax, QStringLiteral("Pages"), job.pageCount);
        ini.writeString(fax, QStringLiteral("Sender"), job.senderName);
        ini.writeString(fax, QStringLiteral("SenderCompany"), job.senderCompany);
        ini.writeString(fax, QStringLiteral("SenderDept"), job.senderDept);
        ini.writeString(fax, QStringLiteral("BillingCode"), job.billingCode);
        ini.writeString(fax, QStringLiteral("Printer"), job.printerName);
        ini.writeString(fax, QStringLiteral("Created"), Now().toString(Qt::ISODate));
        const QString cover = QStringLiteral("Cover Page");
        ini.writeString(cover, QStringLiteral("Type"), coverTypeName(job.cover));
        if (job.cover != FaxJob::Cover::None) {
            if (job.cover == FaxJob::Cover::Local)
                ini.writeString(cover, QStringLiteral("File"), job.coverPageFile);
            ini.writeString(cover, QStringLiteral("Subject"), job.subject);
            ini.writeString(cover, QStringLiteral("Note"), job.note);
            for (const auto& [key, value] : job.coverFields)
                if (!value.isEmpty())
                    ini.writeString(cover, key, value);
        }
        batch.commit();
    } catch (const IniFileError& e) {
        // Without its job file the PDF would stay in the outbox with no number to send it to.
        QFile::remove(pdf.fileName());
        result.errorText = e.text();
        return result;
    }
    result.ok = true;
    // Tells the caller that the fax is waiting and has not gone out; the reference is the path of
    // the job file.
    result.queued = true;
    result.reference = jobFile;
    return result;
}

std::unique_ptr<FaxTransport> MakeFaxTransport(std::function<QString()> outboxFolder)
{
    // With sendfax found, the outbox function is not used at all.
    const QString sendfax = SendfaxTransport::Find();
    if (!sendfax.isEmpty())
        return std::make_unique<SendfaxTransport>(sendfax);
    return std::make_unique<OutboxFaxTransport>(std::move(outboxFolder));
}

bool IsFaxAvailable()
{
    return hasService<FaxTransport>();
}

} // namespace qm
