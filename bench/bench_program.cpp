// The whole program on the large company, run offscreen the way main builds
// it: start-up to the customer screen, switching between the list screens,
// opening invoice entry, and an invoice entered and posted, with and without
// the company file written.
//
// The baseline of the start is a trivial window shown while the company file
// is read into a kept buffer and its CRC worked out on as many threads as an
// open reads with
// (the baseline of before, a read into a kept buffer with the CRC on one
// thread, runs too, its ratio printed beside). The user's wait from the save
// key of invoice entry to the file on disk is timed against the save alone.
// The peak memory of a start to the customer screen, and after an invoice
// posted and saved, is printed against the file's size; it is taken in a
// fresh process (this program run again with a hidden argument), because the
// benchmark process has freed heap from earlier runs that a start reuses.
//
// The data root is made by a first start on an empty folder (which creates
// the first company); the large company is then saved through the program's
// own company place under that company's key, so every later start opens it.

#include "large_company.h"

#include "app/main_window.h"
#include "app/program.h"
#include "app/startup.h"
#include "frame/common_data.h"
#include "frame/frame_host.h"
#include "frame/scripted_responder.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "sales/document_grid.h"
#include "sales/document_line_checks.h"
#include "sales/invoice_entry_form.h"
#include "settings/company_list.h"
#include "settings/dir_manager.h"
#include "store/file_crc.h"
#include "store/token_stream.h"
#include "store/tollis_system.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <memory>
#include <string>

namespace qm {
namespace {

void settleProgram()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The argument that makes this program the child that measures one start.
const char* const PeakChildArgument = "--peak-memory-of-start=";

// The folders, clock and answers every run shares: a new temporary folder, or
// (in the child) the folder the parent prepared.
struct DataRoot
{
    std::optional<QTemporaryDir> temporary;
    QDir dir;
    RegistryFolders folders{dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("home"))};
    ServiceInstall<RegistryFolders> registryInstall{folders};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 30))};
    ServiceInstall<Clock> clockInstall{clock};
    QString bin = dir.filePath(QStringLiteral("bin")) + u'/';

    explicit DataRoot(const QString& existing = {})
        : temporary(existing.isEmpty() ? std::make_optional<QTemporaryDir>() : std::nullopt),
          dir(existing.isEmpty() ? temporary->path() : existing)
    {
        for (const QString& name : RequiredFileNames()) {
            QFile file(bin + name);
            QDir().mkpath(bin);
            if (file.open(QIODevice::WriteOnly)) file.write("dictionary");
        }
    }
};

// One run of the program as main builds it.
struct ProgramRun
{
    ProgramParts parts;
    std::unique_ptr<QmarkSession> session;

    explicit ProgramRun(DataRoot& root)
    {
        StartupOptions o;
        o.exePath = root.bin + QStringLiteral("Qmark");
        o.arguments = {o.exePath};
        o.instanceFolder = root.dir.filePath(QStringLiteral("run"));
        parts.Fill(o);
        // The details a first start asks for, as a user would type them.
        auto tasks = o.registerTasks;
        o.registerTasks = [tasks](TMainForm& w) {
            tasks(w);
            w.Host().setDetailsEditor([](const QString&) {
                Company_Rec& c = GetCompanyAccess().System().Company();
                c.Company_Name.setText(QStringLiteral("Benchmark Pty Ltd"));
                c.Address_Mail_1.setText(QStringLiteral("1 Long Street"));
                return true;
            });
        };
        session = std::make_unique<QmarkSession>(std::move(o));
    }

    TMainForm& window() const { return *session->MainWindow(); }

    void close()
    {
        if (session->MainWindow()) window().close();
        settleProgram();
        session->Shutdown();
    }
};

DataRoot* theRoot = nullptr;
std::unique_ptr<ProgramRun> theRun; // the running program the screen benchmarks share
QString theDataFile;                // the large company's file
qint64 theDataFileSize = 0;

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when unknown.
double procStatus(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stod(line.substr(key.size() + 1)) * 1024.0;
    return 0;
}

