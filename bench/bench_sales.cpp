// The sales targets on the large company: the totals of a full 100-row
// document recomputed after one cell edit, finalising an invoice (number,
// ledger entry, balance; not the save), and opening invoice entry for a
// customer with a thousand invoices.

#include "large_company.h"

#include "frame/common_data.h"
#include "frame/messages.h"
#include "frame/scripted_responder.h"
#include "platform/service.h"
#include "sales/invoice_entry_form.h"
#include "sales/invoice_rules.h"
#include "store/balances.h"
#include "store/document_totals.h"
#include "store/tollis_system.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace qm {
namespace {

using namespace bench;

// A record number as well as the number the builder deals documents by; customer 1 is also among
// its long ledgers.
constexpr int BusyCustomer = 1;
constexpr int BusyCustomerInvoices = 1000;

// Serves the one company in memory. Loading, saving and changing company do nothing, so no
// benchmark reaches the disk through it. It holds a reference, so the company must outlive it.
class BenchCompanyAccess : public CompanyAccess
{
  public:
    explicit BenchCompanyAccess(TTollisSystem& sys) : sys_(sys) {}
    TTollisSystem& System() override { return sys_; }
    void RescanCompanies() override {}
    void SetCurrentCompany(const QString&) override {}
    QString LoadCompany() override { return {}; }
    void SaveCurrentCompany() override {}

  private:
    TTollisSystem& sys_;
};

// Nothing is answered here: a question would be a fault of the benchmark.
struct Fixture
{
    Fixture()
    {
        RegisterProgramMessages();
        BuildLargeCompany(sys);
        Company_Rec& co = sys.Company();
        co.Country = 0;
        co.GST_Registered = true;
        co.Current_Processing_Date = dateOf(Invoices) + 1;
        // Adds rates of 0, 20 and 5 per cent beside the builder's 10 per cent "G", where 10000
        // stands for 10 per cent. The builder's own extra codes avoid these first letters, so no
        // code appears twice.
        for (const auto& [code, rate] : {std::pair{"E", 0}, std::pair{"S", 20000}, std::pair{"L", 5000}}) {
            auto tax = New_Tax_Rec();
            tax->Code.setText(QLatin1String(code));
            tax->Rate = rate;
            sys.TaxCategories().Add(std::move(tax));
        }
        auto terms = New_Payment_Terms_Rec();
        terms->Code.setText(QStringLiteral("N30"));
        terms->Description.setText(QStringLiteral("Net 30 days"));
        terms->Due_Day = 30;
        sys.PaymentTerms().Add(std::move(terms));

        // One customer with a thousand invoices, each on the ledger.
        const int already = Invoices / Customers;
        // With 10 invoices to a customer on average, n runs from 10 to 999 and 990 invoices are
        // added to those the builder gave this customer.
        for (int n = already; n < BusyCustomerInvoices; ++n) {
            auto h = New_Invoice_Header_Rec();
            h->Customer = BusyCustomer;
            // Also moves the company's last number along. The numbers follow the builder's: the
            // first one here is Invoices + 11, the last Invoices + 1000.
            h->Reference_No = sys.Company().Last_Refce[lrInvoiceNo] = Invoices + n + 1;
            h->Date = dateOf(n);
            h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = h->Balance = 1000;
            // Add takes the header over, so the plain pointer is kept for the ledger entry. No LRN
            // is set on the header here, which is why it is read after the Add.
            Invoice_Header_Rec* raw = h.get();
            sys.Invoices().Add(std::move(h));
            auto entry = New_Ledger_Rec();
            entry->Customer = BusyCustomer;
            entry->Date = raw->Date;
            entry->Document_Type = ldInvoice;
            entry->Document_ID = raw->LRN;
            entry->Reference = raw->Reference_No;
            entry->Amount = raw->Invoice_Total;
            sys.Ledger().Add(std::move(entry));
        }
        // One past the highest number used above, so that an invoice made by a benchmark cannot
        // repeat one.
        sys.Company().Last_Refce[lrInvoiceNo] = Invoices + BusyCustomerInvoices + 1;
    }

    // A full document: a hundred lines over four categories.
    QList<DocumentEntryLine> fullDocument() const
    {
        // The codes turn every 4 lines and the discounts every 5, so 20 combinations occur, five
        // times each. Quantities have four implied decimals: the lines run from 1.0000 to 13.2166.
        static const char* const codes[] = {"G", "E", "S", "L"};
        QList<DocumentEntryLine> rows;
        for (int i = 0; i < 100; ++i) {
            DocumentEntryLine l;
            l.itemCode = QStringLiteral("WIDGET");
            l.description = QStringLiteral("A widget of the standard kind, line %1").arg(i + 1);
            l.quantity = 10000 + 1234 * i;
            l.unitPrice = 995 + 17 * i;
            l.discount = (i % 5) * 2500;
            l.taxCode = QLatin1String(codes[i % 4]);
            rows.append(l);
        }
        return rows;
    }

