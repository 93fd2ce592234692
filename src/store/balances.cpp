#include "store/balances.h"

#include "core/checks.h"
#include "store/save_reuse.h"
#include "store/tollis_system.h"

#include <QHash>

#include <functional>
#include <vector>

namespace qm {

namespace {

bool countsInBalance(const Ledger_Rec& entry)
{
    return entry.Document_Type != ldQuote && entry.Document_Type != ldLetter &&
           entry.Document_Type != ldStatement && !entry.Voided;
}

// A month and year moved by months, as the date routines count them.
Date monthsBack(Date date, int months)
{
    int d = 0, m = 0, y = 0;
    DateToDMY(date, d, m, y);
    if (m == 0) return date;
    const int extra = std::max(0, d - 28);
    DecMonthYear(m, y, months);
    return DMYToDate(std::min(d, 28), m, y) + extra;
}

QString monthCaption(Date date, int monthsBackBy)
{
    int d = 0, m = 0, y = 0;
    DateToDMY(date, d, m, y);
    if (m == 0) return QString();
    DecMonthYear(m, y, monthsBackBy);
    return FormatJulDate(DMYToDate(1, m, y), u"nnn yy");
}

} // namespace

namespace {

// Ages the entries of the customer's run in the ledger that starts at first
// (-1 when it has none), and leaves on each entry that counts its running
// balance, as the customer's ledger view does. Letters, statements and voided
// entries count in neither, so the view need not be built for this.
void ageLedgerRun(const TLedger& ledger, const Customer_Rec& rec, int first, Date asAt, TAgedBalances& aged)
{
    if (first < 0) return;
    Money running = rec.Opening_Balance;
    for (int i = first; i < ledger.Count(); ++i) {
        Ledger_Rec* entry = ledger.At(i);
        if (entry->Customer != rec.LRN) break;
        if (!countsInBalance(*entry)) continue;
        running = AddMoney(running, entry->Amount);
        entry->Running_Balance = running;
        if (entry->Date > asAt) continue;
        if (!entry->First_Detail) {
            PlaceAgedAmount(aged, entry->Date, entry->Amount);
            continue;
        }
        for (const Ledger_Detail_Rec* d = entry->First_Detail.get(); d; d = d->Next.get())
            PlaceAgedAmount(aged, std::min(d->Date, asAt), d->Amount);
    }
}

void startCustomerAging(const TTollisSystem& system, const Customer_Rec& rec, Date asAt, TAgedBalances& aged)
{
    if (asAt < 1) throw Exception(QStringLiteral("AsAtDate is zero in UpdateCustomerBalances"));
    const quint8 setting = system.Company().Preferred_Aging_Period;
    StartAging(aged, setting, asAt);
    PlaceOpeningBalance(aged, setting, asAt,
                        OpeningBalance{rec.Opening_Balance_Date, rec.Opening_Balance,
                                       rec.Opening_Minus_1_Balance, rec.Opening_Minus_2_Balance,
                                       rec.Opening_Minus_3_Balance});
}

void keepBalances(Customer_Rec& rec, const TAgedBalances& aged)
{
    rec.Current_Balance = aged.Balances[3];
    rec.Minus_1_Balance = aged.Balances[2];
    rec.Minus_2_Balance = aged.Balances[1];
    rec.Minus_3_Balance = aged.Balances[0];
    // The four periods together: the aged total, whose every sum was checked.
    rec.Total_Balance = aged.Total;
    rec.Aged_Total = aged.Total;
}

} // namespace

void UpdateCustomerBalances(TTollisSystem& system, TCustomer& customer, Date asAt, TAgedBalances& aged)
{
    startCustomerAging(system, customer.Rec, asAt, aged);
    const int first = FirstLedgerIndex(system.Ledger(), customer.Rec.LRN);
    // The customer may be a copy being edited: the list's own record keeps
    // the index, as a ledger view would leave it.
    if (TCustomer* own = system.Customers().FindByCode(customer.Code()); own && own->Rec.LRN == customer.Rec.LRN)
        own->Rec.First_Ledger_Index = first;
    ageLedgerRun(system.Ledger(), customer.Rec, first, asAt, aged);
}

void RefreshCustomerBalance(TTollisSystem& system, TCustomer& customer, Date asAt)
{
    TAgedBalances aged;
    UpdateCustomerBalances(system, customer, asAt, aged);
    keepBalances(customer.Rec, aged);
}

void RefreshAllBalances(TTollisSystem& system, Date asAt)
{
    // Every customer here is the list's own, so no search by code is needed
    // to keep its index; this runs on every change of company or date.
    const TLedger& ledger = system.Ledger();
    const TCustomers& customers = system.Customers();
    const int count = customers.Count();
    // Raised here, as the first customer's aging would, not on the threads.
    if (count > 0 && asAt < 1) throw Exception(QStringLiteral("AsAtDate is zero in UpdateCustomerBalances"));
    // A large company's customers are found in the ledger, then aged, on
    // several threads at once, each thread a share of the customers.
    static constexpr int CustomersWorthThreads = 2000;
    static constexpr int Shares = 8;
    const bool threads = count >= CustomersWorthThreads;
    const auto inShares = [&](const std::function<void(int, int)>& work) {
        if (!threads) {
            work(0, count);
            return;
        }
        std::vector<std::function<void()>> shares;
        for (int share = 0; share < Shares; ++share)
            shares.push_back([&work, share, count] { work(count * share / Shares, count * (share + 1) / Shares); });
        RunJobsInParallel(shares, true, Shares);
    };
    inShares([&](int from, int to) {
        for (int i = from; i < to; ++i) {
            Customer_Rec& rec = customers.At(i)->Rec;
            rec.First_Ledger_Index = ledger.FirstIndexOfCustomer(rec.LRN);
        }
    });
    // Aging writes the running balances of the customer's run of entries. A
    // damaged company whose customers share a number shares runs: it is aged
    // in order, as before, the last customer's running balances kept.
    const auto runsOwn = [&] {
        std::vector<bool> runTaken(size_t(ledger.Count()), false);
        for (const TCustomer* customer : customers) {
            const int first = customer->Rec.First_Ledger_Index;
            if (first < 0) continue;
            if (runTaken[size_t(first)]) return false;
            runTaken[size_t(first)] = true;
        }
        return true;
    };
    const auto age = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            Customer_Rec& rec = customers.At(i)->Rec;
            TAgedBalances aged;
            startCustomerAging(system, rec, asAt, aged);
            ageLedgerRun(ledger, rec, rec.First_Ledger_Index, asAt, aged);
            keepBalances(rec, aged);
        }
    };
    if (threads && runsOwn())
        inShares(age);
    else
        age(0, count);
}