// A first start on the empty root, then the large company in its place.
bool PrepareDataRoot()
{
    ProgramRun first(*theRoot);
    if (first.session->Start() != QmarkSession::Outcome::Running) return false;
    settleProgram();
    // Closing saves the small company: the large one is written after it.
    first.window().close();
    settleProgram();
    TTollisSystem large(GetCompanyListManager().CurrentGUID());
    bench::BuildLargeCompany(large);
    auto terms = NewRecord<Payment_Terms_Rec>();
    terms->Code.assign("N30");
    terms->Description.assign("Net 30 days");
    terms->Due_Day = 30;
    large.PaymentTerms().Add(std::move(terms));
    large.SaveCompany();
    theDataFile = GetDirManager().GetDataFileName();
    theDataFileSize = QFile(theDataFile).size();
    first.session->Shutdown();
    return true;
}

ProgramRun& running()
{
    if (!theRun) {
        theRun = std::make_unique<ProgramRun>(*theRoot);
        if (theRun->session->Start() != QmarkSession::Outcome::Running) std::abort();
        settleProgram();
    }
    return *theRun;
}

// A trivial window shown, and the company file read into a buffer whose
// pages are in place before the first round, its CRC worked out on the
// threads an open reads with.
void BM_TrivialWindowAndRead(benchmark::State& state)
{
    QByteArray bytes(theDataFileSize, 0);
    for (auto _ : state) {
        QWidget window;
        window.resize(1024, 768);
        window.show();
        settleProgram();
        QFile in(theDataFile);
        if (!in.open(QIODevice::ReadOnly) || in.read(bytes.data(), bytes.size()) != bytes.size()) {
            state.SkipWithError("the company file could not be read");
            break;
        }
        benchmark::DoNotOptimize(CRC32OfInPieces(QByteArrayView(bytes).sliced(4),
                                                 unsigned(TTollisSystem::ThreadsToReadWith())));
    }
}

// The baseline of before: the file read with its CRC on one thread into a
// buffer whose pages are in place before the first round.
void BM_TrivialWindowAndReadOneThread(benchmark::State& state)
{
    QByteArray bytes(theDataFileSize, 0);
    for (auto _ : state) {
        QWidget window;
        window.resize(1024, 768);
        window.show();
        settleProgram();
        QFile in(theDataFile);
        if (!in.open(QIODevice::ReadOnly) || in.read(bytes.data(), bytes.size()) != bytes.size()) {
            state.SkipWithError("the company file could not be read");
            break;
        }
        benchmark::DoNotOptimize(CRC32Of(QByteArrayView(bytes).sliced(4)));
    }
}

// One more invoice of a line with its ledger entry, as invoice entry posts it.
void postInvoice(TTollisSystem& sys)
{
    const qint32 lrn = sys.Invoices().LastLRN() + 1;
    auto h = NewRecord<Invoice_Header_Rec>();
    h->LRN = lrn;
    h->Customer = 1;
    h->Reference_No = lrn;
    h->Date = bench::dateOf(1);
    h->GST_Inclusive = true;
    auto line = NewRecord<Invoice_Detail_Rec>();
    line->LRN = 1;
    line->Invoice_Header = lrn;
    line->Sequence_No = 1;
    line->Item_ID = 1;
    line->Tax_Group = 1;
    line->Item_Code.assign("WIDGET");
    line->Quantity = 10000;
    line->Unit_Price = 1000;
    line->Amount = 1000;
    line->Tax_Rate = 10000;
    h->Total_Tax_Amount = 91;
    h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = h->Balance = line->Amount;
    AddInvoiceLine(*h, std::move(line));
    bench::AddInvoiceWithLedgerEntry(sys, std::move(h));
}

// The child: one start to the customer screen on the prepared root, then the
// process's peak resident size on stdout. Nonzero when the start failed.
int RunPeakChild(const QString& rootPath)
{
    DataRoot root(rootPath);
    theRoot = &root;
    int result = 0;
    {
        ProgramRun run(root);
        QElapsedTimer timer;
        timer.start();
        const auto outcome = run.session->Start();
        settleProgram();
        const double startMs = double(timer.nsecsElapsed()) / 1e6;
        if (outcome != QmarkSession::Outcome::Running
            || !run.window().findChild<QWidget*>(QStringLiteral("CustomerForm")))
            result = 2;
        else if (GetCompanyAccess().System().Invoices().Count() < bench::Invoices)
            result = 3;
        else {
            std::printf("%.0f\n", procStatus("VmHWM"));
            // Then the save after the open, an invoice posted and saved, and
            // one more save: what the program holds once the user has worked.
            TTollisSystem& sys = GetCompanyAccess().System();
            sys.SaveCompany();
            postInvoice(sys);
            sys.SaveCompany();
            sys.SaveCompany();
            std::printf("%.0f\n", procStatus("VmHWM"));
            std::printf("%.3f\n", startMs);
        }
        std::fflush(stdout);
        run.close();
    }
    theRoot = nullptr;
    return result;
}