    // The order of the members is part of the design. Each ServiceInstall follows the object it
    // refers to and is destroyed before it, and TdmCommon needs the access object declared above
    // it.
    TTollisSystem sys;
    ServiceInstall<TTollisSystem> systemInstall{sys};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    BenchCompanyAccess access{sys};
    ServiceInstall<CompanyAccess> accessInstall{access};
    TdmCommon common{access};
    ServiceInstall<TdmCommon> commonInstall{common};
};

// Set by main for the time the benchmarks run; fixture() dereferences it without a test.
Fixture* theFixture = nullptr;

Fixture& fixture()
{
    return *theFixture;
}

// The calculation alone, as the saved documents use it.
void BM_TotalsOfAHundredLines(benchmark::State& state)
{
    Fixture& f = fixture();
    QList<DocumentEntryLine> rows = f.fullDocument();
    int edit = 0;
    for (auto _ : state) {
        // One more whole unit on the next row each time, so no iteration repeats the input of the
        // one before. All hundred rows are calculated again, and making the calculator is part of
        // the time.
        rows[edit % 100].quantity += 10000;
        ++edit;
        benchmark::DoNotOptimize(DocumentCalculator(f.sys.TaxCategories()).Calc(rows, false, true));
    }
}

// The screen's recalculation after a cell edit: the grid's rows read, the
// amounts and totals written back.
void BM_ScreenTotalsAfterACellEdit(benchmark::State& state)
{
    Fixture& f = fixture();
    TInvoiceEntryForm form;
    form.resize(1280, 760);
    form.gdDetails()->SetLines(f.fullDocument());
    int edit = 0;
    for (auto _ : state) {
        // Grid rows count from 1: edits 0 to 99 go to rows 1 to 100, and edit 100 is back at row
        // 1.
        const int row = edit++ % 100 + 1;
        // The edit counter has already moved on here. Row 1 gets "2" on the first round and "4" on
        // the second, so that an edit really changes the cell.
        form.gdDetails()->CommitCellText(row, gcQuantity, QString::number(row + edit % 7));
        benchmark::DoNotOptimize(form.DocumentTotal());
    }
    // Drops what the responder gathered, so that it does not carry over into the next benchmark.
    f.answers.messages.clear();
}

// Numbering, the ledger entry and the customer's balance of a new invoice.
void BM_FinaliseAnInvoice(benchmark::State& state)
{
    Fixture& f = fixture();
    InvoiceEntry entry;
    entry.customerCode = f.sys.Customers().FindByLRN(BusyCustomer)->Rec.Code.text();
    entry.date = f.sys.Company().Current_Processing_Date;
    entry.timeOfSupply = entry.date;
    entry.terms = 1;
    // With this flag each pass goes through the finalising of the invoice, which is what is
    // measured.
    entry.finalize = true;
    entry.rows = f.fullDocument().mid(0, 5);
    TCustomer* customer = f.sys.Customers().FindByLRN(BusyCustomer);
    for (auto _ : state) {
        // The entry is reused unchanged, and each pass puts another invoice into the shared
        // company. The customer's ledger grows with the number of iterations, and the benchmark
        // that opens the screen afterwards finds the longer one.
        const SavedInvoice saved = SaveInvoiceRecords(f.sys, entry);
        RefreshCustomerBalance(f.sys, *customer, entry.date);
        benchmark::DoNotOptimize(saved.number);
    }
}

// The screen shown and the enter message for the customer handled.
void BM_OpenInvoiceEntryForACustomer(benchmark::State& state)
{
    Fixture& f = fixture();
    TInvoiceEntryForm form;
    form.resize(1280, 760);
    TCustomer* customer = f.sys.Customers().FindByLRN(BusyCustomer);
    for (auto _ : state) {
        // Resetting and hiding the form, with the events this leaves behind, happens while the
        // timer is stopped, so each pass starts from a hidden, empty screen.
        state.PauseTiming();
        form.ClearEntry();
        form.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        form.show();
        SendProgramMessage(&form, WM_ENTER_INVOICE, MakeEnterParam(eaNew, 1), customer);
        // Handles what show() and the message have posted, painting included, within the timed
        // part.
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_TotalsOfAHundredLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenTotalsAfterACellEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinaliseAnInvoice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenInvoiceEntryForACustomer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        // Made after the QApplication, and destroyed before it and before Shutdown by the closing
        // of this scope.
        qm::Fixture f;
        qm::theFixture = &f;
        benchmark::RunSpecifiedBenchmarks();
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