void RefreshBalancesAtSessionDate(TTollisSystem& system)
{
    RefreshAllBalances(system, system.Company().Current_Processing_Date);
}

int FirstLedgerIndex(const TLedger& ledger, qint32 customer)
{
    return ledger.FirstIndexOfCustomer(customer);
}

int FirstLedgerIndex(const TLedger& ledger, const Customer_Rec& customer)
{
    const int kept = customer.First_Ledger_Index;
    if (kept >= 0 && kept < ledger.Count() && ledger.At(kept)->Customer == customer.LRN &&
        (kept == 0 || ledger.At(kept - 1)->Customer != customer.LRN))
        return kept;
    return FirstLedgerIndex(ledger, customer.LRN);
}

Money WholeLedgerBalance(const TLedger& ledger, const Customer_Rec& rec)
{
    Money balance = rec.Opening_Balance;
    const int first = FirstLedgerIndex(ledger, rec.LRN);
    if (first < 0) return balance;
    for (int i = first; i < ledger.Count(); ++i) {
        const Ledger_Rec* entry = ledger.At(i);
        if (entry->Customer != rec.LRN) break;
        if (countsInBalance(*entry)) balance = AddMoney(balance, entry->Amount);
    }
    return balance;
}

void IndexLedgerByCustomer(TCustomers& customers, TLedger& ledger)
{
    if (ledger.CustomerIndexValid()) return;
    // One pass over the ledger, which is sorted by customer, finds every
    // customer's first entry; a search per customer would touch far more
    // entries, and this runs after every change to the ledger.
    QHash<qint32, int> first;
    first.reserve(customers.Count());
    for (int i = 0; i < ledger.Count(); ++i) {
        const qint32 customer = ledger.At(i)->Customer;
        if (i == 0 || ledger.At(i - 1)->Customer != customer) first.insert(customer, i);
    }
    for (TCustomer* customer : customers)
        customer->Rec.First_Ledger_Index = first.value(customer->Rec.LRN, -1);
    ledger.SetCustomerIndexValid(true);
}