// The peaks of a start in a fresh process, in bytes, at the customer screen
// and after two saves, and how long that start took (every page of its
// memory new to it, as when the program is run); 0 when it failed.
struct Peaks
{
    double start = 0;
    double afterSaves = 0;
    double freshStartMs = 0;
};
Peaks PeaksOfStartInChild()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(PeakChildArgument) + theRoot->dir.path()});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    bool ok = lines.size() == 3;
    Peaks peaks;
    if (ok) peaks.start = lines[0].trimmed().toDouble(&ok);
    if (ok) peaks.afterSaves = lines[1].trimmed().toDouble(&ok);
    if (ok) peaks.freshStartMs = lines[2].trimmed().toDouble(&ok);
    return ok ? peaks : Peaks{};
}

void BM_StartToCustomerScreen(benchmark::State& state)
{
    if (theRun) {
        theRun->close();
        theRun.reset();
    }
    // One start first, untimed: the first start in this process finds no
    // heap freed by an earlier one, where the baseline's buffer has its pages
    // in place before its first round. A start in a process of its own is
    // timed apart (fresh_start_ms).
    {
        ProgramRun warm(*theRoot);
        (void)warm.session->Start();
        settleProgram();
        warm.close();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<ProgramRun>(*theRoot);
        state.ResumeTiming();
        const auto outcome = run->session->Start();
        settleProgram();
        state.PauseTiming();
        if (outcome != QmarkSession::Outcome::Running || !run->window().findChild<QWidget*>(QStringLiteral("CustomerForm"))) {
            state.SkipWithError("the program did not reach the customer screen");
            break;
        }
        if (TTollisSystem& sys = GetCompanyAccess().System(); sys.Invoices().Count() < bench::Invoices) {
            state.SkipWithError("the large company was not opened");
            break;
        } else {
            state.counters["read_ahead"] = sys.LastOpenWasReadAhead() ? 1 : 0;
        }
        run->close();
        run.reset();
        state.ResumeTiming();
    }
    // The whole process at its peak, opening included, against the file.
    const Peaks peaks = PeaksOfStartInChild();
    if (peaks.start <= 0) state.SkipWithError("the measuring child did not reach the customer screen");
    const double file = double(theDataFileSize);
    state.counters["peak_MB"] = peaks.start / 1e6;
    state.counters["file_MB"] = file / 1e6;
    state.counters["peak_per_file"] = file > 0 ? peaks.start / file : 0;
    state.counters["saved_peak_per_file"] = file > 0 ? peaks.afterSaves / file : 0;
    state.counters["fresh_start_ms"] = peaks.freshStartMs;
}

void BM_SwitchToScreen(benchmark::State& state, const char* action)
{
    ProgramRun& run = running();
    const QString target = QLatin1String(action);
    const QString away = target == QLatin1String("acCustomers") ? QStringLiteral("acInvoices")
                                                                : QStringLiteral("acCustomers");
    for (auto _ : state) {
        state.PauseTiming();
        run.window().Action(away)->trigger();
        settleProgram();
        state.ResumeTiming();
        run.window().Action(target)->trigger();
        settleProgram();
    }
}

void BM_OpenInvoiceEntry(benchmark::State& state)
{
    ProgramRun& run = running();
    for (auto _ : state) {
        state.PauseTiming();
        run.window().Action(QStringLiteral("acInvoices"))->trigger();
        settleProgram();
        state.ResumeTiming();
        run.window().ShowChildForm(QStringLiteral("InvoiceEntryForm"));
        settleProgram();
    }
    if (!run.window().findChild<TInvoiceEntryForm*>()) state.SkipWithError("invoice entry did not open");
}

