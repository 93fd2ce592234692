/*
 * Makes customer statements as ledger entries and passes them on to the document viewer. A run
 * settles its period and customers, then for one customer after another adds a numbered entry,
 * draws it as a trial and takes it out again if the drawing fails. The entries that remain are
 * saved before the viewer receives them, and a failed save removes them from the ledger. The
 * functions work on the same ledger, customers and company record of the system object, so a
 * change to a customer's entries is followed by Invalidate on that customer. The statement period
 * moves on last, after a full run with no failed drawing.
 */
#include "output/viewer/statements.h"

#include "core/exception.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "frame/common_data.h"
#include "frame/document_output.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "output/reports/date_range_form.h"
#include "output/reports/date_range_rules.h"
#include "output/templates/default_styles.h"
#include "output/templates/document.h"
#include "output/templates/document_data.h"
#include "output/templates/style_templates.h"
#include "output/templates/template_merge.h"
#include "output/richtext/rtf_reader.h"
#include "platform/service.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "store/balances.h"
#include "store/document_archive.h"
#include "store/document_rules.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

constexpr int StatementsHelp = 93;

// FillCustomerLedgerView: without letters, statements and voided entries.
constexpr int StatementLedgerFlags = lvNoLetters | lvUnused | lvNoStatements | lvNoVoided;

// There is no lower date limit, so entries from before the period count too and the result is a
// running balance. The end day itself is included: with a period ending 31 March, an entry of 31
// March counts and one of 1 April does not. Quotes have to be refused here, as the ledger view's
// flags do not name them.
bool countsInStatementBalance(const Ledger_Rec& entry, Date periodEnd)
{
    return !entry.Voided && entry.Date <= periodEnd && entry.Document_Type != ldQuote
           && entry.Document_Type != ldLetter && entry.Document_Type != ldStatement;
}

// Customers picked on the screen go through this test as well as those of a full run, so picking
// one by hand does not get round it.
bool statementCustomer(const TTollisSystem& system, const TCustomer& customer)
{
    return !customer.Rec.Tagged_For_Deletion && customer.Rec.LRN != system.Company().Cash_Sales_Customer_LRN;
}

// The statements are ledger entries with numbers of their own: they are on
// disk before anything shows, prints or sends them. A save asked of the main
// window would wait for the end of the run (its status holds the program
// busy), so the company is written here and now. When it cannot be, the
// run's statements are taken back out, nothing is archived or printed, and
// the user is told why; the next run numbers them again.
bool saveRunStatements(TTollisSystem& system, const StatementRunRequest& request, const QList<Ledger_Rec*>& made)
{
    QString reason;
    try {
        // The first way of saving that is present is used: the caller's own function, then the
        // company service, then a message to the parent's window. An exception is what marks the
        // save as failed and leads to the removal below.
        if (request.saveCompany)
            request.saveCompany();
        else if (hasService<CompanyAccess>())
            GetCompanyAccess().SaveCurrentCompany();
        else if (request.parent)
            SendProgramMessage(request.parent->window(), WM_SAVE_DATA);
        return true;
    } catch (const Exception& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    // Each entry leaves the ledger before the screens hear of it, so a screen
    // that reads its customer's ledger again finds it gone; the record itself
    // lives until they have let go of it.
    for (Ledger_Rec* entry : made) {
        // The entry holds its customer's LRN and no pointer, so the customer is looked up again;
        // one that is not found is passed over and the entry is still deleted.
        if (TCustomer* customer = system.Customers().FindByLRN(entry->Customer))
            customer->Invalidate();
        std::unique_ptr<Ledger_Rec> removed = system.Ledger().Delete(entry);
        system.Ledger().SetCustomerIndexValid(false);
        system.BroadcastMessage(WM_LEDGER_CHANGED, ckDeleted, entry);
    }
    ShowErrorMessage(QStringLiteral("The statements could not be saved, so none has been archived or printed.")
                     + (reason.isEmpty() ? QString() : QStringLiteral("\r\r") + reason));
    return false;
}

} // namespace

QString StatementsNotShownText(int count)
{
    return count == 1 ? QStringLiteral("The statement has been made, but it could not be shown: the document viewer "
                                       "is not available.")
                      : QStringLiteral("The %1 statements have been made, but they could not be shown: the document "
                                       "viewer is not available.")
                            .arg(count);
}

