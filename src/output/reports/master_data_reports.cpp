#include "output/reports/master_data_reports.h"

#include "core/money.h"
#include "core/text_helpers.h"
#include "output/reports/report_data.h"
#include "store/document_rules.h"
#include "store/payment_terms_rules.h"
#include "store/tollis_system.h"

#include <QHash>
#include <QMap>

namespace qm {

TRptTaxCategories::TRptTaxCategories(const ReportContext& context)
    : TReport(context, context.system->TaxName() + QStringLiteral(" Category List"), context.system->Country())
{
    const TTollisSystem& system = System();
    ReportBuild build(*this);
    AddColumn(ckText, QStringLiteral("Code"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Description"), 3.5, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Rate"), 1.5, NoTotals, NoWrap, Ruled);
    PrintPageHeading();
    for (const Tax_Rec* tax : system.TaxCategories()) {
        PutString(tax->Code.text());
        PutString(tax->Description.text());
        PutString(PercentText(tax->Rate));
        EndLine();
        HalfLine();
    }
    BlankLine();
}

TRptTerms::TRptTerms(const ReportContext& context)
    : TReport(context, QStringLiteral("Payment Terms List"), context.system->Country())
{
    const TTollisSystem& system = System();
    ReportBuild build(*this);
    SetWrapCells(true);
    AddColumn(ckText, QStringLiteral("Code"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Description"), 2.5, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Details"), 3.5, NoTotals, NoWrap, Ruled);
    PrintPageHeading();
    for (const Payment_Terms_Rec* terms : system.PaymentTerms()) {
        PutString(terms->Code.text());
        PutString(terms->Description.text());
        PutString(PaymentTermsDesc(terms));
        EndLine();
        HalfLine();
    }
    BlankLine();
}

namespace {

// n / d rounded to a whole number, halves away from zero.
Money roundedQuotient(__int128 n, __int128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const __int128 half = d / 2;
    return Money(n >= 0 ? (n + half) / d : -((-n + half) / d));
}

} // namespace

QList<ChartBalance> ChartBalancesAt(const TTollisSystem& system, Date asAt)
{
    // What receipts dated after the as-at date paid on each invoice: at the
    // as-at date that part was still owed.
    QHash<qint32, Money> paidLater;
    for (const Receipt_Header_Rec* receipt : system.Receipts()) {
        if (receipt->DateVoided != 0 || receipt->Date <= asAt)
            continue;
        for (const Receipt_Detail_Rec* line = receipt->First_Line.get(); line; line = line->Next.get())
            if (line->Payment_Amount > 0)
                paidLater[line->Invoice] += line->Payment_Amount;
    }
    QHash<qint32, const Tax_Rec*> taxes;
    for (const Tax_Rec* tax : system.TaxCategories())
        taxes.insert(tax->LRN, tax);
    const bool registered = system.Company().GST_Registered;

    QHash<QString, Money> totals;
    QHash<QString, __int128> shares;
    for (const Invoice_Header_Rec* invoice : system.Invoices()) {
        if (invoice->DateVoided != 0 || invoice->Date > asAt)
            continue;
        // The open part is open / total of each line; with no total there
        // is no part to take.
        if (invoice->Invoice_Total == 0)
            continue;
        const __int128 open = __int128(paidLater.value(invoice->LRN)) + invoice->Balance;
        // Shares in units of 1 / (100000 × total) cent, so the tax at a rate
        // in thousandths of a per cent stays exact until the rounding.
        const __int128 denominator = __int128(100000) * invoice->Invoice_Total;
        shares.clear();
        for (const Invoice_Detail_Rec* line = invoice->First_Line.get(); line; line = line->Next.get()) {
            shares[StripZeroDecimals(line->Account_Code.text())] += __int128(line->Amount) * 100000 * open;
            if (registered) {
                if (const Tax_Rec* tax = taxes.value(line->Tax_Group, nullptr))
                    shares[StripZeroDecimals(tax->Account_Code.text())] +=
                        __int128(line->Amount) * line->Tax_Rate * open;
            }
        }
        // An account gets a row only for something it holds.
        for (auto it = shares.cbegin(); it != shares.cend(); ++it)
            if (const Money share = roundedQuotient(it.value(), denominator); share != 0)
                totals[it.key()] += share;
    }

    // Shorter codes before longer ones: by the code right-aligned in ten
    // characters.
    QMap<QString, QString> ordered;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        ordered.insert(it.key().rightJustified(10, QLatin1Char(' ')) + QChar(0) + it.key(), it.key());
    QList<ChartBalance> out;
    for (const QString& code : std::as_const(ordered)) {
        QString printed = code;
        printed.remove(QLatin1Char(' '));
        out.append({printed, totals.value(code)});
    }
    return out;
}

TRptChartBalances::TRptChartBalances(const ReportContext& context, Date asAt)
    : TReport(context, QStringLiteral("Chart Balances"), context.system->Country())
{
    TTollisSystem& system = System();
    BalancesAsAt balances(system, asAt);
    ReportBuild build(*this);
    AddHeader(QStringLiteral("As at ") + HeaderDate(asAt), rsCentre);
    AddColumn(ckText, QStringLiteral("Chart Code"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Chart Name"), 4.5, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Debit"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Credit"), 0.75, NoTotals, NoWrap, Ruled);
    PrintPageHeading();

    const QList<ChartBalance> accounts = ChartBalancesAt(system, asAt);
    // What the debtors owe is the sum of the accounts' shares; the total row
    // adds up each column, so both sides show the same amount.
    Money debtors = 0;
    for (const ChartBalance& account : accounts)
        debtors += account.total;
    PutString(QString());
    PutString(QStringLiteral("Debtors"));
    PutMoney(false, debtors);
    PutEmpty();
    EndLine();
    HalfLine();
    Money credits = 0;
    for (const ChartBalance& account : accounts) {
        PutString(account.code);
        PutString(system.Chart().AccountDescription(account.code));
        PutEmpty();
        PutMoney(false, account.total);
        credits += account.total;
        EndLine();
        HalfLine();
    }
    BlankLine();
    BlankLine();
    PutString(QString());
    PutString(QStringLiteral("TOTAL"));
    PutMoney(false, debtors);
    PutMoney(false, credits);
    // A sum of the rows above, like the totals the other reports print.
    EndPrintedLine();
}

} // namespace qm