// Types into one cell of the entry grid and ends with Enter.
bool typeIntoCell(TDocumentGrid* grid, int row, int column, const QString& text)
{
    grid->SetCurrentCell(row, column);
    const QModelIndex index = grid->Model()->index(row - 1, column);
    grid->edit(index);
    QWidget* editor = grid->indexWidget(index);
    QLineEdit* line = qobject_cast<QLineEdit*>(editor);
    if (auto* box = qobject_cast<QComboBox*>(editor)) line = box->lineEdit();
    if (!line) return false;
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    settleProgram();
    return true;
}

// An invoice typed into invoice entry, then saved: the invoice recorded,
// the screens told, and (withSave) the company file written. Without it, the
// save the post asks for is held back and done outside the timing.
void BM_PostInvoice(benchmark::State& state, bool withSave)
{
    ProgramRun& run = running();
    run.window().ShowChildForm(QStringLiteral("InvoiceEntryForm"));
    settleProgram();
    auto* invoice = run.window().findChild<TInvoiceEntryForm*>();
    if (!invoice) {
        state.SkipWithError("invoice entry did not open");
        return;
    }
    TTollisSystem& sys = GetCompanyAccess().System();
    int customer = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const int before = sys.Invoices().Count();
        invoice->cbPrint()->setChecked(false);
        invoice->cbCustomers()->setEditText(QStringLiteral("C%1").arg(customer++ * 37 % bench::Customers + 1, 6, 10, QLatin1Char('0')));
        settleProgram();
        bool typed = typeIntoCell(invoice->gdDetails(), 1, gcItem, QStringLiteral("WIDGET"));
        typed = typed && typeIntoCell(invoice->gdDetails(), 1, gcQuantity, QStringLiteral("3"));
        const int terms = invoice->eTerms()->findText(QStringLiteral("Net 30 days"), Qt::MatchContains);
        if (!typed || terms < 0) {
            state.SkipWithError("the invoice could not be typed");
            break;
        }
        invoice->eTerms()->setCurrentIndex(terms);
        {
            std::optional<TTollisSystem::Operation> holdSave;
            if (!withSave) holdSave.emplace(sys);
            state.ResumeTiming();
            invoice->btnSaveClick();
            settleProgram();
            state.PauseTiming();
        }
        sys.RunDeferredSave();
        if (sys.Invoices().Count() != before + 1) {
            state.SkipWithError("the invoice was not recorded");
            break;
        }
        state.ResumeTiming();
    }
}

// Invoice entry open with an invoice typed in, ready for its save; null
// (with the benchmark told why) when it could not be typed.
TInvoiceEntryForm* typedInvoice(benchmark::State& state, ProgramRun& run, int& customer)
{
    auto* invoice = run.window().findChild<TInvoiceEntryForm*>();
    if (!invoice) {
        run.window().ShowChildForm(QStringLiteral("InvoiceEntryForm"));
        settleProgram();
        invoice = run.window().findChild<TInvoiceEntryForm*>();
    }
    if (!invoice) {
        state.SkipWithError("invoice entry did not open");
        return nullptr;
    }
    invoice->cbPrint()->setChecked(false);
    invoice->cbCustomers()->setEditText(
        QStringLiteral("C%1").arg(customer++ * 37 % bench::Customers + 1, 6, 10, QLatin1Char('0')));
    settleProgram();
    bool typed = typeIntoCell(invoice->gdDetails(), 1, gcItem, QStringLiteral("WIDGET"));
    typed = typed && typeIntoCell(invoice->gdDetails(), 1, gcQuantity, QStringLiteral("3"));
    const int terms = invoice->eTerms()->findText(QStringLiteral("Net 30 days"), Qt::MatchContains);
    if (!typed || terms < 0) {
        state.SkipWithError("the invoice could not be typed");
        return nullptr;
    }
    invoice->eTerms()->setCurrentIndex(terms);
    settleProgram();
    return invoice;
}

