#pragma once

// A small valid company with one record of every type, a company list and
// folder of its own in a temporary directory, and a byte encoder written
// straight from the file format for comparing saved files.

#include "common/test_support.h"
#include "platform/self_check.h"
#include "store/tollis_system.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace qm::test {

inline constexpr Date FixtureDay = 146100; // 4 January 2000

// While it lives, saves check and write only the way they would in the
// program, without the cross-check of the test programs: a test of the quick
// way sees what it does on its own.
class CheckEverySaveOff
{
  public:
    CheckEverySaveOff() : was_(CheckEverySave()) { SetCheckEverySave(false); }
    ~CheckEverySaveOff() { SetCheckEverySave(was_); }
    CheckEverySaveOff(const CheckEverySaveOff&) = delete;
    CheckEverySaveOff& operator=(const CheckEverySaveOff&) = delete;

  private:
    bool was_;
};

// While it lives, every company file opened is read in this many pieces.
class PiecesForEveryOpen
{
  public:
    explicit PiecesForEveryOpen(int pieces) : was_(qm::PiecesForEveryOpen()) { SetPiecesForEveryOpen(pieces); }
    ~PiecesForEveryOpen() { SetPiecesForEveryOpen(was_); }
    PiecesForEveryOpen(const PiecesForEveryOpen&) = delete;
    PiecesForEveryOpen& operator=(const PiecesForEveryOpen&) = delete;

  private:
    int was_;
};

// Maps into stream a file of bytes made in dir; false when it could not be.
inline bool MapBytesInto(const QTemporaryDir& dir, const QByteArray& bytes, TIOStream& stream)
{
    const QString path = dir.filePath(QStringLiteral("QMARK.DB"));
    return dir.isValid() && TIOStream(bytes).SaveToFile(path) && stream.MapFile(path);
}

// The bytes of a data file, built by hand: token, tag, value, little-endian.
class FileBytes
{
  public:
    FileBytes& tok(int token)
    {
        b_.append(char(token));
        return *this;
    }
    FileBytes& boolean(int token) { return tok(token).tok(2); }
    FileBytes& byte(int token, int value) { return tok(token).tok(1).tok(value); }
    FileBytes& longInt(int token, qint32 value) { return tok(token).tok(3).le(quint64(quint32(value)), 4); }
    FileBytes& date(int token, qint32 value) { return tok(token).tok(4).le(quint64(quint32(value)), 4); }
    FileBytes& money(int token, qint64 value) { return tok(token).tok(5).le(quint64(value), 8); }
    FileBytes& text(int token, const QByteArray& text)
    {
        tok(token).tok(7).tok(int(text.size()));
        b_.append(text);
        return *this;
    }
    FileBytes& indexed(int token, int index, qint32 value)
    {
        return tok(token).tok(14).tok(index).le(quint64(quint32(value)), 4);
    }
    FileBytes& raw(const QByteArray& bytes)
    {
        b_.append(bytes);
        return *this;
    }
    FileBytes& le(quint64 value, int size)
    {
        for (int i = 0; i < size; ++i)
            b_.append(char((value >> (8 * i)) & 0xFF));
        return *this;
    }
    const QByteArray& bytes() const { return b_; }

  private:
    QByteArray b_;
};

