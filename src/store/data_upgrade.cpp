/*
 * Brings a company read from an older file up to the present meaning of its records, working on
 * the objects in memory. UpgradeCompanyData holds the file's version against a rising series of
 * limits and runs each step whose limit it falls under: a version 6 file skips the address step
 * but gets the folder, quantity, receipt, tax rate and registration steps. The folder renaming
 * acts on the disk at once. What it cannot do is collected, traced and returned, and the
 * conversion goes on.
 */
#include "store/data_upgrade.h"

#include "settings/debug_trace.h"
#include "store/tollis_system.h"
#include "store/upgrade_steps.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qm {

namespace {

// The latest date of a document list: the first document's date, then every
// later date of a numbered document, in record-number order.
template <class List> Date latestDocumentDate(const List& documents)
{
    // The 0 of an empty list loses to today's date in the std::max that uses it.
    if (documents.isEmpty()) return 0;
    Date latest = documents.At(0)->Date;
    for (const auto* document : documents)
        if (document->Reference_No != 0 && document->Date > latest) latest = document->Date;
    return latest;
}

// The folder of the documents folder whose name is the code, ignoring the
// case of ASCII letters as the file systems the old files came from did; an
// exact upper-case match is preferred.
QString findCustomerFolder(const QDir& documents, const QString& code)
{
    const QString upper = code.toUpper();
    // On a file system that ignores case this succeeds for a folder in any spelling, and the
    // upper-case name is returned instead of the one on disk.
    if (QFileInfo(documents.filePath(upper)).isDir()) return upper;
    const QStringList entries = documents.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(code, Qt::CaseInsensitive) == 0) return entry;
    return QString();
}

void moveCustomerFolders(TTollisSystem& system, const QString& documentsFolder, UpgradeReport& report)
{
    // A company without a documents folder has nothing to rename, which is not reported as a
    // problem.
    if (documentsFolder.isEmpty() || !QFileInfo(documentsFolder).isDir()) return;
    const QDir documents(documentsFolder);
    for (const TCustomer* customer : system.Customers()) {
        const QString code = customer->Rec.Code.text();
        if (code.isEmpty()) continue;
        // The code is about to be used as part of a path; one such as A/B or .. would lead to a
        // different folder than the customer's own.
        if (!IsPlainFolderName(code)) {
            report.problems << QStringLiteral(
                                   "The documents folder of customer %1 was left alone: its code is not "
                                   "a plain folder name.")
                                   .arg(code);
            continue;
        }
        const QString from = findCustomerFolder(documents, code);
        if (from.isEmpty()) continue;
        // The new name comes from the record number, padded to eight digits: number 42 gives
        // C00000042.
        const QString to = QString::asprintf("C%08d", customer->Rec.LRN);
        if (from == to) continue;
        // An existing target is neither merged nor replaced; the old folder then keeps its name
        // and the problem is reported.
        if (QFileInfo::exists(documents.filePath(to)) || !QDir(documentsFolder).rename(from, to))
            report.problems << QStringLiteral("The documents folder %1 could not be renamed to %2.")
                                   .arg(documents.filePath(from), documents.filePath(to));
    }
}

template <class List> void forEachDocument(List& list, auto&& step)
{
    for (auto* document : list)
        step(*document);
}

template <class Header> void recordLineTaxRates(Header& document, const TTax_Categories& taxes)
{
    // The document owns its lines through First_Line and Next; the walk only borrows them.
    for (auto* line = document.First_Line.get(); line; line = line->Next.get())
        line->Tax_Rate = qint32(taxes.RateByCode(taxes.CodeByLRN(line->Tax_Group)));
}

} // namespace

bool IsPlainFolderName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Both kinds of slash and the colon are refused on every platform, as are control characters:
    // A\B and AB:1 fail, AB 1 passes.
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20) return false;
    return true;
}

UpgradeReport UpgradeCompanyData(TTollisSystem& system, qint32 version, const QString& documentsFolder,
                                 Date today)
{
    // The version number alone guards the steps, so a second call with the same old version would
    // run them again on records already converted.
    const TProcLogger log = LogEnter(QStringLiteral("UpgradeCompanyData"));
    UpgradeReport report;
    Company_Rec& company = system.Company();

    if (version < 2)
        for (TCustomer* customer : system.Customers())
            SplitContactName(customer->Rec);

    if (version < 3) {
        forEachDocument(system.Invoices(), [](auto& d) { UndoDiscountsInPrices(d); });
        forEachDocument(system.CreditNotes(), [](auto& d) { UndoDiscountsInPrices(d); });
    }

    // Today is the lower bound; a document dated later than today raises the date further.
    if (version < 5)
        company.Latest_Date =
            std::max({today, latestDocumentDate(system.Invoices()), latestDocumentDate(system.CreditNotes()),
                      latestDocumentDate(system.Receipts())});

    if (version < 6) {
        // Read before the company's own address is converted, then used for the customers and
        // invoices alike.
        const quint8 country = company.Country;
        PostcodeIntoAddress(company);
        for (TCustomer* customer : system.Customers())
            PostcodeIntoAddress(customer->Rec, country);
        forEachDocument(system.Invoices(), [country](auto& d) { PostcodeIntoAddress(d, country); });
    }

    if (version < 7) {
        moveCustomerFolders(system, documentsFolder, report);
        forEachDocument(system.Invoices(), [](auto& d) { QuantitiesTimesTen(d); });
        forEachDocument(system.Quotes(), [](auto& d) { QuantitiesTimesTen(d); });
        forEachDocument(system.CreditNotes(), [](auto& d) { QuantitiesTimesTen(d); });
    }

    if (version < 8) {
        company.LetterHead_Height = 25;
        forEachDocument(system.Receipts(), [](auto& d) { ConvertReceiptTotals(d); });
    }

    if (version < 10) {
        const TTax_Categories& taxes = system.TaxCategories();
        forEachDocument(system.Invoices(), [&](auto& d) { recordLineTaxRates(d, taxes); });
        forEachDocument(system.Quotes(), [&](auto& d) { recordLineTaxRates(d, taxes); });
        forEachDocument(system.CreditNotes(), [&](auto& d) { recordLineTaxRates(d, taxes); });
    }

    // Unlike the tests above, this one includes its limit: version 16 is converted, 17 is not.
    // Each document's flag is overwritten with the company's present one.
    if (version <= 16) {
        const bool registered = company.GST_Registered;
        forEachDocument(system.Invoices(), [registered](auto& d) { d.GST_Registered = registered; });
        forEachDocument(system.Quotes(), [registered](auto& d) { d.GST_Registered = registered; });
        forEachDocument(system.CreditNotes(), [registered](auto& d) { d.GST_Registered = registered; });
    }

    for (const QString& problem : report.problems)
        DebugMsg(problem);
    return report;
}

} // namespace qm
