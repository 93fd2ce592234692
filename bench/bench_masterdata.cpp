// The in-use tests of items, tax categories and payment terms over every
// document line of the large company, the in-use sets the list screens build
// once per selection, creating and opening the item, tax and terms screens
// (offscreen), and every row of each selected.

#include "large_company.h"
#include "frame/messages.h"
#include "masterdata/item_form.h"
#include "masterdata/payment_terms_form.h"
#include "masterdata/tax_form.h"
#include "platform/service.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

#include <memory>

namespace qm {
namespace {

using namespace bench;

constexpr int ExtraItems = 2000;
constexpr int ExtraTaxes = 10;
constexpr int ExtraTerms = 20;

// The large company with a price list, tax categories and terms that its
// invoices name.
struct Fixture
{
    Fixture()
    {
        BuildLargeCompany(sys);
        for (int t = 1; t <= ExtraTaxes; ++t) {
            auto tax = NewRecord<Tax_Rec>();
            tax->Code.assign(QByteArray::number(t));
            tax->Description.assign("Category " + QByteArray::number(t));
            tax->Rate = 1000 * t;
            sys.TaxCategories().Add(std::move(tax));
        }
        for (int i = 1; i <= ExtraItems; ++i) {
            auto item = NewRecord<Item_Rec>();
            item->Code.assign("I" + QByteArray::number(i).rightJustified(6, '0'));
            item->Description = "Catalogue item " + QByteArray::number(i);
            item->Unit_Price = 100 * i;
            item->Is_Taxable = true;
            item->Tax_Category = 1;
            sys.Items().Add(std::move(item));
        }
        for (int t = 1; t <= ExtraTerms; ++t) {
            auto terms = NewRecord<Payment_Terms_Rec>();
            terms->Code.assign("T" + QByteArray::number(t));
            terms->Description.assign(QByteArray::number(t * 7) + " days");
            terms->Due_Day = t * 7;
            sys.PaymentTerms().Add(std::move(terms));
        }
        int n = 0;
        for (Invoice_Header_Rec* invoice : sys.Invoices())
            invoice->Payment_Terms = (n++ % (ExtraTerms / 2)) + 1; // half the terms are in use
    }
    TTollisSystem sys;
};

Fixture* theFixture = nullptr;

Fixture& fixture()
{
    return *theFixture;
}

// Each single test is timed where it has to look at everything: a record
// that no document names.
void BM_ItemCodeInUse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ItemCodeInUse(fixture().sys, QStringLiteral("I000001")));
}

void BM_TaxCategoryInUse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TaxCategoryInUse(fixture().sys, 5));
}

void BM_PaymentTermsInUse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            PaymentTermsInUse(fixture().sys.Invoices(), fixture().sys.Quotes(), ExtraTerms));
}

void BM_ItemCodesInUseSet(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ItemCodesInUse(fixture().sys));
}

void BM_TaxCategoriesInUseSet(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TaxCategoriesInUse(fixture().sys));
}

void BM_PaymentTermsUsedSet(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PaymentTermsUsed(fixture().sys.Invoices(), fixture().sys.Quotes()));
}

// The main window creates its screens hidden at start-up and shows one when
// its menu item is chosen: showing it fills nothing again, but its first
// selection asks whether the selected record is in use.
template <class Screen>
void openScreen(benchmark::State& state)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    Screen screen(&window);
    screen.resize(window.size());
    screen.hide();
    for (auto _ : state) {
        screen.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen.rowSelection());
        state.PauseTiming();
        screen.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Creating the screen with its grid filled from the list (start-up, and again
// when a company is opened), then its first showing.
template <class Screen>
void createScreen(benchmark::State& state)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    for (auto _ : state) {
        auto screen = std::make_unique<Screen>(&window);
        screen->resize(window.size());
        screen->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen->rowSelection());
        state.PauseTiming();
        screen.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Every row of the open screen selected: one in-use set for all of them.
template <class Screen>
void selectEveryRow(benchmark::State& state)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    Screen screen(&window);
    screen.resize(window.size());
    screen.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        screen.grid()->selectAll();
        screen.UpdateActionsNow();
        benchmark::DoNotOptimize(screen.rowSelection());
        state.PauseTiming();
        screen.grid()->clearSelection();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenItemScreen(benchmark::State& state)
{
    openScreen<TItemForm>(state);
}

void BM_OpenTaxScreen(benchmark::State& state)
{
    openScreen<TTaxForm>(state);
}

void BM_OpenTermsScreen(benchmark::State& state)
{
    openScreen<TPaymentTermsForm>(state);
}

void BM_CreateItemScreen(benchmark::State& state)
{
    createScreen<TItemForm>(state);
}

void BM_CreateTaxScreen(benchmark::State& state)
{
    createScreen<TTaxForm>(state);
}

void BM_CreateTermsScreen(benchmark::State& state)
{
    createScreen<TPaymentTermsForm>(state);
}

void BM_SelectEveryItem(benchmark::State& state)
{
    selectEveryRow<TItemForm>(state);
}

void BM_SelectEveryTaxCategory(benchmark::State& state)
{
    selectEveryRow<TTaxForm>(state);
}

void BM_SelectEveryTerms(benchmark::State& state)
{
    selectEveryRow<TPaymentTermsForm>(state);
}

BENCHMARK(BM_ItemCodeInUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaxCategoryInUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentTermsInUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemCodesInUseSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaxCategoriesInUseSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentTermsUsedSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenItemScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTaxScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTermsScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateItemScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTaxScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTermsScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectEveryItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectEveryTaxCategory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectEveryTerms)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qm::RegisterProgramMessages();
    {
        qm::Fixture f;
        qm::theFixture = &f;
        qm::ServiceInstall<qm::TTollisSystem> install(f.sys);
        benchmark::RunSpecifiedBenchmarks();
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
