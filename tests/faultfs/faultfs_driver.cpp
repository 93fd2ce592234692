// The program on a data root of its own, doing one thing that writes files
// while the failing file system (faultfs.c) is armed; the checker
// (faultfs_test.cpp) runs it once per call to fail.
//
//     faultfs_driver prepare <root>
//         A first start that makes a small trading company: customers, an
//         item, a posted invoice, documents, a backup and an exported report.
//     faultfs_driver run <operation> <root> <out>
//         Starts the program on the root, arms the file system (the call to
//         hit and the fault are in the environment), runs the operation as
//         the user would, and writes into the folder <out>: "before" and
//         "after" (what the root held on either side), "messages" (what the
//         user was told), "calls" (how many calls were counted) and "log"
//         (each call). Then shuts the program down without a save. The
//         operation "none" does nothing; "none:<operation>" makes what the
//         operation needs first and then does nothing.
//     faultfs_driver fail <operation> <root> <prepared root> <out> <first> <last>
//         The same for each call from first to last, on a fresh copy of the
//         prepared root each time, with ENOSPC and EIO in turn, each
//         followed by the next start; stops once the operation gets through
//         without reaching the call.
//     faultfs_driver start <root> <out> <kept root>...
//         The next start on each kept root, moved in turn into the root's
//         place: the company must open, hold its invoices, pass the
//         consistency check and have its recorded letters and statements
//         agree with their archives. Writes "start" (the verdict and what the user
//         was told) and "started" (what the root then holds).

#include "faultfs.h"
#include "manifest.h"

#include "app/company_admin.h"
#include "core/day_dates.h"
#include "app/program_day.h"
#include "common/receipt_company.h"
#include "masterdata/csv_import_form.h"
#include "output/letters/letter_writing_form.h"
#include "output/reports/customer_reports.h"
#include "output/reports/date_range_form.h"
#include "output/reports/report.h"
#include "output/reports/report_preview.h"
#include "output/viewer/document_viewer.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "platform/ini_file.h"
#include "platform/self_check.h"
#include "platform/system_info.h"
#include "settings/company_list.h"
#include "settings/company_settings.h"
#include "settings/dir_manager.h"
#include "store/customer.h"
#include "store/customer_list.h"
#include "store/document_archive.h"
#include "store/ledger_records.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

using namespace qm;
using namespace qm::test;

namespace {

const QDateTime Now(QDate(2024, 3, 15), QTime(9, 30));
const char* const CompanyName = "Harbour Tiles Pty Ltd";

QString oneLine(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\\r")).replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
}

// Answers every question as a user who goes on would, and keeps what was
// said. Dialogs are filled by the operation's handler.
class Answerer : public DialogResponder
{
  public:
    QStringList told;
    std::function<int(QDialog&)> dialog;
    // An answer of the operation's own to a question, before the usual one.
    std::function<std::optional<int>(const MessageRequest&)> question;