void FillCustomerLedgerView(TTollisSystem& system, TCustomerLedgerView* view, const TCustomer& customer,
                            int flags)
{
    if (!view) return;
    // Only this customer's index is brought up to date here: every posting
    // makes all indexes stale, and a pass over the whole ledger for each
    // view would cost far more than the view. IndexLedgerByCustomer refreshes
    // them all for whoever needs them.
    const int first = FirstLedgerIndex(system.Ledger(), customer.Rec);
    if (TCustomer* own = system.Customers().FindByCode(customer.Code()); own && own->Rec.LRN == customer.Rec.LRN)
        own->Rec.First_Ledger_Index = first;
    if (first < 0) return;
    const Date historyStart = (flags & lvHistoryOnly) ? HistoryStartDate(system) : 0;
    Money running = customer.Rec.Opening_Balance;
    const TLedger& ledger = system.Ledger();
    for (int i = first; i < ledger.Count() && ledger.At(i)->Customer == customer.Rec.LRN; ++i) {
        Ledger_Rec* entry = ledger.At(i);
        if (countsInBalance(*entry)) {
            running = AddMoney(running, entry->Amount);
            entry->Running_Balance = running;
        }
        if ((flags & lvNoLetters) && entry->Document_Type == ldLetter) continue;
        if ((flags & lvNoStatements) && entry->Document_Type == ldStatement) continue;
        if ((flags & lvNoVoided) && entry->Voided) continue;
        if ((flags & lvHistoryOnly) && entry->Date < historyStart) continue;
        view->Add(entry);
    }
}

void SetHistoryPeriod(TTollisSystem& system, quint8 setting)
{
    system.SetHistorySetting(setting);
    system.SetHistoryStart(0);
}

Date HistoryStartDate(TTollisSystem& system)
{
    if (system.HistoryStart() == 0) {
        switch (system.HistorySetting()) {
        case 1:
            system.SetHistoryStart(monthsBack(JulToday(), 3));
            break;
        case 2:
            system.SetHistoryStart(monthsBack(JulToday(), 6));
            break;
        case 3:
            system.SetHistoryStart(monthsBack(JulToday(), 12));
            break;
        default:
            system.SetHistoryStart(1);
            break;
        }
    }
    return system.HistoryStart();
}

QString PeriodName(const Company_Rec& company, int period, Date date)
{
    TmtCheck::IsBetween(period, -3, 0, QStringLiteral("Index"), QStringLiteral("Pd -3"),
                        QStringLiteral("Pd 0"), QStringLiteral("PeriodName"));
    static constexpr const char* names[3][4] = {
        {"1-7 Days", "8-14 Days", "15-21 Days", "22+ Days"},
        {"1-14 Days", "15-28 Days", "29-42 Days", "43+ Days"},
        {"1-30 Days", "31-60 Days", "61-90 Days", "91+ Days"},
    };
    const quint8 setting = company.Preferred_Aging_Period;
    if (setting <= AgingThirtyDays) return QString::fromLatin1(names[setting][-period]);
    if (setting == AgingCalendarMonth)
        return monthCaption(date, -period) + (period == -3 ? QStringLiteral("+") : QString());
    return QString();
}

QString ODPeriodDesc(const Company_Rec& company, int period)
{
    TmtCheck::IsBetween(period, -3, 1, QStringLiteral("Index"), QStringLiteral("Pd -3"),
                        QStringLiteral("Pd 1"), QStringLiteral("ODPeriodDesc"));
    static constexpr const char* names[3][4] = {
        {"Current Due", "8+ Days Overdue", "15+ Days Overdue", "22+ Days Overdue"},
        {"Current Due", "15+ Days Overdue", "29+ Days Overdue", "43+ Days Overdue"},
        {"Current Due", "31+ Days Overdue", "61+ Days Overdue", "91+ Days Overdue"},
    };
    const quint8 setting = company.Preferred_Aging_Period;
    if (setting <= AgingThirtyDays)
        return period == 1 ? QString() : QString::fromLatin1(names[setting][-period]);
    if (setting == AgingCalendarMonth)
        return monthCaption(company.Current_Processing_Date, -period) + QStringLiteral("+ Overdue");
    return QString();
}

namespace {

bool hasRecentInvoice(const TInvoices& invoices, qint32 customer)
{
    const Date today = JulToday();
    for (const Invoice_Header_Rec* i : invoices)
        if (i->Customer == customer && i->Reference_No != 0 && i->DateVoided == 0 && today - i->Date < 90)
            return true;
    return false;
}

} // namespace

bool CustomerPassesFilter(const TInvoices& invoices, const TCustomer& customer, int position)
{
    const Customer_Rec& c = customer.Rec;
    if (position == 7) return c.Tagged_For_Deletion;
    if (c.Tagged_For_Deletion) return false;
    switch (position) {
    case 1:
        return c.Current_Balance + c.Minus_1_Balance + c.Minus_2_Balance + c.Minus_3_Balance > 0;
    case 2:
        return c.Minus_1_Balance + c.Minus_2_Balance + c.Minus_3_Balance > 0;
    case 3:
        return c.Minus_2_Balance + c.Minus_3_Balance > 0;
    case 4:
        return c.Minus_3_Balance > 0;
    case 5:
        return !hasRecentInvoice(invoices, c.LRN) && c.Total_Balance != 0;
    case 6:
        return hasRecentInvoice(invoices, c.LRN) || c.Total_Balance == 0;
    default:
        return true;
    }
}

} // namespace qm
