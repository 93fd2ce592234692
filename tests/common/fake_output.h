#pragma once

// Printers and a mail program that keep what they were given, for the tests
// of everything that prints or sends.

#include "common/test_support.h"
#include "platform/mail_client.h"
#include "platform/printers.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

namespace qm::test {

// Printers that print into images, so a print job runs the painter; with a
// PDF folder each job is also written there as a PDF file ("job1.pdf"...),
// painted as a printer would paint it.
class FakePrinters : public Printers
{
public:
    QStringList names{QStringLiteral("Office Laser"), QStringLiteral("Label Printer")};
    QString defaultName = QStringLiteral("Office Laser");
    QMap<QString, QStringList> bins;
    QMap<QString, QString> defaultBins;
    bool fail = false;
    QString pdfFolder;
    struct Job
    {
        QString printer;
        QString title;
        int pages = 0;
        bool blackOnly = false;
        QSizeF paper;
        bool landscape = false;
        QString paperSource;
        bool fromPrintableOrigin = false;
        QString pdf;
    };
    QList<Job> jobs;

    QStringList binNames(const QString& printer) const override { return bins.value(printer); }
    QString defaultBinName(const QString& printer) const override { return defaultBins.value(printer); }

protected:
    QStringList queueNames() const override { return names; }
    QString defaultQueueName() const override { return defaultName; }
    bool printOnQueue(const PrintJob& job) override
    {
        if (fail || !names.contains(job.printerName))
            return false;
        QSizeF paper = job.pageSizeInches;
        if (job.landscape)
            paper.transpose();
        for (int page = 0; page < job.pageCount; ++page) {
            QImage sheet(int(paper.width() * 50), int(paper.height() * 50), QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter painter(&sheet);
            job.paintPage(painter, page, QRectF(QPointF(0, 0), QSizeF(sheet.size())));
        }
        QString pdf;
        if (!pdfFolder.isEmpty()) {
            pdf = pdfFolder + QStringLiteral("/job%1.pdf").arg(jobs.size() + 1);
            QPdfWriter writer(pdf);
            writer.setResolution(1200);
            writer.setPageSize(QPageSize(job.pageSizeInches, QPageSize::Inch));
            writer.setPageOrientation(job.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            writer.setPageMargins(QMarginsF());
            QPainter painter(&writer);
            const QRectF sheet(QPointF(0, 0), paper * writer.resolution());
            for (int page = 0; page < job.pageCount; ++page) {
                if (page > 0)
                    writer.newPage();
                painter.save();
                job.paintPage(painter, page, sheet);
                painter.restore();
            }
        }
        jobs.append({job.printerName, job.title, job.pageCount, job.blackOnly, job.pageSizeInches, job.landscape,
                     job.paperSource, job.fromPrintableOrigin, pdf});
        return true;
    }
    // The pages of a PDF file as poppler's pdfinfo counts them.
    static int pageCount(const QString& file)
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        if (!info.waitForFinished(30000))
            return 0;
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromUtf8(info.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    // A PDF handed to the queue as it is: kept as the job's PDF.
    bool submitPdfOnQueue(const QString& printer, const QString& file, const QString& title,
                          const QString& paperSource) override
    {
        if (fail || !names.contains(printer))
            return false;
        QString pdf;
        if (!pdfFolder.isEmpty()) {
            pdf = pdfFolder + QStringLiteral("/job%1.pdf").arg(jobs.size() + 1);
            if (!QFile::copy(file, pdf))
                return false;
        }
        Job job;
        job.printer = printer;
        job.title = title;
        job.pages = pageCount(file);
        job.paperSource = paperSource;
        job.pdf = pdf;
        jobs.append(job);
        return true;
    }
};

// A mail program that keeps what it was handed, with the attachments' bytes
// as they were at that moment.
class FakeMail : public MailClient
{
public:
    bool ok = true;
    QList<MailMessage> sent;
    QList<QByteArray> attached;
    MailHandOff compose(const MailMessage& message) override
    {
        sent.append(message);
        for (const QString& file : message.attachments)
            attached.append(readAll(file));
        MailHandOff handOff;
        handOff.outcome = MailHandOff::Outcome::Done;
        handOff.exitCode = ok ? 0 : 1;
        return handOff;
    }
};

} // namespace qm::test