    int answer(const MessageRequest& request) override
    {
        told << oneLine(request.caption) + QStringLiteral(" | ") + oneLine(request.text);
        if (question)
            if (const std::optional<int> own = question(request)) return *own;
        // "Close" rather than opening the backup's folder.
        if (request.caption == QLatin1String("Backup Completed OK")) return mrCancel;
        for (const DialogButton& button : request.buttons) {
            if (button.result == mrYes) return mrYes;
        }
        return request.defaultResult;
    }
    std::optional<QString> answerInput(const InputRequest&) override { return std::nullopt; }
    int answerDialog(QDialog& d) override
    {
        told << QStringLiteral("dialog | ") + QString::fromLatin1(d.metaObject()->className());
        return dialog ? dialog(d) : int(QDialog::Rejected);
    }
};

QString backupFolder(const QString& root) { return root + QStringLiteral("/usb"); }
QString exportFile(const QString& root) { return root + QStringLiteral("/exports/customers.csv"); }

TTollisSystem& sys() { return GetCompanyAccess().System(); }

QString companyFolder()
{
    return GetCompanyListManager().FindByGUID(GetCompanyListManager().CurrentGUID())->Folder;
}

qint32 addCustomer(const char* code, const char* name)
{
    auto c = std::make_unique<TCustomer>();
    c->Rec.Code.assign(code);
    c->Rec.Name.assign(name);
    c->Rec.Address_Mailing1.assign("1 Quay Street");
    c->Rec.Payment_Terms = (*sys().PaymentTerms().begin())->LRN;
    const qint32 lrn = sys().Customers().Add(std::move(c));
    sys().BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    return lrn;
}

// A finalised invoice of one line, numbered and posted as the invoice
// screen does it.
void postInvoice(qint32 customer, Money total)
{
    TTollisSystem& s = sys();
    auto h = NewRecord<Invoice_Header_Rec>();
    h->Customer = customer;
    h->Date = JulToday();
    h->GST_Inclusive = true;
    h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = h->Balance = total;
    h->Payment_Terms = (*s.PaymentTerms().begin())->LRN;
    auto line = NewRecord<Invoice_Detail_Rec>();
    line->LRN = 1;
    line->Amount = total;
    AddInvoiceLine(*h, std::move(line));
    Invoice_Header_Rec* raw = h.get();
    raw->LRN = s.Invoices().LastLRN() + 1;
    raw->First_Line->Invoice_Header = raw->LRN;
    s.Invoices().Add(std::move(h));
    FinalizeInvoice(s, raw, true);
    s.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
}

void backUpInto(Answerer& answers, TMainForm& window, const QString& folder)
{
    answers.dialog = [folder](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("ceFolder"))->setText(folder);
        return int(mrOk);
    };
    window.Action(QStringLiteral("acBackupThis"))->trigger();
    settleProgram();
}

void exportReport(Answerer& answers, const QString& file)
{
    TRptDetails report(CurrentReportContext(), false);
    TPreviewForm preview(report, QStringLiteral("Office Laser"));
    preview.cbSelectFormat()->setCurrentIndex(rfCsv);
    answers.dialog = [file](QDialog& d) {
        auto& fd = dynamic_cast<QFileDialog&>(d);
        fd.selectNameFilter(ReportFormatFilter(rfCsv));
        fd.selectFile(file);
        return int(QDialog::Accepted);
    };
    preview.Action(QStringLiteral("acExport"))->trigger();
    settleProgram();
}

QString newestArchive(const QString& folder)
{
    const QStringList zips = QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    return zips.isEmpty() ? QString() : folder + u'/' + zips.last();
}

void writeText(const QString& path, const QStringList& lines) { (void)faultfs::writeLines(path, lines); }

int prepare(const QString& root)
{
    ProgramDay day(Now, root);
    Answerer answers;
    ServiceInstall<DialogResponder> use(answers);
    ProgramDay::Run run(day);
    if (run.session->Start() != QmarkSession::Outcome::Running) return 1;
    settleProgram();
    const qint32 acme = addCustomer("ACME", "Acme Builders");
    postInvoice(acme, 40739);
    run.window().SaveData();
    const QString folder = companyFolder();
    for (const char* name : {"Invoices/I00000001.pdf", "Invoices/I00000002.pdf", "Letters/welcome.rtf"})
        writeAll(folder + QLatin1String(name), QByteArray("%PDF-1.4 a document of the company\n").repeated(40));
    GetCompanySettings().Last_Report_Folder = root + QStringLiteral("/exports");
    GetCompanySettings().Save();
    QDir().mkpath(backupFolder(root));
    QDir().mkpath(root + QStringLiteral("/exports"));
    backUpInto(answers, run.window(), backupFolder(root));
    exportReport(answers, exportFile(root));
    // Work done after the backup and the export, so that a restore or an
    // export changes something.
    addCustomer("BAYS", "Bayside Renovations");
    run.window().SaveData();
    QFile::remove(folder + QStringLiteral("Invoices/I00000002.pdf"));
    writeAll(folder + QStringLiteral("Invoices/I00000003.pdf"), QByteArray("%PDF-1.4 made after the backup\n"));
    run.window().close();
    run.session->Shutdown();
    const bool ok = !newestArchive(backupFolder(root)).isEmpty() && QFileInfo::exists(exportFile(root));
    if (!ok) std::fprintf(stderr, "prepare: %s\n", qPrintable(answers.told.join(u'\n')));
    return ok ? 0 : 1;
}