// The user's wait: from the key that saves in invoice entry (Space on "Save &&
// Add New", which posts the invoice and leaves the screen open for the next)
// to the company file on the disk.
void BM_SaveKeyToDisk(benchmark::State& state)
{
    ProgramRun& run = running();
    TTollisSystem& sys = GetCompanyAccess().System();
    // The first save after the start checks the whole company (see
    // bench_datafile); this one times the saves after it.
    sys.SaveCompany();
    int customer = 5;
    for (auto _ : state) {
        state.PauseTiming();
        TInvoiceEntryForm* invoice = typedInvoice(state, run, customer);
        if (!invoice) break;
        const int before = sys.Invoices().Count();
        const auto file = FileIdentityOf(theDataFile);
        invoice->btnSave()->setFocus();
        settleProgram();
        state.ResumeTiming();
        QTest::keyClick(invoice->btnSave(), Qt::Key_Space);
        settleProgram();
        state.PauseTiming();
        if (sys.Invoices().Count() != before + 1 || FileIdentityOf(theDataFile) == file) {
            state.SkipWithError("the save key did not post the invoice and write the file");
            break;
        }
        state.ResumeTiming();
    }
}

// The save of the same posted invoice alone: the post's save held back, then
// done.
void BM_SaveAlone(benchmark::State& state)
{
    ProgramRun& run = running();
    TTollisSystem& sys = GetCompanyAccess().System();
    sys.SaveCompany();
    int customer = 11;
    for (auto _ : state) {
        state.PauseTiming();
        TInvoiceEntryForm* invoice = typedInvoice(state, run, customer);
        if (!invoice) break;
        const int before = sys.Invoices().Count();
        const auto file = FileIdentityOf(theDataFile);
        {
            TTollisSystem::Operation holdSave(sys);
            invoice->btnSaveClick();
            settleProgram();
        }
        state.ResumeTiming();
        sys.RunDeferredSave();
        state.PauseTiming();
        if (sys.Invoices().Count() != before + 1 || FileIdentityOf(theDataFile) == file) {
            state.SkipWithError("the invoice was not posted and saved");
            break;
        }
        state.ResumeTiming();
    }
}

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qmark"));
    if (argc == 2 && std::strncmp(argv[1], qm::PeakChildArgument, std::strlen(qm::PeakChildArgument)) == 0)
        return qm::RunPeakChild(QString::fromLocal8Bit(argv[1] + std::strlen(qm::PeakChildArgument)));
    benchmark::Initialize(&argc, argv);
    // A question nobody scripted is shown, answered by its default, and the
    // run goes on: the figures are then suspect, and the output says why.
    qm::ScriptedResponder::SetFailureReporter(
        [](const QString& failure) { std::fprintf(stderr, "unexpected: %s\n", qPrintable(failure)); });
    auto root = std::make_unique<qm::DataRoot>();
    qm::theRoot = root.get();
    if (!qm::PrepareDataRoot()) {
        std::fprintf(stderr, "the first start failed\n");
        return 1;
    }

    using namespace qm;
    benchmark::RegisterBenchmark("BM_TrivialWindowAndRead", BM_TrivialWindowAndRead)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_TrivialWindowAndReadOneThread", BM_TrivialWindowAndReadOneThread)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_StartToCustomerScreen", BM_StartToCustomerScreen)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    for (const char* action : {"acInvoices", "acQuotes", "acCreditNotes", "acReceipts", "acCustomers"})
        benchmark::RegisterBenchmark((std::string("BM_SwitchToScreen/") + action).c_str(), BM_SwitchToScreen, action)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    benchmark::RegisterBenchmark("BM_OpenInvoiceEntry", BM_OpenInvoiceEntry)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("BM_PostInvoice", BM_PostInvoice, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_PostInvoiceWithSave", BM_PostInvoice, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_SaveAlone", BM_SaveAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("BM_SaveKeyToDisk", BM_SaveKeyToDisk)->Unit(benchmark::kMillisecond)->Iterations(5);
    qm::bench::RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"BM_StartToCustomerScreen", "BM_TrivialWindowAndRead"},
        {"BM_SaveKeyToDisk", "BM_SaveAlone"},
        {"BM_StartToCustomerScreen", "BM_TrivialWindowAndReadOneThread"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (qm::theRun) {
        qm::theRun->close();
        qm::theRun.reset();
    }
    return 0;
}
