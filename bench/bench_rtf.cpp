// Reading a large RTF file: about 5.5 MB of letters with formatted
// paragraphs, item tables and merge fields, as a long mail-merge document
// or a style with a big table comes from another word processor. Target:
// under a second, and a peak memory of under ten times the file size.
//
// The baseline is Qt's own plain-text load of the same text into a
// document, measured in the same run; the ratio printed is the RTF read's
// time over it.

#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>

namespace qm {
namespace {

// One letter: a heading, an address with merge fields, body paragraphs in
// several character formats, an items table of 24 rows and a total.
QByteArray letter(int n)
{
    // The text relies on the tables that largeRtf writes first: style s1, fonts f0 and f1, and
    // colours 2 and 3. The merge fields come in several spellings, with the name quoted or bare
    // and the instruction in a group of its own or not.
    QByteArray s;
    s += "\\pard\\plain\\s1\\qc\\sb240\\sa120\\f1\\fs32\\b Statement of account " + QByteArray::number(n) + "\\par\n";
    s += "\\pard\\plain\\f0\\fs20 {\\field{\\*\\fldinst { MERGEFIELD \"Customer Name\" }}{\\fldrslt {\\b Customer "
         "Name}}}\\par\n";
    s += "{\\field{\\*\\fldinst {\\f0\\fs20 MERGEFIELD \"Customer Mailing Address\" }}{\\fldrslt {\\f0\\fs20 "
         "Customer Mailing Address}}}\\par\n";
    s += "\\pard\\plain\\li720\\ri360\\sb120\\sl276\\slmult1\\tx2880\\tqr\\tx8640\\f0\\fs20 ";
    for (int p = 0; p < 4; ++p) {
        s += "Dear {\\field{\\*\\fldinst MERGEFIELD Customer_Salutation \\\\* MERGEFORMAT}{\\fldrslt "
             "Customer_Salutation}}, thank you for your orders this quarter. {\\b\\i Please note} that our "
             "terms are {\\ul thirty days} from the date of invoice.\\tab Caf\\'e9 \\u8364? 12.50\\tab "
             "{\\cf2 overdue amounts} attract a fee.\\par\n";
    }
    // The heading row, marked by \trhdr to repeat on each page. The \cellx values are the right
    // edges of the four cells, measured from the same origin, so they must increase.
    s += "\\trowd\\trgaph108\\trleft0\\trhdr\\clcbpat3\\clbrdrb\\brdrs\\brdrw15\\cellx1400\\clcbpat3\\cellx6000"
         "\\clcbpat3\\cellx7400\\clcbpat3\\cellx9000\n\\pard\\plain\\intbl\\f0\\fs18\\b Code\\cell Description\\cell "
         "Qty\\cell Total\\cell\\row\n";
    // Each row states its whole cell layout again, as RTF requires no table-wide definition. The
    // totals run from 1250.00 for the first row to 30000.00 for the last.
    for (int r = 0; r < 24; ++r) {
        s += "\\trowd\\trgaph108\\trleft0\\clbrdrb\\brdrs\\brdrw10\\cellx1400\\clbrdrb\\brdrs\\brdrw10\\cellx6000"
             "\\clbrdrb\\brdrs\\brdrw10\\cellx7400\\clbrdrb\\brdrs\\brdrw10\\cellx9000\n"
             "\\pard\\plain\\intbl\\f0\\fs18 ITEM" +
             QByteArray::number(r) + "\\cell Widget, large, in {\\i blue} \\endash  second grade\\cell\\qr " +
             QByteArray::number(r + 1) + "\\cell\\qr " + QByteArray::number((r + 1) * 1250) + ".00\\cell\\row\n";
    }
    s += "\\pard\\plain\\qr\\sb120\\f0\\fs22\\b Total due: {\\field{\\*\\fldinst { MERGEFIELD \"Document Total "
         "Due\" }}{\\fldrslt {Document Total Due}}}\\par\n\\page\n";
    return s;
}

// Adds whole letters until the size reaches targetBytes, so the result goes past it by less than
// one letter and the closing lines. A target already covered by the header gives a document
// without letters.
QByteArray largeRtf(qsizetype targetBytes)
{
    // The colour table opens with an empty entry, which is colour 0, the automatic one. Hence \cf2
    // in the letters is the red 192 and \clcbpat3 the grey 217.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deftab720\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                     "{\\f1\\froman\\fcharset0 Times New Roman;}}\n{\\colortbl;\\red0\\green0\\blue0;"
                     "\\red192\\green0\\blue0;\\red217\\green217\\blue217;}\n{\\stylesheet{\\s0 Normal;}"
                     "{\\s1\\f1\\fs32\\b heading 1;}}\n\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440"
                     "\\margb1440\n";
    for (int n = 1; rtf.size() < targetBytes; ++n)
        rtf += letter(n);
    // The last brace closes the group opened by the header's first one; without it the file would
    // be cut short.
    rtf += "\\pard\\plain\\f0\\fs20 End\\par\n}\n";
    return rtf;
}

const QByteArray& theRtf()
{
    // Generated on the first call and shared afterwards. The benchmarks call theRtf() before their
    // loops, so the generating is not timed.
    static const QByteArray rtf = largeRtf(5'500'000);
    return rtf;
}

// The text of the document, for the baseline.
const QString& thePlainText()
{
    // Taken from the RTF by the reader itself, so that both loads handle the same text. A failed
    // read leaves an empty text, which then stays for the rest of the run.
    static const QString text = [] {
        RichDocument doc;
        if (!ReadRtf(theRtf(), doc))
            return QString();
        return doc.body()->toPlainText();
    }();
    return text;
}

// Returns a value from the process's status in kB, or -1 when the file or the line is not there.
// The key includes its colon: for "VmRSS:" and a line holding "123456 kB" the result is 123456.
qint64 statusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Resets the peak resident size so that VmHWM measures what follows.
void resetPeak()
{
    // When this file cannot be opened the peak stays as it was, and VmHWM then covers the process
    // since its start.
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Seconds per load, left here by BM_PlainTextBaseline for BM_ReadRtf; 0 means that the baseline
// did not run.
double baselineSeconds = 0;

void BM_PlainTextBaseline(benchmark::State& state)
{
    const QString& text = thePlainText();
    QElapsedTimer timer;
    qint64 total = 0;
    for (auto _ : state) {
        timer.start();
        QTextDocument doc;
        doc.setPlainText(text);
        benchmark::DoNotOptimize(doc.blockCount());
        // Read before the document is destroyed, as in BM_ReadRtf, so neither side counts the
        // freeing of its document.
        total += timer.nsecsElapsed();
    }
    baselineSeconds = double(total) / 1e9 / double(state.iterations());
    state.counters["chars"] = double(text.size());
}

void BM_ReadRtf(benchmark::State& state)
{
    const QByteArray& rtf = theRtf();
    QElapsedTimer timer;
    qint64 total = 0;
    double peakRatio = 0;
    for (auto _ : state) {
        // The order matters: the peak is reset first, then the current size is taken as the
        // starting point, so that the later peak minus this size is what the read added.
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        timer.start();
        {
            // In a scope of its own, so that the document is gone before the next iteration takes
            // its starting size.
            RichDocument doc;
            if (!ReadRtf(rtf, doc)) {
                state.SkipWithError("the generated RTF did not read");
                return;
            }
            benchmark::DoNotOptimize(doc.body()->blockCount());
            total += timer.nsecsElapsed();
            // Taken while the document still exists and after the timer was read, so that reading
            // the status file is not in the time.
            const qint64 peak = statusKb("VmHWM:");
            // Both sizes are in kB. A growth of 40,000 kB over a file of 5.5 million bytes gives
            // about 7.4. The worst iteration is kept.
            peakRatio = std::max(peakRatio, double(peak - before) * 1024.0 / double(rtf.size()));
        }
    }
    const double seconds = double(total) / 1e9 / double(state.iterations());
    state.counters["MB"] = double(rtf.size()) / 1e6;
    state.counters["seconds"] = seconds;
    state.counters["peak_mem_per_file_byte"] = peakRatio;
    // Left out when a filter excluded the baseline; the printed line shows 0.0 in that case.
    if (baselineSeconds > 0)
        state.counters["ratio_to_plain_text"] = seconds / baselineSeconds;
    std::printf("RTF read: %.2f MB in %.3f s (target < 1 s), peak memory %.1f x the file size (target < 10), "
                "%.1f x the plain-text baseline\n",
                double(rtf.size()) / 1e6, seconds, peakRatio, baselineSeconds > 0 ? seconds / baselineSeconds : 0.0);
}

// The document is read once before the loop, so that the writing alone is timed.
void BM_WriteRtf(benchmark::State& state)
{
    RichDocument doc;
    if (!ReadRtf(theRtf(), doc)) {
        state.SkipWithError("the generated RTF did not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteRtf(doc).size());
}

// The library runs them in the order of registration, and the baseline has to come before
// BM_ReadRtf, which divides by its result.
BENCHMARK(BM_PlainTextBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed before a QTextDocument is laid out, since fonts come from the GUI application. No
    // widgets are used, so QApplication is not.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
