#include "store/tollis_system.h"

#include "platform/service.h"
#include "core/checks.h"
#include "settings/company_list.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/profiler.h"
#include "store/file_crc.h"
#include "store/numbering.h"

#include <QHash>
#include <QSet>

namespace qm {

// ---------------------------------------------------------------------------
// The program's company place

bool ProgramCompanyPlace::IsListed(const QString& key)
{
    return GetCompanyListManager().FindByGUID(key) != nullptr;
}

QByteArray ProgramCompanyPlace::CompanyBlock(const QString& key)
{
    TCompanyListItem* item = GetCompanyListManager().FindByGUID(key);
    if (!item) throw Exception(QStringLiteral("The company %1 is not in the company list.").arg(key));
    item->DataVersion = CurrentDataVersion;
    item->EncodeHeader();
    return item->Header;
}

QString ProgramCompanyPlace::OpenFirstAvailable()
{
    return GetCompanyListManager().OpenFirstAvailable();
}

CompanyFileNames ProgramCompanyPlace::FileNames()
{
    const TDirManager& dirs = GetDirManager();
    return {dirs.GetDataFileName(), dirs.GetBackupDataFileName(), dirs.GetSaveTempFileName(),
            dirs.GetTildeDataFileName()};
}

// ---------------------------------------------------------------------------
// The system object

TTollisSystem::TTollisSystem(QString companyKey) : companyKey_(std::move(companyKey)) {}

TTollisSystem::~TTollisSystem() = default;

TTollisSystem& TollisSystem()
{
    return service<TTollisSystem>();
}

CompanyPlace& TTollisSystem::place()
{
    return place_ ? *place_ : programPlace_;
}

CompanyFileSystem& TTollisSystem::fileSystem()
{
    return fs_ ? *fs_ : realFileSystem_;
}

void TTollisSystem::Clear()
{
    // Whoever empties the company, the screens let go of its records first.
    if (ScreensHoldCompany())
        BroadcastMessage(WM_COMPANY_CLOSING, 0, nullptr);
    company_ = Company_Rec{};
    // The customers' ledger views point into the ledger: they go first.
    customers_.FreeAll();
    ledger_.FreeAll();
    taxCategories_.FreeAll();
    paymentTerms_.FreeAll();
    items_.FreeAll();
    invoices_.FreeAll();
    receipts_.FreeAll();
    quotes_.FreeAll();
    creditNotes_.FreeAll();
    chart_.FreeAll();
    currentLedgerEntry_ = nullptr;
    receiptNow_ = TReceiptNow();
    historyStart_ = 0;
    complete_ = false;
}

QString DataVersionProblem(const QString& fileName, qint32 version)
{
    if (version >= 1 && version <= CurrentDataVersion)
        return {};
    return QStringLiteral("The file %1 was created by version %2 and can't be used with %3 software")
        .arg(fileName)
        .arg(version)
        .arg(CurrentDataVersion);
}

qint32 TTollisSystem::Open(const QString& fileName)
{
    auto trace = LogEnter(QStringLiteral("TTollisSystem.Open(const AFileName: string)"));
    auto timing = ProfileEnter(QStringLiteral("TTollisSystem.Open"));
    complete_ = false;
    qint32 version = 0;
    {
        Operation operation(*this);
        // Mapped rather than copied where the system allows: opening costs
        // neither a second copy of the file nor the memory behind it.
        TIOStream stream;
        if (!stream.MapFile(fileName)) stream = TIOStream(ReadCompanyFile(fileName));
        if (stream.Size() < 12) throw Exception(QStringLiteral("Error loading %1").arg(fileName));

        stream.SetPosition(4);
        version = stream.ReadInt32();
        if (const QString problem = DataVersionProblem(fileName, version); !problem.isEmpty())
            throw Exception(problem);
        try {
            CheckEmbeddedCRC(stream);
        } catch (const ECRCCheckFailed&) {
            throw Exception(QStringLiteral("Invalid CRC in %1").arg(fileName));
        }
        stream.SetPosition(0);
        stream.ReleasePassedBytes();
        Open(stream);
    }
    RunDeferredSave();
    return version;
}

qint32 TTollisSystem::Open(TIOStream& stream)
{
    auto trace = LogEnter(QStringLiteral("TTollisSystem.Open( var S: TIOStream )"));
    complete_ = false;
    Operation operation(*this);

    stream.ReadInt32(); // the CRC, checked by the caller
    const qint32 version = stream.ReadInt32();
    stream.ReadInt32(); // the constant
    if (version > LastVersionWithoutBlock) {
        // The company list reads the block itself.
        if (stream.Remaining() < 512) throw EIOStreamError(QStringLiteral("The company block is cut short"));
        stream.SetPosition(stream.Position() + 512);
    }

    for (Token token = stream.ReadToken(); token != EndSectionToken; token = stream.ReadToken()) {
        switch (token) {
        case Company_Rec::BeginToken:
            Read_Company_Rec(company_, stream);
            break;
        case 20:
            customers_.LoadFromStream(stream);
            break;
        case 30:
            ledger_.LoadFromStream(stream);
            break;
        case 40:
            taxCategories_.LoadFromStream(stream);
            break;
        case 50:
            paymentTerms_.LoadFromStream(stream);
            break;
        case 60:
            items_.LoadFromStream(stream);
            break;
        case 70:
            invoices_.LoadFromStream(stream);
            break;
        case 80:
            receipts_.LoadFromStream(stream);
            break;
        case 90:
            chart_.LoadFromStream(stream);
            break;
        case 100:
            quotes_.LoadFromStream(stream);
            break;
        case 110:
            creditNotes_.LoadFromStream(stream);
            break;
        default:
            throw Exception(QStringLiteral("tlObj Error: Unknown token %1").arg(token));
        }
    }

    // Record numbers of deleted documents are never handed out again.
    invoices_.SetLastLRN(company_.Last_Refce[lrInvoicesLastLRN]);
    quotes_.SetLastLRN(company_.Last_Refce[lrQuotesLastLRN]);
    complete_ = true;
    return version;
}

bool TTollisSystem::validateForSave()
{
    if (saveRefused_) return false;
    try {
        Validate();
        return true;
    } catch (const std::exception& e) {
        const QString message = dynamic_cast<const Exception*>(&e)
                                    ? static_cast<const Exception&>(e).message()
                                    : QString::fromLocal8Bit(e.what());
        // The program ends; no later save may try again and ask twice.
        saveRefused_ = true;
        if (SystemHost* host = Host()) {
            host->showFatalError(
                QStringLiteral("The database file could not be saved because it has become "
                               "corrupt.\r\rThe latest change has been lost. Please close down "
                               "the program and re-start.\r\r") +
                message);
            host->requestTerminate();
        }
        return false;
    }
}

QByteArray TTollisSystem::saveToBytes()
{
    // The buffer of the last save is written over: its memory is in place
    // already, which makes up much of the cost of writing a large company.
    QByteArray buffer = std::move(saveBuffer_);
    buffer.resize(0);
    TIOStream stream(std::move(buffer));
    Save(stream);
    saveBuffer_ = stream.Bytes();
    return saveBuffer_;
}

bool TTollisSystem::Save(const QString& fileName)
{
    if (!complete_)
        throw Exception(QStringLiteral("The company was not read completely and cannot be saved."));
    if (!validateForSave()) return false;
    auto trace = LogEnter(QStringLiteral("TTollisSystem.Save(const AFileName: string)"));
    auto timing = ProfileEnter(QStringLiteral("TTollisSystem.Save"));
    DebugFmt("No of Customers = %d", customers_.Count());
    DebugFmt("No of Ledger Entries = %d", ledger_.Count());

    QByteArray bytes;
    try {
        bytes = saveToBytes();
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Error saving %1").arg(fileName));
    }
    ReplaceFileAtomically(fileName, bytes, fileSystem());
    return true;
}

void TTollisSystem::Save(TIOStream& stream)
{
    auto trace = LogEnter(QStringLiteral("TTollisSystem.Save( var S: TIOStream )"));
    const QByteArray block = place().CompanyBlock(companyKey_);
    if (stream.Size() != 0 || stream.Position() != 0)
        throw Exception(QStringLiteral("TTollisSystem.Save needs an empty stream"));
    if (block.size() != 512)
        throw Exception(QStringLiteral("The company block of %1 is not 512 bytes long").arg(companyKey_));

    stream.WriteInt32(0); // the CRC, embedded last
    stream.WriteInt32(CurrentDataVersion);
    stream.WriteInt32(DataFileConstant);
    stream.Write(block);

    Write_Company_Rec(&company_, stream);
    customers_.SaveToStream(stream);
    ledger_.SaveToStream(stream);
    taxCategories_.SaveToStream(stream);
    paymentTerms_.SaveToStream(stream);
    items_.SaveToStream(stream);
    invoices_.SaveToStream(stream);
    receipts_.SaveToStream(stream);
    quotes_.SaveToStream(stream);
    creditNotes_.SaveToStream(stream);
    chart_.SaveToStream(stream);
    stream.WriteToken(EndSectionToken);
    EmbedCRC(stream);
}

void TTollisSystem::SaveCurrentCompany(bool pickFirst)
{
    if (OperationRunning()) {
        savePending_ = true;
        return;
    }
    if (pickFirst) companyKey_ = place().OpenFirstAvailable();
    if (place().IsListed(companyKey_)) SaveCompany();
}

void TTollisSystem::SaveCompany()
{
    if (OperationRunning()) {
        savePending_ = true;
        return;
    }
    {
        Operation operation(*this);
        saveCompanyNow();
    }
    RunDeferredSave();
}

void TTollisSystem::RunDeferredSave()
{
    // Each round saves what the company holds now, so one more save covers
    // every request made during the one before.
    while (savePending_ && !OperationRunning()) {
        savePending_ = false;
        if (!complete_ || saveRefused_) return;
        if (!place().IsListed(companyKey_)) return;
        {
            Operation operation(*this);
            saveCompanyNow();
        }
    }
}

void TTollisSystem::saveCompanyNow()
{
    if (!complete_) {
        // A company that was not read completely would overwrite the good file.
        DebugMsg(QStringLiteral("TTollisSystem.SaveCompany: the company is not complete and is not saved"));
        return;
    }
    company_.System_Date = JulToday();
    ShowProgress(10);
    ShowProgress(50);

    const CompanyFileNames names = place().FileNames();
    if (!validateForSave()) return;
    if (names.data.isEmpty() || names.temp.isEmpty() || names.backup.isEmpty())
        throw Exception(QStringLiteral("Error saving %1").arg(names.temp));

    QByteArray bytes;
    {
        auto trace = LogEnter(QStringLiteral("TTollisSystem.Save(const AFileName: string)"));
        auto timing = ProfileEnter(QStringLiteral("TTollisSystem.Save"));
        DebugFmt("No of Customers = %d", customers_.Count());
        DebugFmt("No of Ledger Entries = %d", ledger_.Count());
        try {
            bytes = saveToBytes();
        } catch (const Exception&) {
            throw Exception(QStringLiteral("Error saving %1").arg(names.temp));
        }
    }
    WriteCompanyFiles(names, bytes, fileSystem(), [this](int percent) { ShowProgress(percent); });
    // Statements made stale by this change go only now that it is on disk.
    DeleteInvalidStatementFiles(*this);
    ShowProgress(100);
}

// ---------------------------------------------------------------------------
// The consistency check

namespace {

QString ctx()
{
    return QStringLiteral("Validate");
}

// Money checks compare exact sums; a value beyond the range of Money (only a
// damaged file holds one) fails rather than wrapping round.
void checkEqual(WideMoney a, WideMoney b, const QString& aName, const QString& bName)
{
    if (a == b) return;
    TmtCheck::AreEqual(ClampMoney(a), ClampMoney(b), aName, bName, ctx());
    TmtCheck::IsTrue(false, aName + QStringLiteral(" within range"), ctx());
}

void checkDate(Date date, const QString& kind)
{
    TmtCheck::IsBetween(date, MinValidDate, MaxValidDate, kind, QStringLiteral("Min Date"),
                        QStringLiteral("Max Date"), QString());
}

template <class Header>
void checkTotal(const Header& h, Money linesTotal, Money documentTotal, const QString& docName,
                const QString& totalName)
{
    const WideMoney expected =
        h.GST_Inclusive ? WideMoney(linesTotal) : WideMoney(linesTotal) + h.Total_Tax_Amount;
    checkEqual(documentTotal, expected, docName + QStringLiteral(" Total Amount"),
               docName + QStringLiteral(" ") + totalName);
}

template <class Line> WideMoney sumLines(const Line* first)
{
    WideMoney total = 0;
    for (const Line* l = first; l; l = l->Next.get())
        total += l->Amount;
    return total;
}

template <class Line>
void checkLineReferences(const Line* first, const QSet<qint32>& itemLRNs, const QSet<qint32>& taxLRNs)
{
    for (const Line* l = first; l; l = l->Next.get()) {
        if (l->Item_ID > 0)
            TmtCheck::IsTrue(itemLRNs.contains(l->Item_ID), QStringLiteral("Item ID not found"), ctx());
        if (l->Tax_Group > 0)
            TmtCheck::IsTrue(taxLRNs.contains(l->Tax_Group), QStringLiteral("Tax Category not found"), ctx());
    }
}

// A document that a ledger entry names: same customer and date, and no other
// entry has claimed it yet.
template <class Header> void matchDocument(Ledger_Rec& e, Header& h, const QString& docName)
{
    TmtCheck::AreEqual(e.Date, h.Date, QStringLiteral("Ledger Date"), docName + QStringLiteral(" Date"),
                       ctx());
    TmtCheck::AreEqual(e.Customer, h.Customer, QStringLiteral("Ledger Customer"),
                       docName + QStringLiteral(" Customer"), ctx());
    TmtCheck::IsZero(h.Check_Count, docName + QStringLiteral(" Check Count"), ctx());
    ++h.Check_Count;
}

// The other way round: a document that must have exactly one entry of its kind.
template <class Header> void matchEntry(Header& h, const TSortedDocumentView& entries, const QString& docName)
{
    TmtCheck::AreEqual(h.Check_Count, 1, docName + QStringLiteral(" Check Count"), QStringLiteral("One"),
                       ctx());
    Ledger_Rec* e = entries.FindByDocumentID(h.LRN);
    TmtCheck::IsAssignedPtr(e, docName + QStringLiteral(" Ledger Entry not found"), ctx());
    TmtCheck::IsZero(e->Check_Count, QStringLiteral("Ledger Check Count"), ctx());
    ++e->Check_Count;
}

} // namespace

void TTollisSystem::Validate()
{
    QSet<qint32> itemLRNs;
    for (const Item_Rec* i : items_)
        itemLRNs.insert(i->LRN);
    QSet<qint32> taxLRNs;
    for (const Tax_Rec* t : taxCategories_)
        taxLRNs.insert(t->LRN);
    QSet<qint32> customerLRNs;
    for (const TCustomer* c : customers_)
        customerLRNs.insert(c->Rec.LRN);

    // 1. Invoices. The live receipt lines are numbered 1..n as they are stored.
    RenumberReceiptLines(receipts_);
    QHash<qint32, WideMoney> discountsByInvoice;
    {
        const TSortedReceiptLines lines(receipts_);
        for (const Receipt_Detail_Rec* l : lines)
            discountsByInvoice[l->Invoice] += l->Discount_Amount;
    }
    for (Invoice_Header_Rec* h : invoices_) {
        checkTotal(*h, h->Total_Sales_Amount, h->Invoice_Total, QStringLiteral("Invoice"),
                   QStringLiteral("Sales plus Tax"));
        checkEqual(h->Balance_Payable, WideMoney(h->Invoice_Total) - h->Payment_Received,
                   QStringLiteral("Invoice Balance Payable"),
                   QStringLiteral("Invoice Total less Payment Received"));
        checkEqual(h->Balance,
                   WideMoney(h->Balance_Payable) + h->Payment_Received - h->Total_Amount_Received -
                       h->Total_Discount_Applied,
                   QStringLiteral("Invoice Balance"), QStringLiteral("Invoice Total less Receipts"));
        checkLineReferences(h->First_Line.get(), itemLRNs, taxLRNs);
        checkEqual(sumLines(h->First_Line.get()), h->Total_Sales_Amount,
                   QStringLiteral("Invoice Lines Total"), QStringLiteral("Invoice Total Sales Amount"));
        // Lines naming no invoice (0) pay none.
        if (h->DateVoided == 0)
            checkEqual(h->LRN == 0 ? 0 : discountsByInvoice.value(h->LRN), h->Total_Discount_Applied,
                       QStringLiteral("Receipt Discounts"), QStringLiteral("Invoice Discount Applied"));
    }

    // 2. Quotes.
    for (Quote_Header_Rec* q : quotes_) {
        checkDate(q->Date, QStringLiteral("Quote Date"));
        checkTotal(*q, q->Total_Sales_Amount, q->Quote_Total, QStringLiteral("Quote"),
                   QStringLiteral("Sales plus Tax"));
        checkLineReferences(q->First_Line.get(), itemLRNs, taxLRNs);
        checkEqual(sumLines(q->First_Line.get()), q->Total_Sales_Amount, QStringLiteral("Quote Lines Total"),
                   QStringLiteral("Quote Total Sales Amount"));
    }

    // 3. Ledger details.
    for (const Ledger_Rec* e : ledger_) {
        if (!e->First_Detail) continue;
        WideMoney total = 0;
        for (const Ledger_Detail_Rec* d = e->First_Detail.get(); d; d = d->Next.get()) {
            total += d->Amount;
            TmtCheck::AreEqual(d->Ledger, e->LRN, QStringLiteral("Ledger Detail Ledger"),
                               QStringLiteral("Ledger LRN"), ctx());
        }
        checkEqual(total, e->Amount, QStringLiteral("Ledger Details Total"), QStringLiteral("Ledger Amount"));
    }

    // 4. Credit notes.
    for (Credit_Note_Header_Rec* c : creditNotes_) {
        checkDate(c->Date, QStringLiteral("Credit Note Date"));
        checkTotal(*c, c->Total_Credit_Amount, c->Credit_Note_Total, QStringLiteral("Credit Note"),
                   QStringLiteral("Credit plus Tax"));
        checkEqual(sumLines(c->First_Line.get()), c->Total_Credit_Amount,
                   QStringLiteral("Credit Note Lines Total"),
                   QStringLiteral("Credit Note Total Credit Amount"));
    }

    // 5. Every document and entry starts unclaimed.
    for (Quote_Header_Rec* q : quotes_)
        q->Check_Count = 0;
    for (Invoice_Header_Rec* h : invoices_)
        h->Check_Count = 0;
    for (Receipt_Header_Rec* r : receipts_)
        r->Check_Count = 0;
    for (Credit_Note_Header_Rec* c : creditNotes_)
        c->Check_Count = 0;
    for (Ledger_Rec* e : ledger_)
        e->Check_Count = 0;

    // 6. Each entry claims the document it names.
    for (Ledger_Rec* e : ledger_) {
        TmtCheck::IsTrue(customerLRNs.contains(e->Customer), QStringLiteral("Customer ID not found"), ctx());
        checkDate(e->Date, QStringLiteral("Ledger Date"));
        switch (e->Document_Type) {
        case ldQuote:
            quotes_.SetLastLRN(e->Document_ID);
            if (Quote_Header_Rec* q = quotes_.FindByLRN(e->Document_ID))
                matchDocument(*e, *q, QStringLiteral("Quote"));
            break;
        case ldInvoice:
            invoices_.SetLastLRN(e->Document_ID);
            if (Invoice_Header_Rec* h = invoices_.FindByLRN(e->Document_ID)) {
                matchDocument(*e, *h, QStringLiteral("Invoice"));
                TmtCheck::AreEqual(e->Amount, h->Invoice_Total, QStringLiteral("Ledger Total Amount"),
                                   QStringLiteral("Invoice Total Amount"), ctx());
            }
            break;
        case ldCreditNote: {
            Credit_Note_Header_Rec* c = creditNotes_.FindByLRN(e->Document_ID);
            TmtCheck::IsAssignedPtr(c, QStringLiteral("Credit Note ID not found"), ctx());
            matchDocument(*e, *c, QStringLiteral("Credit Note"));
            break;
        }
        case ldReceipt: {
            Receipt_Header_Rec* r = receipts_.FindByLRN(e->Document_ID);
            TmtCheck::IsAssignedPtr(r, QStringLiteral("Receipt ID not found"), ctx());
            TmtCheck::AreEqual(e->Date, r->Date, QStringLiteral("Ledger Date"),
                               QStringLiteral("Receipt Date"), ctx());
            TmtCheck::AreEqual(e->Customer, r->Customer, QStringLiteral("Ledger Customer"),
                               QStringLiteral("Receipt Customer"), ctx());
            TmtCheck::IsTrue(WideMoney(e->Amount) == -WideMoney(r->Total_Amount_Received) || e->Amount == 0,
                             QStringLiteral("Ledger Receipt Totals"), ctx());
            TmtCheck::IsZero(r->Check_Count, QStringLiteral("Receipt Check Count"), ctx());
            ++r->Check_Count;
            break;
        }
        default:
            break;
        }
    }

    // 7. The highest record numbers seen survive in the company record.
    company_.Last_Refce[lrInvoicesLastLRN] = invoices_.LastLRN();
    company_.Last_Refce[lrQuotesLastLRN] = quotes_.LastLRN();

    // 8. Each numbered quote and invoice, and every receipt and credit note,
    //    has exactly one entry of its kind.
    {
        const auto entries = ledger_.DocumentView(ldQuote);
        for (Quote_Header_Rec* q : quotes_) {
            checkDate(q->Date, QStringLiteral("Quote Date"));
            if (q->Reference_No != 0) matchEntry(*q, *entries, QStringLiteral("Quote"));
        }
    }
    {
        const auto entries = ledger_.DocumentView(ldInvoice);
        for (Invoice_Header_Rec* h : invoices_) {
            checkDate(h->Date, QStringLiteral("Invoice Date"));
            if (h->Reference_No != 0) matchEntry(*h, *entries, QStringLiteral("Invoice"));
        }
    }
    {
        const auto entries = ledger_.DocumentView(ldReceipt);
        for (Receipt_Header_Rec* r : receipts_) {
            checkDate(r->Date, QStringLiteral("Receipt Date"));
            matchEntry(*r, *entries, QStringLiteral("Receipt"));
        }
    }
    {
        const auto entries = ledger_.DocumentView(ldCreditNote);
        for (Credit_Note_Header_Rec* c : creditNotes_) {
            checkDate(c->Date, QStringLiteral("Credit Note Date"));
            matchEntry(*c, *entries, QStringLiteral("Credit Note"));
        }
    }

    // 9. Every invoice, credit note and receipt entry belongs to one document.
    for (const Ledger_Rec* e : ledger_) {
        if (e->Document_Type == ldInvoice || e->Document_Type == ldCreditNote ||
            e->Document_Type == ldReceipt)
            TmtCheck::AreEqual(e->Check_Count, 1, QStringLiteral("Ledger Check Count"), QStringLiteral("One"),
                               ctx());
    }
}

} // namespace qm
