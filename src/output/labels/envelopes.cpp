/*
 * Prints customer addresses on envelopes, singly or as a run. A customer record becomes address
 * lines, the settings become a page description, and PaintEnvelope draws the one onto the other
 * inside a print job. Runs go through sendEnvelopes, which makes one job of many pages for the PDF
 * printer and otherwise calls PrintEnvelope for each customer. Each public way of printing makes
 * sure a printer is set up first and leaves out the cash-sale customer. The prompt for marked
 * customers uses the number sent to decide which marks to clear.
 */
#include "output/labels/envelopes.h"

#include "core/text_helpers.h"
#include "frame/file_dialogs.h"
#include "frame/shared_dialogs.h"
#include "output/labels/envelope_settings.h"
#include "output/labels/envelope_settings_form.h"
#include "platform/printers.h"
#include "platform/service.h"
#include "store/customer_list.h"
#include "store/tollis_system.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QScopedValueRollback>

#include <cmath>

namespace qm {

namespace {

constexpr int EnvelopeQuestionImage = 27;

// The hourglass for the length of a block, also when it ends in an exception.
class EnvelopeWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; nested uses
    // then work.
    EnvelopeWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~EnvelopeWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for a single set.
    EnvelopeWaitCursor(const EnvelopeWaitCursor&) = delete;
    EnvelopeWaitCursor& operator=(const EnvelopeWaitCursor&) = delete;
};

bool isCashSale(const TCustomer& customer)
{
    return customer.Rec.LRN == TollisSystem().Company().Cash_Sales_Customer_LRN;
}

// Without an envelope printer the set-up comes first.
bool envelopePrinterReady()
{
    // A stored name skips the dialog. Otherwise only OK gives true, and OK requires a printer, so
    // the name is filled afterwards.
    return !GetEnvelopeSettings().Printer_Name.isEmpty() || EditEnvelopeSettings();
}

} // namespace

EnvelopeAddress EnvelopeAddressOf(const Customer_Rec& c)
{
    // One filled mailing line is enough to take all three from the mailing address; the two
    // addresses are never mixed. With only the second mailing line filled, the street lines are
    // still ignored.
    const bool mailing = !c.Address_Mailing1.isEmpty() || !c.Address_Mailing2.isEmpty() || !c.Address_Mailing3.isEmpty();
    EnvelopeAddress address;
    address.lines = QStringList{c.Name.text(),
                                mailing ? c.Address_Mailing1.text() : c.Address_Street1.text(),
                                mailing ? c.Address_Mailing2.text() : c.Address_Street2.text(),
                                mailing ? c.Address_Mailing3.text() : c.Address_Street3.text(),
                                c.Address_Common4.text(),
                                c.Address_Common5.text()};
    // Empty lines are removed so that the printed block has no gaps.
    address.lines.removeIf([](const QString& line) { return line.isEmpty(); });
    const QString contact = JoinWithSpace(c.Contact_First_Name.text(), c.Contact_Surname.text());
    // A customer listed under the contact's own name would otherwise appear twice on the envelope.
    if (!contact.isEmpty() && contact != c.Name.text())
        address.attention = QStringLiteral("Attn: ") + contact;
    return address;
}

// Each line of the address is filled, so the test shows the tallest block an envelope can get: six
// lines and the attention line.
Customer_Rec TestEnvelopeCustomer()
{
    Customer_Rec c;
    c.Name.setText(QStringLiteral("Customer Name"));
    c.Address_Mailing1.setText(QStringLiteral("Address Line One"));
    c.Address_Mailing2.setText(QStringLiteral("Address Line Two"));
    c.Address_Mailing3.setText(QStringLiteral("Address Line Three"));
    c.Address_Common4.setText(QStringLiteral("Address Line Four"));
    c.Address_Common5.setText(QStringLiteral("Address Line Five"));
    c.Contact_First_Name.setText(QStringLiteral("Contact"));
    c.Contact_Surname.setText(QStringLiteral("Name"));
    return c;
}

EnvelopePage EnvelopePageFor(const TEnvelopeSettings& settings, const QString& customerName, bool test)
{
    const Printers& printers = service<Printers>();
    EnvelopePage page;
    page.printer = settings.UseDefaultPrinter ? printers.defaultPrinterName() : settings.Printer_Name;
    page.title = test ? QStringLiteral("Test Envelope") : QStringLiteral("Envelope for ") + customerName;
    // From the size the paper is defined in: Qt's inch sizes of metric
    // papers are rounded to two decimals.
    const QPageSize paper = EnvelopePaperSize(settings.Paper_Size);
    // A DL envelope is defined as 110 by 220 mm, which gives about 4.3307 by 8.6614 inches here
    // instead of 4.33 by 8.66. Sizes in other units go through points, 72 to the inch.
    const QSizeF defined = paper.definitionSize();
    switch (paper.definitionUnits()) {
    case QPageSize::Millimeter:
        page.paperInches = defined / 25.4;
        break;
    case QPageSize::Inch:
        page.paperInches = defined;
        break;
    default:
        page.paperInches = paper.size(QPageSize::Point) / 72.0;
        break;
    }
    // Whatever is not exactly "Portrait" prints landscape, an empty value included.
    page.landscape = settings.Paper_Orientation != QLatin1String("Portrait");
    if (!settings.Printer_Bin.isEmpty() && printers.binNames(page.printer).contains(settings.Printer_Bin))
        page.paperSource = settings.Printer_Bin;
    return page;
}