// CRC-32 (reflected EDB88320, start 0, no final inversion) of bytes 4 on,
// bit by bit.
inline quint32 HandCRC(const QByteArray& file)
{
    quint32 crc = 0;
    for (qsizetype i = 4; i < file.size(); ++i) {
        crc ^= uchar(file[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

// Puts the CRC into bytes 0 to 3.
inline QByteArray WithCRC(QByteArray file)
{
    const quint32 crc = HandCRC(file);
    for (int i = 0; i < 4; ++i)
        file[i] = char((crc >> (8 * i)) & 0xFF);
    return file;
}

inline QByteArray ReadAll(const QString& path)
{
    return readAll(path);
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    writeAll(path, bytes);
}

// One listed company whose files lie in a temporary folder.
class FakePlace : public CompanyPlace
{
  public:
    static QString key() { return QStringLiteral("{FIXTURE-KEY}"); }
    static QByteArray block()
    {
        QByteArray b(512, '\0');
        for (int i = 0; i < 512; ++i)
            b[i] = char(i * 7 + 3);
        return b;
    }

    bool IsListed(const QString& k) override { return k == key(); }
    QByteArray CompanyBlock(const QString& k) override
    {
        ++blockRequests;
        return k == key() ? block() : QByteArray();
    }
    QString OpenFirstAvailable() override { return key(); }
    CompanyFileNames FileNames() override
    {
        const QString base = dir.path() + QStringLiteral("/QMARK");
        return {base + QStringLiteral(".DB"), base + QStringLiteral(".BAK"), base + QStringLiteral(".$$$"),
                base + QStringLiteral(".DB~")};
    }

    QTemporaryDir dir;
    int blockRequests = 0;
};

// Fills a cleared system object with the small company:
// customer ACME; tax G; terms N7D; item WID; account 4000; invoice 1 (1000,
// 400 received) with one line; receipt 1 paying 400 of it; quote 1 (500);
// credit note 1 (200); their four ledger entries, the invoice's with a detail.
inline void BuildSmallCompany(TTollisSystem& sys)
{
    Company_Rec& co = sys.Company();
    co.Company_Name.assign("Test Co");

    auto customer = std::make_unique<TCustomer>();
    customer->Rec.Code.assign("ACME");
    sys.Customers().Add(std::move(customer));

    auto tax = NewRecord<Tax_Rec>();
    tax->Code.assign("G");
    tax->Rate = 10000;
    sys.TaxCategories().Add(std::move(tax));

    auto terms = NewRecord<Payment_Terms_Rec>();
    terms->Code.assign("N7D");
    terms->Due_Day = 7;
    sys.PaymentTerms().Add(std::move(terms));

    auto item = NewRecord<Item_Rec>();
    item->Code.assign("WID");
    item->Unit_Price = 1000;
    sys.Items().Add(std::move(item));

    auto account = NewRecord<Account_Rec>();
    account->Account_Code.assign("4000");
    account->Account_Description.assign("Sales");
    sys.Chart().Insert(std::move(account));

    auto inv = NewRecord<Invoice_Header_Rec>();
    inv->Customer = 1;
    inv->Reference_No = 1;
    inv->Date = FixtureDay;
    inv->Total_Sales_Amount = 1000;
    inv->Invoice_Total = 1000;
    inv->Balance_Payable = 1000;
    inv->Total_Amount_Received = 400;
    inv->Balance = 600;
    inv->GST_Inclusive = true;
    auto invLine = NewRecord<Invoice_Detail_Rec>();
    invLine->LRN = 1;
    invLine->Invoice_Header = 1;
    invLine->Tax_Group = 1;
    invLine->Item_ID = 1;
    invLine->Amount = 1000;
    AddInvoiceLine(*inv, std::move(invLine));
    sys.Invoices().Add(std::move(inv));

    auto rec = NewRecord<Receipt_Header_Rec>();
    rec->Customer = 1;
    rec->Date = FixtureDay;
    rec->Reference_No = 1;
    rec->Total_Amount_Received = 400;
    auto recLine = NewRecord<Receipt_Detail_Rec>();
    recLine->Receipt_Header = 1;
    recLine->Invoice = 1;
    recLine->Payment_Amount = 400;
    AddReceiptLine(*rec, std::move(recLine));
    sys.Receipts().Add(std::move(rec));

    auto quote = NewRecord<Quote_Header_Rec>();
    quote->Customer = 1;
    quote->Reference_No = 1;
    quote->Date = FixtureDay;
    quote->Total_Sales_Amount = 500;
    quote->Quote_Total = 500;
    quote->GST_Inclusive = true;
    auto quoteLine = NewRecord<Quote_Detail_Rec>();
    quoteLine->LRN = 1;
    quoteLine->Quote_Header = 1;
    quoteLine->Item_ID = 1;
    quoteLine->Amount = 500;
    AddQuoteLine(*quote, std::move(quoteLine));
    sys.Quotes().Add(std::move(quote));

    auto credit = NewRecord<Credit_Note_Header_Rec>();
    credit->Customer = 1;
    credit->Reference_No = 1;
    credit->Date = FixtureDay;
    credit->Total_Credit_Amount = 200;
    credit->Credit_Note_Total = 200;
    credit->Balance = 200;
    credit->GST_Inclusive = true;
    auto creditLine = NewRecord<Credit_Note_Detail_Rec>();
    creditLine->LRN = 1;
    creditLine->Credit_Note_Header = 1;
    creditLine->Amount = 200;
    AddCreditNoteLine(*credit, std::move(creditLine));
    sys.CreditNotes().Add(std::move(credit));

    struct Entry
    {
        quint8 type;
        Money amount;
    };
    const Entry entries[] = {{ldInvoice, 1000}, {ldReceipt, -400}, {ldCreditNote, -200}, {ldQuote, 500}};
    for (const Entry& e : entries) {
        auto entry = NewRecord<Ledger_Rec>();
        entry->Customer = 1;
        entry->Date = FixtureDay;
        entry->Document_Type = e.type;
        entry->Document_ID = 1;
        entry->Reference = 1;
        Ledger_Rec* raw = entry.get();
        sys.Ledger().Add(std::move(entry));
        if (e.type == ldInvoice) {
            auto detail = NewRecord<Ledger_Detail_Rec>();
            detail->Ledger = raw->LRN;
            detail->Date = FixtureDay;
            detail->Amount = e.amount;
            AppendLedgerDetail(*raw, std::move(detail));
        }
        raw->Amount = e.amount;
    }
    sys.SetCompanyComplete();
}

} // namespace qm::test