StatementPeriod DefaultStatementPeriod(const TTollisSystem& system, Date today)
{
    // A result of 0 or less stands for no invoice date, and today takes its place.
    const Date earliestInvoice = EarliestInvoiceDate(system.Invoices());
    const Date invoiceSide = earliestInvoice > 0 ? earliestInvoice : today;
    const Date session = system.Company().Current_Processing_Date;
    // A session date of 0 must not reach std::min, where it would win as the earliest day. With a
    // session date of 10 March and a first invoice of 20 January, from is 20 January and the
    // period is 1 to 31 January.
    const Date from = session > 0 ? std::min(session, invoiceSide) : invoiceSide;
    return {FirstDayOfMonth(from), LastDayOfMonth(from)};
}

void RollStatementPeriod(Company_Rec& company, const StatementPeriod& period, Date today)
{
    // A period that ends today has not ended yet, so it leaves the company record as it is.
    if (period.end >= today)
        return;
    // Running an older period again does not lower the latest date, although the next period is
    // still set from the older one.
    company.Period_Latest_Date = std::max(company.Period_Latest_Date, period.end);
    const bool wholeMonth = period.start == FirstDayOfMonth(period.start) && period.end == LastDayOfMonth(period.end);
    const Date nextStart = period.end + 1;
    company.Period_Start_Date = nextStart;
    // A run of 1 to 31 March gives 1 to 30 April, the end taken from the calendar and not from the
    // length. A run of 10 to 16 March starts again on the 17th and ends on 17 + (16 - 10), the
    // 23rd.
    company.Period_End_Date = wholeMonth ? LastDayOfMonth(nextStart) : nextStart + (period.end - period.start);
}

Money StatementBalance(TTollisSystem& system, const TCustomer& customer, Date periodEnd)
{
    TCustomerLedgerView view;
    FillCustomerLedgerView(system, &view, customer, StatementLedgerFlags);
    // An opening balance without a date counts as 0. Its date is not compared with periodEnd here;
    // PrepareCustomerStatement has already turned away a customer whose opening balance is later.
    // The sum stays in the wider type until the end, so a passing total beyond the range of Money
    // can still come back into it.
    WideMoney balance = customer.Rec.Opening_Balance_Date > 0 ? customer.Rec.Opening_Balance : 0;
    for (const Ledger_Rec* entry : view)
        if (countsInStatementBalance(*entry, periodEnd))
            balance += entry->Amount;
    return ClampMoney(balance);
}

namespace {

// The statement style file the viewer shows first; empty when the folder
// holds none.
QString firstStatementStyleFile()
{
    // The remembered style counts only while its file exists; otherwise the search goes on to the
    // first style in the folder.
    QString name;
    LoadLastStyle(dtStatement, true, name);
    if (!name.isEmpty()) {
        const QString file = StyleFileName(dtStatement, name);
        if (QFileInfo(file).isFile())
            return file;
    }
    QStringList styles;
    if (!ListStyles(dtStatement, styles) || styles.isEmpty())
        return {};
    QStringList variants;
    (void)ListStyleVariants(dtStatement, styles.first(), variants);
    // value(0) gives an empty string for a style without variants, and the file name is then the
    // style name alone. With a variant the two are joined by a space: style "Plain" and variant
    // "Large" give "Plain Large".
    const QString variant = variants.value(0);
    const QString file =
        StyleFileName(dtStatement, variant.isEmpty() ? styles.first() : styles.first() + u' ' + variant);
    return QFileInfo(file).isFile() ? file : QString();
}

} // namespace

StatementDrawing StatementStyleDrawing()
{
    struct Style
    {
        bool read = false;
        RichDocument document;
        QString problem;
    };
    // Copies of the returned function share this one object, so the style file is read once for
    // them together, at the first statement drawn and not when the function is made.
    auto style = std::make_shared<Style>();
    return [style](const OutputRecord& statement, QString* reason) {
        if (!style->read) {
            // Set before the file is tried, so a style that fails is not read again; its problem
            // is then reported for each later statement.
            style->read = true;
            const QString file = firstStatementStyleFile();
            if (file.isEmpty()) {
                style->problem = QStringLiteral("There is no statement style in ") + StyleFolder(dtStatement);
            } else if (!ReadRtfFile(file, style->document)) {
                // The viewer draws a damaged file in the built-in style of
                // its name, and tells the user when it shows it.
                const QString name = QFileInfo(file).completeBaseName();
                // The file's base name picks the built-in style when there is one of that name,
                // else the default one is used. Drawing goes on with the replacement unless its
                // body is empty.
                style->document = BuildDefaultStyle(
                    dtStatement, DefaultStyleNames(dtStatement).contains(name) ? name : QLatin1String(kDefaultStyleName));
                if (style->document.body()->isEmpty())
                    style->problem = QStringLiteral("The style file ") + file + QStringLiteral(" could not be read.");
            }
        }
        // A copy, so that an error in one statement's data stays with that statement, while a
        // problem of the style itself stays for those that follow.
        QString why = style->problem;
        if (why.isEmpty()) {
            try {
                // The merged result is dropped: this is a trial that finds out whether the merge
                // goes through. Exceptions become a reason, so one bad statement does not end the
                // run.
                MergeData data;
                if (BuildMergeData(TDocument(statement), data))
                    (void)MergeTemplate(style->document, data);
                else
                    why = QStringLiteral("There is no document data to print.");
            } catch (const Exception& e) {
                why = e.message();
            } catch (const std::exception& e) {
                why = QString::fromLocal8Bit(e.what());
            }
        }
        if (reason)
            *reason = why;
        return why.isEmpty();
    };
}