const char* const SecondCompany = "Quay Supplies";

QString letterFile(const QString& root) { return root + QStringLiteral("/prices.rtf"); }
QString importFile(const QString& root) { return root + QStringLiteral("/exports/new customers.csv"); }

// A company added from the Set-up menu, left closed.
void addCompany(Answerer& answers, TMainForm& window, const char* name)
{
    answers.dialog = [name](QDialog& d) {
        auto& form = dynamic_cast<TAddCompanyForm&>(d);
        form.SetValue(QLatin1String(name));
        form.cxSwitch()->setChecked(false);
        form.okButton()->click();
        return form.result();
    };
    window.Action(QStringLiteral("acAddCompany"))->trigger();
    settleProgram();
}

// The company of that name, its key, or empty.
QString companyKey(const char* name)
{
    const TCompanyListItem* item = GetCompanyListManager().FindByName(QLatin1String(name));
    return item ? item->GUID : QString();
}

// A run over all customers for March with zero balances, printed from the
// viewer (which archives every statement); no backup first.
void runStatements(Answerer& answers, TMainForm& window)
{
    answers.question = [](const MessageRequest& request) -> std::optional<int> {
        if (request.caption == QLatin1String("Backup")) return int(mrNo);
        return std::nullopt;
    };
    answers.dialog = [](QDialog& d) {
        if (auto* form = dynamic_cast<TDateRangeForm*>(&d)) {
            form->eFromDate()->setText(QStringLiteral("01/03/2024"));
            form->eToDate()->setText(QStringLiteral("31/03/2024"));
            form->cxOption()->setChecked(true);
            form->setResult(mrNone);
            form->okButton()->click();
            return form->result();
        }
        if (auto* viewer = dynamic_cast<TRTFViewerForm*>(&d)) {
            viewer->Action(QStringLiteral("tiPrint"))->trigger();
            return int(mrOk);
        }
        return int(QDialog::Rejected);
    };
    window.Action(QStringLiteral("PrintStatements1"))->trigger();
}

TLetterWritingForm* letterScreen(TMainForm& window)
{
    window.ShowChildForm(QStringLiteral("LetterWritingForm"));
    settleProgram();
    return window.findChild<TLetterWritingForm*>();
}

