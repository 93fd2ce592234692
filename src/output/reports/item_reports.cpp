/*
 * Lays out three item reports, each wholly in its constructor: columns are declared, the page
 * heading printed, then the item list is walked and each item's row put cell by cell. Cells must
 * be put in the order the columns were added, as every put fills the next column. The sales report
 * first gathers document lines into sums by item code and then looks the sums up per item. Amounts
 * from documents entered under the other tax setting pass through AmountForCompany on the way into
 * those sums, so that a column adds like with like.
 */
#include "output/reports/item_reports.h"

#include "core/text_codec.h"
#include "output/reports/report_data.h"
#include "output/reports/report_settings.h"
#include "store/tollis_system.h"

#include <QHash>

namespace qm {

namespace {

// Takes the system as an argument because it runs while the base class's arguments are worked out,
// before System() can be called.
QString inclusiveTitle(const QString& lead, const TTollisSystem& system)
{
    return lead + (system.Company().GST_Inclusive ? QStringLiteral(" (incl ") : QStringLiteral(" (excl "))
           + system.TaxName() + QLatin1Char(')');
}

// n / d rounded to a whole number, halves away from zero.
qint64 divideRounded(__int128 n, __int128 d)
{
    // A negative divisor hands its sign to n, so the rounding below deals with d > 0. With n =
    // 550000 and d = 100000, (550000 + 50000) / 100000 gives 6; n = -550000 gives -6, because the
    // half is added to the size and the sign put back afterwards.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const __int128 half = d / 2;
    const __int128 q = n >= 0 ? (n + half) / d : -((-n + half) / d);
    return qint64(q);
}

} // namespace

// Putting tax in multiplies by (100000 + rate) / 100000; taking it out divides by the same factor.
// At rate 10000, an amount of 10000 becomes 11000, and 11000 becomes 10000 again. The product is
// formed in 128 bits, since an amount times 100000 can pass the 64-bit range.
Money AmountForCompany(Money amount, qint64 rate, bool documentInclusive, bool companyInclusive)
{
    if (documentInclusive == companyInclusive || rate == 0)
        return amount;
    if (companyInclusive)
        return divideRounded(__int128(amount) * (100000 + rate), 100000);
    return divideRounded(__int128(amount) * 100000, 100000 + rate);
}

TRptPriceList::TRptPriceList(const ReportContext& context)
    : TReport(context, inclusiveTitle(QStringLiteral("Price List"), *context.system), context.system->Country())
{
    const TTollisSystem& system = System();
    ReportBuild build(*this);
    SetWrapCells(true);
    AddColumn(ckText, QStringLiteral("Item Code"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Description"), 3.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Unit of Sale"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, system.TaxName() + QStringLiteral(" Code"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Unit Price"), 0.75, NoTotals, NoWrap, Ruled);
    PrintPageHeading();
    for (const Item_Rec* item : system.Items()) {
        const QString tax = system.TaxCategories().CodeByLRN(item->Tax_Category);
        PutString(item->Code.text());
        PutString(FromWin1252(item->Description));
        PutString(item->Unit_of_Sale.text());
        // PutString leaves the record's cell empty for an empty text; the single blank keeps it a
        // text cell when no code is found.
        PutString(tax.isEmpty() ? QStringLiteral(" ") : tax);
        PutMoney(false, item->Unit_Price);
        EndLine();
        HalfLine();
    }
    BlankLine();
}

TRptItemDetails::TRptItemDetails(const ReportContext& context)
    : TReport(context, QStringLiteral("Item Details"), context.system->Country())
{
    const TTollisSystem& system = System();
    ReportBuild build(*this);
    AddColumn(ckText, QStringLiteral("Item Code"), 1.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Description"), 5.0, NoTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Unit Price"), 1.0, NoTotals, NoWrap, Ruled);
    PrintPageHeading();
    for (const Item_Rec* item : system.Items()) {
        PutString(item->Code.text());
        PutString(FromWin1252(item->Description));
        PutMoney(false, item->Unit_Price);
        EndLine();
        HalfLine();
    }
    BlankLine();
}

namespace {

// What one item sold (or was credited) in the report's windows.
struct SalesSums
{
    // Index 0 is the as-at month, 1 and 2 the months before it. The year sums below include these
    // three months too.
    qint64 quantity[3] = {0, 0, 0};
    Money amount[3] = {0, 0, 0};
    qint64 yearQuantity = 0;
    Money yearAmount = 0;
    // Set by any line within the twelve months, even when its amounts cancel to zero, so a credits
    // row is shown whenever there was a credit.
    bool any = false;

    void add(int months, qint64 qty, Money amount_)
    {
        // Twelve months: the as-at month and the eleven before it.
        if (months < 0 || months > 11)
            return;
        any = true;
        if (months <= 2) {
            quantity[months] += qty;
            amount[months] += amount_;
        }
        yearQuantity += qty;
        yearAmount += amount_;
    }
};

struct ItemSales
{
    SalesSums sold;
    SalesSums credited;
};

// The rate of each tax category by record number, read once: the list is
// by code, so a look-up per line would walk it.
QHash<qint32, Money> taxRates(const TTollisSystem& system)
{
    QHash<qint32, Money> rates;
    // Where two categories share a record number the first one in the list counts.
    for (const Tax_Rec* tax : system.TaxCategories())
        if (!rates.contains(tax->LRN))
            rates.insert(tax->LRN, tax->Rate);
    return rates;
}

// The first day of the month months before the as-at month (0: its own). The
// report's month columns begin on such days, and a document dated before the
// eleventh is more than twelve months back.
Date firstDayOfMonthBefore(Date asAt, int months)
{
    // As at 15 March 2024, months = 0 gives 1 March 2024 and months = 11 gives 1 April 2023, the
    // start of the twelve-month window.
    int day = 0, month = 0, year = 0;
    DateToDMY(asAt, day, month, year);
    if (months > 0)
        DecMonthYear(month, year, months);
    return DMYToDate(1, month, year);
}

// The sums are keyed by the lines' own codes, which stay as they are while the
// report is built: no line makes a copy of its code.
using SalesByCode = QHash<QByteArrayView, ItemSales>;

// A template because invoices and credit notes have separate header and line types that share the
// field names used here.
template <class Header>
void gatherSales(const TTollisSystem& system, const QHash<qint32, Money>& rates, const Header& document, Date asAt,
                 Date firstDay, bool credit, SalesByCode& sums)
{
    // Decided on the header alone, so a document without a number, voided or outside the window
    // costs no walk over its lines.
    if (document.Reference_No == 0 || document.DateVoided != 0 || document.Date > asAt || document.Date < firstDay)
        return;
    const int months = MonthsBetween(asAt, document.Date);
    if (months > 11)
        return;
    const bool companyInclusive = system.Company().GST_Inclusive;
    for (const auto* line = document.First_Line.get(); line; line = line->Next.get()) {
        // A tax group that matches no category counts as rate 0, which leaves the line's amount
        // unchanged.
        const Money amount = AmountForCompany(line->Amount, rates.value(line->Tax_Group, 0), document.GST_Inclusive,
                                              companyInclusive);
        // The first line with a code creates its entry with zero sums. The reference is used at
        // once, since a later insertion may move the entries.
        ItemSales& item = sums[line->Item_Code.view()];
        (credit ? item.credited : item.sold).add(months, line->Quantity, amount);
    }
}

} // namespace

TRptItemSales::TRptItemSales(const ReportContext& context, Date asAt)
    : TReport(context, inclusiveTitle(QStringLiteral("Item Sales"), *context.system), context.system->Country())
{
    // This report is set smaller than the others; its sizes are kept with
    // its own settings.
    TReportSettings& settings = Settings();
    settings.StandardFont.Size = 6;
    settings.HeadingFont.Size = 8;
    settings.PageHeaderFont.Size = 12;
    // The base constructor has already taken its font and line height from the sizes as loaded.
    // They must be taken again, before anything is printed, or the rows would be spaced for the
    // old size.
    ApplySettingsFonts();

    const TTollisSystem& system = System();
    ReportBuild build(*this);
    AddHeader(QStringLiteral("As at ") + HeaderDate(asAt), rsCentre);
    AddColumn(ckText, QStringLiteral("Item Code"), 0.75, NoTotals, NoWrap, Ruled);
    AddColumn(ckText, QStringLiteral("Description"), 1.25, NoTotals, NoWrap, Ruled);
    QString monthCaptions[3];
    for (int m = 0; m < 3; ++m)
        monthCaptions[m] = FormatJulDate(firstDayOfMonthBefore(asAt, m), u"nnn yy ");
    // The column order here and the order of the puts in putSums must stay the same: three month
    // quantities, the year's quantity, three month amounts, the year's amount. A put into a column
    // of another kind throws.
    for (const QString& caption : monthCaptions)
        AddColumn(ckQuantity, caption + QStringLiteral(" Qty"), 0.5, WithTotals, NoWrap, Ruled);
    AddColumn(ckQuantity, QStringLiteral("Last 12 Months Qty"), 0.65, WithTotals, NoWrap, Ruled);
    for (const QString& caption : monthCaptions)
        AddColumn(ckMoney, caption + QStringLiteral(" Amount"), 0.55, WithTotals, NoWrap, Ruled);
    AddColumn(ckMoney, QStringLiteral("Last 12 Months Amount"), 0.65, WithTotals, NoWrap, Ruled);
    PrintPageHeading();

    SalesByCode sums;
    const QHash<qint32, Money> rates = taxRates(system);
    const Date firstDay = firstDayOfMonthBefore(asAt, 11);
    for (const Invoice_Header_Rec* invoice : system.Invoices())
        gatherSales(system, rates, *invoice, asAt, firstDay, false, sums);
    for (const Credit_Note_Header_Rec* credit : system.CreditNotes())
        gatherSales(system, rates, *credit, asAt, firstDay, true, sums);

    // With addToTotals the signed figures go into the column totals. An item with 10 sold and 2
    // credited prints 10, -2 and 8; the first two rows bring the total to 8, and the net row is
    // put with false so that it isn't counted again.
    const auto putSums = [this](const SalesSums& s, int sign, bool addToTotals) {
        for (qint64 q : s.quantity)
            PutQuantity(addToTotals, sign * q);
        PutQuantity(addToTotals, sign * s.yearQuantity);
        for (Money a : s.amount)
            PutMoney(addToTotals, sign * a);
        PutMoney(addToTotals, sign * s.yearAmount);
    };

    for (const Item_Rec* item : system.Items()) {
        // An item without sales gets default sums, so it still has a row, of zeros.
        const ItemSales found = sums.value(item->Code.view());
        PutString(item->Code.text());
        PutString(FromWin1252(item->Description));
        putSums(found.sold, 1, true);
        EndLine();
        if (found.credited.any) {
            PutString(QStringLiteral("  Credits:"));
            PutString(QStringLiteral(" "));
            putSums(found.credited, -1, true);
            // The printed label leans on the item row above; the record
            // names its item.
            SetRecordText(0, item->Code.text());
            // Must follow the puts, which would overwrite the record's cell, and come before
            // EndLine, which moves the cells into the record.
            SetRecordText(1, QStringLiteral("Credits"));
            EndLine();
            RuleTotalColumns();
            SalesSums net = found.sold;
            for (int m = 0; m < 3; ++m) {
                net.quantity[m] -= found.credited.quantity[m];
                net.amount[m] -= found.credited.amount[m];
            }
            net.yearQuantity -= found.credited.yearQuantity;
            net.yearAmount -= found.credited.yearAmount;
            PutString(QStringLiteral("  Total:"));
            PutString(QStringLiteral(" "));
            putSums(net, 1, false);
            // Sales less credits: the two records above hold it already.
            EndPrintedLine();
            HalfLine();
        }
        HalfLine();
    }
    PrintGrandTotals();
    BlankLine();
}

} // namespace qm