Ledger_Rec* PrepareCustomerStatement(TTollisSystem& system, TCustomer& customer, const StatementPeriod& period,
                                     bool includeZeroBalances, TDocumentList& statements, const StatementDrawing& draw,
                                     QString* notDrawn)
{
    // The two early returns leave notDrawn untouched, which is how the caller tells a customer
    // passed over from one whose statement failed.
    if (customer.Rec.Opening_Balance_Date > period.end)
        return nullptr;
    if (!includeZeroBalances && StatementBalance(system, customer, period.end) == 0)
        return nullptr;

    auto entry = New_Ledger_Rec();
    entry->Document_Type = ldStatement;
    entry->Customer = customer.Rec.LRN;
    entry->Date = period.end;
    // The number is worked out before the entry joins the ledger, from the statements already
    // there.
    entry->Document_ID = NextStatementNumber(system.Ledger(), customer);
    entry->Notes = ToWin1252(FormatJulDate(period.end, u"nnn yy"));
    // Taken before the move below, which hands the record to the ledger and leaves entry empty.
    Ledger_Rec* statement = entry.get();
    system.Ledger().Add(std::move(entry));
    Add_Ledger_Detail_Rec(statement, period.start,
                          QStringLiteral("%1 until %2")
                              .arg(FormatJulDate(period.start, u"dd/mm/yy"), FormatJulDate(period.end, u"dd/mm/yy")),
                          0);
    customer.Invalidate();

    const OutputRecord record(statement);
    // The statement is drawn from its entry in the ledger; one that cannot
    // be drawn would show the viewer's placeholder under a number of its own,
    // so it leaves again before anyone hears of it.
    QString reason;
    // An empty draw accepts the statement unseen. On failure the owner that Delete returns is
    // dropped at once, which frees the record, so statement must not be used after that. No
    // deletion is broadcast, since the addition has not been announced yet.
    if (draw && !draw(record, &reason)) {
        (void)system.Ledger().Delete(statement);
        system.Ledger().SetCustomerIndexValid(false);
        customer.Invalidate();
        if (notDrawn)
            *notDrawn = reason;
        return nullptr;
    }

    // A statement of the same customer, date and number made before (and
    // since deleted) must not stand in for this one in the viewer.
    DeleteArchivedPDFs(system, record);
    statements.AddDocument(record);
    // Announced last, when the entry has its number and detail and is in the list, so a screen
    // that reacts finds it complete.
    system.BroadcastMessage(WM_LEDGER_CHANGED, ckAdded, statement);
    return statement;
}

QString StatementsNotDrawnText(const QStringList& notDrawn)
{
    return QStringLiteral("These statements could not be drawn, so they have not been numbered or recorded:\r\r")
           + notDrawn.join(QStringLiteral("\r\r"));
}

QList<TCustomer*> StatementRunCustomers(TTollisSystem& system, bool selected, const QList<TCustomer*>& chosen)
{
    QList<TCustomer*> customers;
    const TCustomers& all = system.Customers();
    // A full run takes the customers in the order the collection holds them, the same order that
    // sorting the positions below restores for a selection.
    if (!selected) {
        for (TCustomer* customer : all)
            if (statementCustomer(system, *customer))
                customers.append(customer);
        return customers;
    }
    // The screen's selection, in whatever order its grid shows it: each
    // customer of the company once, in code order.
    QList<int> positions;
    // Null pointers and customers not in this company get -1 and are dropped. A selection at
    // positions 7, 2, 7 becomes 2, 7.
    for (TCustomer* customer : chosen) {
        const int at = customer ? all.IndexOf(customer) : -1;
        if (at >= 0 && !positions.contains(at))
            positions.append(at);
    }
    std::sort(positions.begin(), positions.end());
    for (int at : positions)
        if (TCustomer* customer = all.Customer_At(at); statementCustomer(system, *customer))
            customers.append(customer);
    return customers;
}

