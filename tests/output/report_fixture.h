#pragma once

// The small company every report test runs against, and the program around
// it: a data root of its own, fake printers and mail program, a fixed clock
// and scripted answers.

#include "common/fake_output.h"
#include "common/test_support.h"
#include "frame/scripted_responder.h"
#include "frame/shared_dialogs.h"
#include "output/reports/report.h"
#include "output/reports/report_settings.h"
#include "platform/clock.h"
#include "platform/mail_client.h"
#include "platform/printers.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "settings/company_settings.h"
#include "settings/dir_manager.h"
#include "store/tollis_system.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace qm::test {

inline void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline Date d24(int day, int month)
{
    return d(day, month, 2024);
}

// The small company of the report tests (an Australian company, GST
// registered, prices without tax, thirty-day aging, session date 31/03/2024):
//   customers ACME (1), BETA (2, "Beta & Sons"), CASH (3, the cash-sale
//   customer), OLD (4, tagged for deletion), ZED (5, a name with quotes);
//   tax G 10 % (account 2200) and F 0 %; terms N30; items GADG, SVC, WID;
//   invoices 1001 ACME 15/01 1,100.00 unpaid; 1002 ACME 10/03 500.00, 200.00
//   paid; 1003 BETA 28/02 220.00 tax-inclusive; a BETA draft 25/03 110.00;
//   1004 ACME 05/03 330.00 voided; 1005 ZED 01/02 440.00 paid by cheque;
//   1006 OLD 01/03 99.00; 1007 ACME 10/03/2023 27.50 and 1008 ACME 01/04/2023
//   55.00, both paid;
//   receipts 1 ACME 20/03 200.00 EFTPOS; 2 ZED 05/02 440.00 cheque; 3 ACME
//   22/03 50.00 cheque voided; 4 BETA 25/03 30.00 cheque unallocated; 5 ACME
//   01/04/2023 82.50 cash;
//   credit note 1 BETA 29/02 22.00; quotes 1 ACME 330.00 and 2 ZED 110.00.
void BuildReportCompany(TTollisSystem& sys);

// Records as the report company's are made, for tests that add their own.
struct ReceiptLine
{
    qint32 invoice;
    Money amount;
};
void addReceipt(TTollisSystem& sys, qint32 customer, qint32 number, Date date, quint8 method, Money total,
                QList<ReceiptLine> lines, Date voided = 0, const char* bank = "", const char* cheque = "");
void addEntry(TTollisSystem& sys, qint32 customer, Date date, quint8 type, qint32 document, qint32 reference,
              Money amount, bool voided = false);

// The program around the reports.
struct OutputFixture
{
    QTemporaryDir dir;
    RegistryFolders folders{dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("home"))};
    ServiceInstall<RegistryFolders> registryInstall{folders};
    std::optional<TDirManager> dirs;
    std::optional<ServiceInstall<TDirManager>> dirsInstall;
    TCompanySettings companySettings{[this] { return dir.filePath(QStringLiteral("COMPANY.INI")); }};
    ServiceInstall<TCompanySettings> companySettingsInstall{companySettings};
    TTollisSystem system;
    ServiceInstall<TTollisSystem> systemInstall{system};
    FakePrinters printers;
    ServiceInstall<Printers> printersInstall{printers};
    FakeMail mail;
    ServiceInstall<MailClient> mailInstall{mail};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    FixedClock clock{QDateTime(QDate(2024, 4, 2), QTime(14, 5))};
    ServiceInstall<Clock> clockInstall{clock};

    OutputFixture()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        dirs.emplace(dir.filePath(QStringLiteral("bin/Qmark")));
        dirsInstall.emplace(*dirs);
        BuildReportCompany(system);
        // Every test starts from the default report settings.
        ReportSettings().Forget();
    }

    ReportContext context() const
    {
        ReportContext c;
        c.system = const_cast<TTollisSystem*>(&system);
        c.companyName = QStringLiteral("Harbour Supplies Pty Ltd");
        c.reportsFolder = dirs->GetReportsFolder();
        c.printedAt = clock.now();
        c.printers = printers.printerNames();
        c.defaultPrinter = printers.defaultPrinterName();
        return c;
    }
    QString reportsFolder() const { return dirs->GetReportsFolder(); }
};

// The text of one stored row, each cell as the CSV export writes it.
QStringList StoredRow(const TReport& report, int row);
// The whole CSV file of a report, as lines without their CR LF.
QStringList CsvLines(const TReport& report, const QString& fileName);
// A CSV file read back by RFC 4180: its records, each a list of fields
// (quotes undone, line breaks inside a field kept as CR LF).
QList<QStringList> ReadCsv(const QString& fileName);

} // namespace qm::test