void PaintEnvelope(QPainter& painter, const QPointF& origin, const TEnvelopeSettings& settings,
                   const EnvelopeAddress& address)
{
    const QPaintDevice* device = painter.device();
    const int dpiX = device ? device->logicalDpiX() : 72;
    const int dpiY = device ? device->logicalDpiY() : 72;
    // Offsets become whole device dots: 95 mm at 300 dpi is 95 / 25.4 * 300 = 1122.05, so 1122.
    // Across and down use their own resolution, as a printer's may differ.
    const double x = origin.x() + std::round(OffsetInches(settings.X_Start_Position, settings.Measurement_Unit) * dpiX);
    double y = origin.y() + std::round(OffsetInches(settings.Y_Start_Position, settings.Measurement_Unit) * dpiY);

    QFont font(settings.Font_Name);
    // A size outside 1 to 99 prints at 10 points, the same size the dialog offers when none is
    // set.
    font.setPointSize(settings.Font_Height >= 1 && settings.Font_Height <= 99 ? settings.Font_Height : 10);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Measured for the device painted on, so the line height is in the same dots as x and y.
    const QFontMetricsF metrics(font, painter.device());
    // The height of a line of "A", as the text cell of the font.
    const double lineHeight = metrics.height();
    const auto writeLine = [&](const QString& text) {
        // The box is one line height wider than the text, and clipping is off, so a small error in
        // the measured width cannot cut the end.
        painter.drawText(QRectF(x, y, metrics.horizontalAdvance(text) + lineHeight, lineHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
        y += lineHeight;
    };
    for (const QString& line : address.lines)
        writeLine(line);
    if (!address.attention.isEmpty()) {
        // Half a line sets the attention line apart from the address.
        y += lineHeight / 2;
        writeLine(address.attention);
    }
    painter.restore();
}

// A null customer prints the test envelope. True is returned only when the print call reports
// success; a missing set-up, the cash-sale customer and an unanswered PDF file question give false
// without a message.
bool PrintEnvelope(const TCustomer* customer)
{
    if (!envelopePrinterReady())
        return false;
    if (customer && isCashSale(*customer))
        return false;
    EnvelopeWaitCursor wait;
    const Customer_Rec record = customer ? customer->Rec : TestEnvelopeCustomer();
    const TEnvelopeSettings& settings = GetEnvelopeSettings();
    const EnvelopePage page = EnvelopePageFor(settings, record.Name.text(), customer == nullptr);
    const EnvelopeAddress address = EnvelopeAddressOf(record);

    PrintJob job;
    job.printerName = page.printer;
    job.title = page.title;
    job.pageCount = 1;
    job.pageSizeInches = page.paperInches;
    job.landscape = page.landscape;
    job.paperSource = page.paperSource;
    job.fromPrintableOrigin = true;
    // The callback holds references to locals of this function, so the job must be printed before
    // it returns.
    job.paintPage = [&](QPainter& painter, int, const QRectF&) {
        PaintEnvelope(painter, QPointF(0, 0), settings, address);
    };
    if (!AskPdfPrinterFile(job, page.title))
        return false;
    if (service<Printers>().print(job))
        return true;
    ShowErrorMessage(QStringLiteral("The envelope could not be printed to ") + page.printer + QLatin1Char('.'));
    return false;
}

namespace {

// Sends the envelopes to the printer: for the PDF printer one file with an
// envelope a page, else a job for each envelope until one fails. The number
// of envelopes sent, from the first.
int sendEnvelopes(const QList<const TCustomer*>& addressed)
{
    const TEnvelopeSettings& settings = GetEnvelopeSettings();
    // The empty name affects only the title, which the PDF job replaces and PrintEnvelope builds
    // anew for each customer.
    const EnvelopePage page = EnvelopePageFor(settings, QString(), false);
    const int count = int(addressed.size());
    if (Printers::isPdfPrinter(page.printer)) {
        // One file holds the run, an envelope a page.
        QList<EnvelopeAddress> addresses;
        for (const TCustomer* customer : addressed)
            addresses << EnvelopeAddressOf(customer->Rec);
        PrintJob job;
        job.printerName = page.printer;
        job.title = QStringLiteral("Envelopes");
        job.pageCount = count;
        job.pageSizeInches = page.paperInches;
        job.landscape = page.landscape;
        job.paintPage = [&](QPainter& painter, int index, const QRectF&) {
            PaintEnvelope(painter, QPointF(0, 0), settings, addresses.at(index));
        };
        if (!AskPdfPrinterFile(job, job.title))
            return 0;
        EnvelopeWaitCursor wait;
        // One job carries the whole run, so the result is all or nothing: the full count or 0.
        if (service<Printers>().print(job))
            return count;
        ShowErrorMessage(QStringLiteral("The envelopes could not be printed to ") + job.fileName + QLatin1Char('.'));
        return 0;
    }

    TTollisSystem& system = TollisSystem();
    system.ShowStatus(QStringLiteral("Printing Envelopes"));
    int sent = 0;
    try {
        // The count rises only after an envelope succeeded, so at a failure it is both the failed
        // index and the number sent: if the third of five fails, the result is 2.
        for (; sent < count; ++sent) {
            system.ShowProgress(ProgressPercent(sent, count));
            // A printer that failed once fails the rest: one message is enough.
            if (!PrintEnvelope(addressed.at(sent)))
                break;
        }
    } catch (...) {
        // The status text must not stay on screen when an exception passes through.
        system.ClearStatus();
        throw;
    }
    system.ClearStatus();
    return sent;
}

} // namespace

bool PrintEnvelopes(const TCustomerView& customers)
{
    // The envelopes of one run go out once: a second click while they are
    // being sent starts nothing.
    static bool running = false;
    if (running)
        return false;
    // Resets the flag on each way out, exceptions included; otherwise an early return would block
    // later runs.
    const QScopedValueRollback<bool> guard(running, true);
    if (!envelopePrinterReady())
        return false;
    QList<const TCustomer*> addressed;
    for (int i = 0; i < customers.Count(); ++i)
        if (const TCustomer* customer = customers.Customer_At(i); customer && !isCashSale(*customer))
            addressed << customer;
    // Nothing to print counts as done, so no question is asked.
    if (addressed.isEmpty())
        return true;
    const TEnvelopeSettings& settings = GetEnvelopeSettings();
    // Needed for the printer name in the question, which is the default printer when the settings
    // say so.
    const EnvelopePage page = EnvelopePageFor(settings, QString(), false);
    const int count = int(addressed.size());
    // Nothing leaves without a preview, so the user sees how many envelopes
    // go where before the printer starts.
    const QString question =
        count == 1 ? QStringLiteral("One envelope will be printed on %1.\rLoad it and print it now?").arg(page.printer)
                   : QStringLiteral("%1 envelopes will be printed on %2.\rLoad them and print them now?")
                         .arg(QString::number(count), page.printer);
    if (!AskYesNo(count == 1 ? QStringLiteral("Print envelope?") : QStringLiteral("Print envelopes?"), question))
        return false;

    (void)sendEnvelopes(addressed);
    return true;
}

void PromptPrintEnvelopes(const TCustomerView& customers)
{
    const int count = customers.EnvelopeCount();
    if (count == 0)
        return;
    const bool one = count == 1;
    const bool yes = AskWithImage(one ? QStringLiteral("Print envelope?") : QStringLiteral("Print envelopes?"),
                                  EnvelopeQuestionImage,
                                  one ? QStringLiteral("There is one envelope to print. Print it now?")
                                      : QStringLiteral("There are %1 envelopes to print. Print them now?").arg(count),
                                  QStringLiteral("Yes"), QStringLiteral("No"), mrYes);
    // Yes without a finished set-up leaves the marks as they are, so the prompt can come again.
    if (yes && !envelopePrinterReady())
        return;
    QList<const TCustomer*> marked;
    // The order of the view is kept, because the sent envelopes are counted from the front of this
    // list.
    for (TCustomer* customer : customers)
        if (customer->Rec.Envelope_Required && !isCashSale(*customer))
            marked << customer;
    // The envelopes that did not go out keep their marks for the next try.
    const int sent = yes && !marked.isEmpty() ? sendEnvelopes(marked) : 0;
    // With five marked and two sent, the last three stay marked. After a No the list is empty, so
    // all marks are cleared; the cash-sale customer is never in it and loses its mark either way.
    const QList<const TCustomer*> unsent = yes ? marked.mid(sent) : QList<const TCustomer*>();
    for (TCustomer* customer : customers)
        if (!unsent.contains(customer))
            customer->Rec.Envelope_Required = false;
}

} // namespace qm