// The operations, each as the user starts it.
const std::map<QString, std::function<void(Answerer&, ProgramDay::Run&, const QString& root)>>& operations()
{
    static const std::map<QString, std::function<void(Answerer&, ProgramDay::Run&, const QString&)>> all{
        {QStringLiteral("none"), [](Answerer&, ProgramDay::Run&, const QString&) {}},
        {QStringLiteral("save"),
         [](Answerer&, ProgramDay::Run& run, const QString&) { run.window().SaveData(); }},
        {QStringLiteral("ini"),
         [](Answerer&, ProgramDay::Run&, const QString& root) {
             // As the report export saves it: a failure is shown, the run goes on.
             GetCompanySettings().Last_Report_Folder = root + QStringLiteral("/exports/march");
             try {
                 GetCompanySettings().Save();
             } catch (const IniFileError& e) {
                 ShowErrorMessage(e.text());
             }
         }},
        {QStringLiteral("backup"),
         [](Answerer& a, ProgramDay::Run& run, const QString& root) { backUpInto(a, run.window(), backupFolder(root)); }},
        {QStringLiteral("restore"),
         [](Answerer& a, ProgramDay::Run& run, const QString& root) {
             const QString archive = newestArchive(backupFolder(root));
             a.dialog = [archive](QDialog& d) {
                 static_cast<QFileDialog&>(d).selectFile(archive);
                 return int(QDialog::Accepted);
             };
             run.window().Action(QStringLiteral("tiRestoreCompany"))->trigger();
         }},
        {QStringLiteral("report"),
         [](Answerer& a, ProgramDay::Run&, const QString& root) { exportReport(a, exportFile(root)); }},
        {QStringLiteral("add_company"),
         [](Answerer& a, ProgramDay::Run& run, const QString&) { addCompany(a, run.window(), SecondCompany); }},
        {QStringLiteral("delete_company"),
         [](Answerer& a, ProgramDay::Run& run, const QString&) {
             const QString key = companyKey(SecondCompany);
             a.dialog = [key](QDialog& d) {
                 auto& form = dynamic_cast<TDeleteCompanyForm&>(d);
                 form.Tick(key);
                 form.okButton()->click();
                 return form.result() == mrOk ? int(mrOk) : int(mrCancel);
             };
             run.window().Action(QStringLiteral("acDeleteCompany"))->trigger();
         }},
        {QStringLiteral("statement_run"),
         [](Answerer& a, ProgramDay::Run& run, const QString&) { runStatements(a, run.window()); }},
        {QStringLiteral("letter_merge"),
         [](Answerer&, ProgramDay::Run& run, const QString& root) {
             TLetterWritingForm* letter = run.window().findChild<TLetterWritingForm*>();
             TCustomerView customers;
             for (const char* code : {"ACME", "BAYS"})
                 customers.Add(sys().Customers().FindByCode(QLatin1String(code)));
             // As the screen's merge button runs it: a failure is shown.
             Guarded([&] { letter->MergeLetters(letterFile(root), customers, true, false, false); });
         }},
        {QStringLiteral("csv_import"),
         [](Answerer& a, ProgramDay::Run& run, const QString& root) {
             const QString file = importFile(root);
             a.dialog = [file](QDialog& d) {
                 auto& form = dynamic_cast<TFrmCSVImport&>(d);
                 form.LoadFile(file);
                 form.BtnImport()->click();
                 return form.result();
             };
             run.window().Action(QStringLiteral("TBXCustomers"))->trigger();
         }},
    };
    return all;
}

// What an operation needs before it runs: the save writes an invoice just
// posted; a delete needs a second company with a document of its own; a
// merge needs its letter, on the letter screen; a statement run a company
// with its period, saved in this session; an import its file.
bool beforeArming(const QString& operation, Answerer& answers, ProgramDay::Run& run, const QString& root)
{
    if (operation == QLatin1String("save"))
        postInvoice(sys().Customers().FindByCode(QStringLiteral("ACME"))->Rec.LRN, 12650);
    if (operation == QLatin1String("delete_company")) {
        addCompany(answers, run.window(), SecondCompany);
        const TCompanyListItem* item = GetCompanyListManager().FindByName(QLatin1String(SecondCompany));
        if (!item) return false;
        QDir().mkpath(item->Folder + QStringLiteral("Letters"));
        writeAll(item->Folder + QStringLiteral("Letters/welcome.rtf"), QByteArray("{\\rtf1 Welcome}\n"));
    }
    if (operation == QLatin1String("letter_merge")) {
        TLetterWritingForm* letter = letterScreen(run.window());
        if (!letter) return false;
        letter->rtfEditor()->setPlainText(QStringLiteral("Our new price list is enclosed."));
        if (!letter->SaveLetterFile(letterFile(root))) return false;
    }
    // The run saves the company before it starts: the file is first saved
    // twice in this session, so that the save before the run writes what is
    // on disk already and the copy it keeps is that file too.
    if (operation == QLatin1String("statement_run")) {
        sys().Company().Period_Start_Date = QDateToDate(QDate(2024, 3, 1));
        sys().Company().Period_End_Date = QDateToDate(QDate(2024, 3, 31));
        run.window().SaveData();
        run.window().SaveData();
    }
    if (operation == QLatin1String("csv_import")) {
        writeAll(importFile(root), QByteArray("Code,Name,Mailing_1\r\nGULL,Gull Fisheries,12 Wharf St\r\n"
                                              "KIWI,Kiwi Tiling,3 Ponsonby Rd\r\n"));
    }
    answers.dialog = nullptr;
    return true;
}