// Leads the run through its questions, the making of the statements, the save, the viewer and the
// move of the period. The order matters: the viewer is reached only after the save has succeeded,
// and the period moves only after both.
void PrintStatements(const StatementRunRequest& request)
{
    TTollisSystem& system = TollisSystem();
    Company_Rec& company = system.Company();
    const bool all = !request.selected;

    if (all && AskYesNo(QStringLiteral("Backup"),
                        QStringLiteral("It is suggested that you backup your company before completing processing "
                                       "for this period.\r\rBackup now?"),
                        mrYes)
        && request.backupCompany)
        request.backupCompany();

    // The first period goes into the company record before the dialog opens, so it stays there
    // even when the user cancels.
    if (company.Period_Start_Date <= 0) {
        const StatementPeriod first = DefaultStatementPeriod(system, JulToday());
        company.Period_Start_Date = first.start;
        company.Period_End_Date = first.end;
    }

    TDateRange dates{company.Period_Start_Date, company.Period_End_Date};
    QList<TTickBox> ticks{TTickBox{true, QStringLiteral("&Include customers with ") +
                                             CurrencySymbol(system.Company()) +
                                             QStringLiteral("0 balance in this period")}};
    if (!EnterDateRangeWithTicks(all ? QStringLiteral("Print Statements For Period")
                                     : QStringLiteral("Print Statements For Selected Customer(s), For Period"),
                                 dates, StatementsHelp, ticks))
        return;
    const StatementPeriod period{dates.From, dates.To};
    const bool includeZero = ticks[0].Checked;

    if (all && request.saveCompany)
        request.saveCompany();

    system.ShowStatus(QStringLiteral("Printing Statements"));
    // Declared outside the try block because the decision to move the period, after it, still
    // needs it.
    QStringList notDrawn;
    try {
        // The same entries are kept twice: statements feeds the viewer, and made lets a failed
        // save take them out of the ledger.
        TDocumentList statements;
        QList<Ledger_Rec*> made;
        const StatementDrawing draw = StatementStyleDrawing();
        const QList<TCustomer*> customers = StatementRunCustomers(system, request.selected, request.customers);
        for (int i = 0; i < customers.size(); ++i) {
            QString reason;
            // A null result with a reason is a failed drawing and is reported; a null result
            // without one is a customer who gets no statement in this period.
            if (Ledger_Rec* statement =
                    PrepareCustomerStatement(system, *customers[i], period, includeZero, statements, draw, &reason))
                made.append(statement);
            else if (!reason.isEmpty())
                notDrawn << customers[i]->Rec.Name.text().trimmed() + QStringLiteral(": ") + reason;
            system.ShowProgress(ProgressPercent(i, int(customers.size())));
        }
        if (!notDrawn.isEmpty())
            ShowErrorMessage(StatementsNotDrawnText(notDrawn));
        // When drawing errors have just been shown, a second message saying that nothing was
        // generated is left out.
        if (statements.Count() == 0) {
            if (notDrawn.isEmpty())
                ShowInformation(QStringLiteral("No Statements"), QStringLiteral("No statements generated"));
        } else if (!saveRunStatements(system, request, made)) {
            // Returning here skips the move of the period, so the next run offers the same period
            // again.
            system.ClearStatus();
            return;
        } else if (HasDocumentOutput()) {
            QList<OutputRecord> records;
            for (int i = 0; i < statements.Count(); ++i)
                records.append(statements.Records(i));
            service<DocumentOutput>().OutputDocuments(request.parent, records, DocumentOutput::Mode::View);
        } else {
            ShowInformation(DocumentNotShownCaption(), StatementsNotShownText(statements.Count()));
        }
    } catch (...) {
        // The status keeps the program busy, so it has to be cleared before the exception travels
        // on.
        system.ClearStatus();
        throw;
    }
    system.ClearStatus();

    // The customers left without a statement get theirs when the run is
    // made again for the same period.
    if (all && notDrawn.isEmpty())
        RollStatementPeriod(company, period, JulToday());
    // The save inside the run came before the period moved, so the new period still has to reach
    // the disk; the window is asked for that once the status is cleared.
    if (request.parent)
        PostProgramMessage(request.parent->window(), WM_SAVE_DATA);
}

} // namespace qm