// Starts the program on the root, runs the operation with the file system
// armed as the environment says, and writes "messages", "calls" and "log"
// into out; "before" and "after" too when asked. Ends with the program shut
// down without a save, as if it had been killed right after.
bool runOperation(const QString& operation, const QString& root, const QString& out, bool manifests)
{
    // "none:<operation>" makes what the operation needs and then does
    // nothing: the untouched side to compare its runs with.
    const QString prepared = operation.startsWith(QLatin1String("none:")) ? operation.mid(5) : operation;
    const auto found = operations().find(prepared == operation ? operation : QStringLiteral("none"));
    if (found == operations().end()) return false;
    QDir().mkpath(out);
    qputenv("FAULTFS_ROOT", QFile::encodeName(root));
    qputenv("FAULTFS_LOG", QFile::encodeName(out + QStringLiteral("/log")));
    ProgramDay day(Now, root);
    Answerer answers;
    ServiceInstall<DialogResponder> use(answers);
    ProgramDay::Run run(day);
    if (run.session->Start() != QmarkSession::Outcome::Running) return false;
    settleProgram();
    if (!beforeArming(prepared, answers, run, root)) return false;
    answers.told.clear();
    if (manifests) writeText(out + QStringLiteral("/before"), faultfs::manifestOf(root));
    faultfs_arm();
    found->second(answers, run, root);
    settleProgram(10);
    const long calls = faultfs_disarm();
    writeText(out + QStringLiteral("/messages"), answers.told);
    writeText(out + QStringLiteral("/post"), faultfs::manifestOf(root));
    if (manifests) writeText(out + QStringLiteral("/after"), faultfs::manifestOf(root));
    writeText(out + QStringLiteral("/calls"), {QString::number(calls)});
    run.window().SetSaveOnClose(false);
    run.window().close();
    run.session->Shutdown();
    return true;
}

// What the ledger and the archives of letters and statements say of each
// other: every letter recorded has its PDF and its RTF (a merge archives a
// letter before it records it), and every statement archive belongs to a
// statement recorded (a run saves its statements before it archives them).
// Empty when they agree.
QString documentsMismatch()
{
    QSet<QString> statementFiles;
    for (const Ledger_Rec* entry : sys().Ledger()) {
        if (entry->Document_Type == ldLetter) {
            const QString pdf = GetDirManager().GetCustomerDocumentFileName(entry->Customer, entry->Document_ID);
            if (!QFileInfo::exists(pdf) || !QFileInfo::exists(pdf.chopped(4) + QStringLiteral(".rtf")))
                return QStringLiteral("letter %1 is recorded without its archive").arg(entry->Document_ID);
        } else if (entry->Document_Type == ldStatement) {
            statementFiles.insert(QFileInfo(ArchiveFileName(sys(), OutputRecord(const_cast<Ledger_Rec*>(entry)), 0))
                                      .absoluteFilePath());
        }
    }
    QDirIterator it(GetDirManager().GetDocumentsFolder(), {QStringLiteral("Stmt_*.pdf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QFileInfo(it.next()).absoluteFilePath();
        if (!statementFiles.contains(file))
            return QStringLiteral("%1 is archived without its statement").arg(QFileInfo(file).fileName());
    }
    return {};
}

// The next start on a root: writes "start" (the verdict and what the user
// was told) and "started" (what the root holds afterwards) into out.
void nextStart(const QString& root, const QString& out)
{
    QDir().mkpath(out);
    QString result;
    Answerer answers;
    {
        ProgramDay day(Now, root);
        ServiceInstall<DialogResponder> use(answers);
        ProgramDay::Run run(day);
        const QmarkSession::Outcome outcome = run.session->Start();
        settleProgram();
        if (outcome != QmarkSession::Outcome::Running) {
            result = QStringLiteral("did not start");
        } else if (sys().Company().Company_Name.text() != QLatin1String(CompanyName)) {
            result = QStringLiteral("opened \"%1\"").arg(sys().Company().Company_Name.text());
        } else if (sys().Invoices().Count() == 0) {
            // The first-start dialog made a new, empty company.
            result = QStringLiteral("opened an empty company");
        } else {
            try {
                sys().Validate();
                const QString mismatch = documentsMismatch();
                result = mismatch.isEmpty() ? QStringLiteral("ok") : QStringLiteral("documents: ") + mismatch;
            } catch (const std::exception& e) {
                result = QStringLiteral("invalid: ") + oneLine(QString::fromLocal8Bit(e.what()));
            }
        }
        writeText(out + QStringLiteral("/started"), faultfs::manifestOf(root));
        if (outcome == QmarkSession::Outcome::Running) {
            run.window().SetSaveOnClose(false);
            run.window().close();
        }
        run.session->Shutdown();
    }
    writeText(out + QStringLiteral("/start"), {result, answers.told.join(QStringLiteral(" // "))});
}

bool copyTree(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

// The failure round in one process: call n = first, first+1... fails, each
// on a fresh copy of the prepared root, each followed by the next start,
// until the operation gets through without reaching the call. Results go to
// out/<n>/.
int failRound(const QString& operation, const QString& root, const QString& golden, const QString& out, int first,
              int last)
{
    // The calls to hit, when the checker takes a sample of them.
    QSet<int> only;
    for (const QString& n : qEnvironmentVariable("FAULTFS_ONLY").split(u',', Qt::SkipEmptyParts))
        only.insert(n.toInt());
    for (int n = first; n <= last; ++n) {
        if (!only.isEmpty() && !only.contains(n)) continue;
        const QString here = out + u'/' + QString::number(n);
        if (!copyTree(golden, root)) return 1;
        qputenv("FAULTFS_AT", QByteArray::number(n));
        qputenv("FAULTFS_DO", n % 2 ? "enospc" : "eio");
        if (!runOperation(operation, root, here, false)) return 1;
        if (faultfs::readLines(here + QStringLiteral("/calls")).value(0).toInt() < n) {
            writeText(here + QStringLiteral("/untouched"), {});
            return 0;
        }
        nextStart(root, here);
    }
    return 0;
}

// The next start of each root a kill left, moved in turn to the root's own
// place (the program keeps full paths of its folders).
int startEach(const QString& root, const QString& out, const QStringList& kept)
{
    for (const QString& folder : kept) {
        QDir(root).removeRecursively();
        if (!QDir().rename(folder, root)) return 1;
        nextStart(root, out + u'/' + QFileInfo(folder).fileName());
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UsePointForNumbersInFiles();
    ScriptedResponder::SetFailureReporter([](const QString&) {});
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("prepare")) return prepare(args[2]);
    if (args.size() >= 5 && args[1] == QLatin1String("run")) {
        // One run, its call to hit in the environment; a kill ends it there.
        if (!runOperation(args[2], args[3], args[4], true)) return 1;
        std::fflush(nullptr);
        return 0;
    }
    if (args.size() >= 8 && args[1] == QLatin1String("fail"))
        return failRound(args[2], args[3], args[4], args[5], args[6].toInt(), args[7].toInt());
    if (args.size() >= 4 && args[1] == QLatin1String("start")) return startEach(args[2], args[3], args.mid(4));
    std::fputs("usage: faultfs_driver prepare <root>\n"
               "     | run <operation> <root> <out>\n"
               "     | fail <operation> <root> <prepared root> <out> <first call> <last call>\n"
               "     | start <root> <out> <kept root>...\n",
               stderr);
    return 2;
}
