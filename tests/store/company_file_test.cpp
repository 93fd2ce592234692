#include "common/test_support.h"
#include "store/tollis_system.h"

#include "platform/clock.h"
#include "platform/service.h"
#include "store/company_fixture.h"
#include "store/fake_system_host.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>

namespace qm {
namespace {

using test::FakePlace;
using test::FileBytes;
using test::FixtureDay;

const QDate SaveDay(2026, 12, 16);

// The small company's file, written out field by field from the format.
QByteArray SmallCompanyFile(Date systemDate)
{
    const Date d = FixtureDay;
    FileBytes f;
    f.le(0, 4).le(17, 4).le(269, 4).raw(FakePlace::block());
    // Company record: name, the two record-number counters, the save date.
    f.tok(10).text(12, "Test Co").indexed(32, 10, 1).indexed(32, 11, 1).date(55, systemDate).tok(11);
    // Customers.
    f.tok(20).tok(20).longInt(22, 1).text(23, "ACME").tok(21).tok(254);
    // Ledger: invoice (with its detail), receipt, credit note, quote.
    f.tok(30);
    f.tok(30)
        .longInt(32, 1)
        .longInt(33, 1)
        .date(34, d)
        .byte(35, 1)
        .longInt(36, 1)
        .longInt(37, 1)
        .money(38, 1000)
        .tok(31);
    f.tok(35).longInt(37, 1).date(38, d).money(39, 1000).tok(36);
    f.tok(30)
        .longInt(32, 2)
        .longInt(33, 1)
        .date(34, d)
        .byte(35, 4)
        .longInt(36, 1)
        .longInt(37, 1)
        .money(38, -400)
        .tok(31);
    f.tok(30)
        .longInt(32, 3)
        .longInt(33, 1)
        .date(34, d)
        .byte(35, 2)
        .longInt(36, 1)
        .longInt(37, 1)
        .money(38, -200)
        .tok(31);
    f.tok(30).longInt(32, 4).longInt(33, 1).date(34, d).longInt(36, 1).longInt(37, 1).money(38, 500).tok(31);
    f.tok(254);
    // Tax categories, payment terms, items.
    f.tok(40).tok(40).longInt(42, 1).text(43, "G").money(45, 10000).tok(41).tok(254);
    f.tok(50).tok(50).longInt(52, 1).text(54, "N7D").longInt(58, 7).tok(51).tok(254);
    f.tok(60).tok(60).longInt(62, 1).text(63, "WID").money(67, 1000).tok(61).tok(254);
    // Invoices with their lines.
    f.tok(70).tok(70).longInt(72, 1).longInt(73, 1).longInt(74, 1).date(75, d).money(76, 1000).money(78,
                                                                                                     1000);
    f.money(80, 1000).money(83, 400).money(85, 600).boolean(102).tok(71);
    f.tok(72).longInt(74, 1).longInt(75, 1).longInt(77, 1).longInt(78, 1).money(85, 1000).tok(73).tok(254);
    // Receipts: the line gets its number from the save.
    f.tok(80).tok(80).longInt(82, 1).longInt(83, 1).date(84, d).longInt(85, 1).money(93, 400).tok(81);
    f.tok(82).longInt(84, 1).longInt(85, 1).longInt(87, 1).money(88, 400).tok(83).tok(254);
    // Quotes.
    f.tok(100).tok(100).longInt(102, 1).longInt(103, 1).longInt(104, 1).date(105, d).money(106, 500).money(
        108, 500);
    f.boolean(116).tok(101);
    f.tok(102).longInt(104, 1).longInt(105, 1).longInt(108, 1).money(115, 500).tok(103).tok(254);
    // Credit notes: their lines share the receipt lines' tokens.
    f.tok(110).tok(110).longInt(112, 1).longInt(113, 1).longInt(114, 1).date(115, d).money(116, 200).money(
        118, 200);
    f.money(122, 200).boolean(132).tok(111);
    f.tok(82).longInt(84, 1).longInt(85, 1).money(95, 200).tok(83).tok(254);
    // Chart, last.
    f.tok(90).tok(90).text(93, "4000").text(94, "Sales").tok(91).tok(254);
    f.tok(254);
    return test::WithCRC(f.bytes());
}

class CompanyFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(place.dir.isValid());
        sys.SetPlace(&place);
        sys.SetCompanyKey(FakePlace::key());
    }

    QByteArray saveToBytes(TTollisSystem& s)
    {
        TIOStream stream;
        s.Save(stream);
        return stream.Bytes();
    }

    FixedClock clock{SaveDay};
    ServiceInstall<Clock> clockInstall{clock};
    FakePlace place;
    TTollisSystem sys;
};

TEST_F(CompanyFileTest, SmallCompanySavesToTheHandBuiltBytesAndReopensEqual)
{
    test::BuildSmallCompany(sys);
    sys.SaveCompany();

    const CompanyFileNames names = place.FileNames();
    const QByteArray saved = test::ReadAll(names.data);
    const QByteArray expected = SmallCompanyFile(QDateToDate(SaveDay));
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_EQ(saved.toHex(), expected.toHex());
    EXPECT_FALSE(QFile::exists(names.temp));

    TTollisSystem reopened;
    reopened.SetPlace(&place);
    reopened.SetCompanyKey(FakePlace::key());
    EXPECT_EQ(reopened.Open(names.data), 17);
    EXPECT_TRUE(reopened.CompanyComplete());
    EXPECT_EQ(saveToBytes(reopened), expected);
    EXPECT_EQ(reopened.Invoices().LastLRN(), 1);
    EXPECT_EQ(reopened.Customers().Customer_At(0)->Rec.Code.text(), QStringLiteral("ACME"));
}

// Texts around the lengths a field keeps in place, texts cut to their field,
// and line descriptions repeating their item's come back from the file as
// they went in, and a reopened company writes the very same bytes.
TEST_F(CompanyFileTest, TextsOfEveryLengthAndRepeatedDescriptionsReopenToTheSameBytes)
{
    test::BuildSmallCompany(sys);
    const QByteArray letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-*";
    Customer_Rec& acme = sys.Customers().Customer_At(0)->Rec;
    acme.Name.assign(letters.left(15));
    acme.Address_Mailing1.assign(letters.left(16));
    acme.Address_Mailing2.assign(letters.left(60));
    acme.Address_Mailing3.assign(letters); // cut to 60
    sys.Items().Item_At(0)->Description = "A widget of the standard kind";
    Invoice_Header_Rec* invoice = sys.Invoices().Invoice_Header_At(0);
    invoice->Notes = "";
    invoice->Cash_Sales_ABN.assign(letters.left(30));
    invoice->CustRef.assign(letters.left(12));
    for (int l = 2; l <= 4; ++l) {
        auto line = NewRecord<Invoice_Detail_Rec>();
        line->LRN = l;
        line->Invoice_Header = 1;
        line->Item_ID = 1;
        line->Item_Code.assign(letters.left(14 + l)); // 16, 17, 18: in a block
        line->Item_Desc = "A widget of the standard kind";
        AddInvoiceLine(*invoice, std::move(line));
    }
    const QByteArray first = saveToBytes(sys);
    const QString path = place.dir.filePath(QStringLiteral("texts.DB"));
    test::WriteAll(path, first);

    // Read in pieces at once, a piece shares the texts it repeats.
    {
        test::PiecesForEveryOpen pieces(3);
        TTollisSystem inPieces;
        inPieces.Open(path);
        const Invoice_Detail_Rec* second = inPieces.Invoices().Invoice_Header_At(0)->First_Line->Next.get();
        ASSERT_TRUE(second && second->Next);
        EXPECT_EQ(second->Item_Desc.constData(), second->Next->Item_Desc.constData());
    }
    // Read whole, the file shares them all.
    test::PiecesForEveryOpen whole(1);
    TTollisSystem reopened;
    reopened.SetPlace(&place);
    reopened.SetCompanyKey(FakePlace::key());
    reopened.Open(path);
    EXPECT_EQ(saveToBytes(reopened).toHex(), first.toHex());
    const Customer_Rec& back = reopened.Customers().Customer_At(0)->Rec;
    EXPECT_EQ(back.Name.bytes(), letters.left(15));
    EXPECT_EQ(back.Address_Mailing1.bytes(), letters.left(16));
    EXPECT_EQ(back.Address_Mailing2.bytes(), letters.left(60));
    EXPECT_EQ(back.Address_Mailing3.bytes(), letters.left(60));

    // A description read once per line is one text in memory, and changing
    // it on one line leaves the others as they were.
    Invoice_Detail_Rec* second = reopened.Invoices().Invoice_Header_At(0)->First_Line->Next.get();
    ASSERT_TRUE(second && second->Next);
    EXPECT_EQ(second->Item_Desc.constData(), second->Next->Item_Desc.constData());
    EXPECT_EQ(second->Item_Desc.constData(), reopened.Items().Item_At(0)->Description.constData());
    second->Item_Desc = second->Item_Desc.toByteArray() + " (blue)";
    EXPECT_EQ(second->Next->Item_Desc, QByteArray("A widget of the standard kind"));
    EXPECT_EQ(reopened.Items().Item_At(0)->Description, QByteArray("A widget of the standard kind"));
}

// Every free-length text field of every record the company holds, through
// the records' own field lists, in the order the lists are kept.
std::vector<RecordText*> AllTexts(TTollisSystem& s)
{
    std::vector<RecordText*> out;
    auto collect = [&out](auto& rec) {
        fields(rec, [&out](Token, const char*, auto&& member) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, RecordText>)
                out.push_back(&member);
        });
    };
    auto withLines = [&collect](auto* header) {
        collect(*header);
        for (auto* line = header->First_Line.get(); line; line = line->Next.get())
            collect(*line);
    };
    for (int i = 0; i < s.Customers().Count(); ++i)
        collect(s.Customers().Customer_At(i)->Rec);
    for (int i = 0; i < s.Items().Count(); ++i)
        collect(*s.Items().Item_At(i));
    for (int i = 0; i < s.Invoices().Count(); ++i)
        withLines(s.Invoices().Invoice_Header_At(i));
    for (int i = 0; i < s.Quotes().Count(); ++i)
        withLines(s.Quotes().Quote_Header_At(i));
    for (int i = 0; i < s.CreditNotes().Count(); ++i)
        withLines(s.CreditNotes().Credit_Note_Header_At(i));
    for (int i = 0; i < s.Receipts().Count(); ++i)
        withLines(s.Receipts().Receipt_Header_At(i));
    for (int i = 0; i < s.Ledger().Count(); ++i) {
        Ledger_Rec* entry = s.Ledger().Ledger_At(i);
        collect(*entry);
        for (Ledger_Detail_Rec* d = entry->First_Detail.get(); d; d = d->Next.get())
            collect(*d);
    }
    return out;
}

// Texts of every kind (one byte, long, with NUL and high Windows-1252 bytes)
// in every text field of every record kind come back from the file each in
// its own field, and the reopened company writes the very same bytes; texts
// that are equal in the file are one block in memory once read.
TEST_F(CompanyFileTest, TextsOfEveryKindOnEveryRecordReopenToTheSameBytes)
{
    test::BuildSmallCompany(sys);
    QByteArray longText;
    for (int i = 0; i < 70000; ++i)
        longText.append(char(i * 7 % 256));
    const QByteArray kinds[] = {"x",      QByteArray("a\0b\r\n", 5), "caf\xe9 \x80\x81\x8d\x9d\xff",
                                longText, "Exactly fifteen",         QByteArray(300, 'w')};
    const std::vector<RecordText*> texts = AllTexts(sys);
    // A customer and an item, an invoice, quote and credit note with a line
    // each, a receipt with its line, four ledger entries and a detail.
    ASSERT_EQ(texts.size(), 1u + 1u + 5u + 4u + 5u + 4u + 4u + 1u);
    std::vector<QByteArray> expected;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Each field its own text, so that none can be read into another's
        // place; every fourth one the same, to be shared once read.
        expected.push_back(i % 4 == 3 ? QByteArray("The same note")
                                      : kinds[i % std::size(kinds)] + QByteArray::number(int(i)));
        *texts[i] = expected.back();
    }
    const QByteArray first = saveToBytes(sys);
    const QString path = place.dir.filePath(QStringLiteral("every_text.DB"));
    test::WriteAll(path, first);

    // Read whole: read in pieces, each piece shares its own.
    test::PiecesForEveryOpen whole(1);
    TTollisSystem reopened;
    reopened.SetPlace(&place);
    reopened.SetCompanyKey(FakePlace::key());
    reopened.Open(path);
    const std::vector<RecordText*> back = AllTexts(reopened);
    ASSERT_EQ(back.size(), expected.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i]->size(), expected[i].size()) << i;
        EXPECT_TRUE(*back[i] == expected[i]) << i;
        if (i % 4 == 3) {
            EXPECT_EQ(back[i]->constData(), back[3]->constData()) << i;
        } else if (i != 0) {
            EXPECT_NE(back[i]->constData(), back[i - 1]->constData()) << i;
        }
    }
    EXPECT_EQ(saveToBytes(reopened).toHex(), first.toHex());
}

TEST_F(CompanyFileTest, NewCompanyWritesOnlyItsNonEmptyLists)
{
    sys.Company().Company_Name.assign("New");
    auto customer = std::make_unique<TCustomer>();
    customer->Rec.Code.assign("CASHSALE");
    sys.Customers().Add(std::move(customer));
    auto tax = NewRecord<Tax_Rec>();
    tax->Code.assign("G");
    sys.TaxCategories().Add(std::move(tax));

    FileBytes f;
    f.le(0, 4).le(17, 4).le(269, 4).raw(FakePlace::block());
    f.tok(10).text(12, "New").tok(11);
    f.tok(20).tok(20).longInt(22, 1).text(23, "CASHSALE").tok(21).tok(254);
    f.tok(40).tok(40).longInt(42, 1).text(43, "G").tok(41).tok(254);
    f.tok(254);
    EXPECT_EQ(saveToBytes(sys).toHex(), test::WithCRC(f.bytes()).toHex());
}

TEST_F(CompanyFileTest, BodyStartsAfterTheBlockOnlyAboveVersionEight)
{
    for (const qint32 version : {8, 9, 16}) {
        FileBytes f;
        f.le(0, 4).le(quint32(version), 4).le(269, 4);
        if (version > 8) f.raw(QByteArray(512, char(20))); // would read as customer tokens if parsed
        f.tok(10).text(12, "Old").tok(11).tok(60).tok(60).text(63, "X").tok(61).tok(254).tok(254);
        const QString path = place.dir.filePath(QStringLiteral("v%1.DB").arg(version));
        test::WriteAll(path, test::WithCRC(f.bytes()));

        TTollisSystem s;
        EXPECT_EQ(s.Open(path), version);
        EXPECT_EQ(s.Company().Company_Name.text(), QStringLiteral("Old"));
        ASSERT_EQ(s.Items().Count(), 1) << version;
        EXPECT_EQ(s.Items().Item_At(0)->Code.text(), QStringLiteral("X"));
    }
}

TEST_F(CompanyFileTest, SectionsInAnotherOrderReadTheSame)
{
    FileBytes f;
    f.le(0, 4).le(17, 4).le(269, 4).raw(FakePlace::block());
    f.tok(90).tok(90).text(93, "4000").tok(91).tok(254);
    f.tok(20).tok(20).longInt(22, 3).text(23, "B").tok(21).tok(254);
    f.tok(10).text(12, "Late").tok(11);
    f.tok(254);
    const QString path = place.dir.filePath(QStringLiteral("order.DB"));
    test::WriteAll(path, test::WithCRC(f.bytes()));

    EXPECT_EQ(sys.Open(path), 17);
    EXPECT_EQ(sys.Company().Company_Name.text(), QStringLiteral("Late"));
    EXPECT_TRUE(sys.Chart().Exists(QStringLiteral("4000")));
    EXPECT_EQ(sys.Customers().LastLRN(), 3);
}

TEST_F(CompanyFileTest, OpenFailuresCarryTheirTexts)
{
    const QString path = place.dir.filePath(QStringLiteral("bad.DB"));
    auto file = [](qint32 version, QByteArray body) {
        FileBytes f;
        f.le(0, 4).le(quint32(version), 4).le(269, 4).raw(FakePlace::block()).raw(body);
        return test::WithCRC(f.bytes());
    };
    const QByteArray good = file(17, QByteArray("\x0a\x0b\xfe", 3));
    QByteArray badCrc = good;
    badCrc[100] = char(badCrc[100] ^ 1);
    QByteArray newer = file(18, QByteArray("\x0a\x0b\xfe", 3));
    newer[0] = char(newer[0] ^ 0x55); // a wrong CRC must not hide the version

    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"version 18", newer,
         QStringLiteral("The file %1 was created by version 18 and can't be used with 17 software")
             .arg(path)},
        {"version 0", file(0, QByteArray("\x0a\x0b\xfe", 3)),
         QStringLiteral("The file %1 was created by version 0 and can't be used with 17 software").arg(path)},
        {"version -1", file(-1, QByteArray("\x0a\x0b\xfe", 3)),
         QStringLiteral("The file %1 was created by version -1 and can't be used with 17 software").arg(path)},
        {"bad CRC", badCrc, QStringLiteral("Invalid CRC in %1").arg(path)},
        {"unknown section", file(17, QByteArray("\x0a\x0b\x21\xfe", 4)),
         QStringLiteral("tlObj Error: Unknown token 33")},
        {"terms section holding an item", file(17, QByteArray("\x32\x3c\x3d\xfe\xfe", 5)),
         QStringLiteral("ptList Error: Unknown token 60")},
        {"line before any header", file(17, QByteArray("\x46\x48\x49\xfe\xfe", 5)),
         QStringLiteral("ihList Error: Unknown token 72")},
        {"too short", QByteArray("\0\0\0", 3), QStringLiteral("Error loading %1").arg(path)},
    };
    // Read ahead of the Open or by it, a file fails the same way.
    for (const bool ahead : {false, true}) {
        for (const Case& c : cases) {
            test::WriteAll(path, c.bytes);
            TTollisSystem s;
            if (ahead) s.ReadAhead(path);
            try {
                (void)s.Open(path);
                ADD_FAILURE() << c.name << ": opened";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), c.message) << c.name << (ahead ? " read ahead" : "");
            }
            EXPECT_FALSE(s.CompanyComplete()) << c.name;
            // A refused file is left as it was, and nothing is written beside it.
            EXPECT_EQ(test::readAll(path), c.bytes) << c.name;
            EXPECT_EQ(QDir(place.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bad.DB")})
                << c.name;
        }
    }

    TTollisSystem s;
    try {
        (void)s.Open(place.dir.filePath(QStringLiteral("missing.DB")));
        ADD_FAILURE() << "a missing file opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Error loading %1").arg(place.dir.filePath(QStringLiteral("missing.DB"))));
    }
}

// An Open takes what was read ahead of it only from the file it opens, and
// only while that file is as it was read: a file replaced or written to
// meanwhile, or another file, is read afresh.
TEST_F(CompanyFileTest, AnOpenTakesWhatWasReadAheadOnlyFromTheSameFileAsItWasRead)
{
    test::BuildSmallCompany(sys);
    sys.Company().Company_Name.setText(QStringLiteral("First Co"));
    const QByteArray first = saveToBytes(sys);
    sys.Company().Company_Name.setText(QStringLiteral("Other Co"));
    const QByteArray other = saveToBytes(sys);
    sys.Company().Company_Name.setText(QStringLiteral("Other Company Ltd"));
    const QByteArray longer = saveToBytes(sys);
    ASSERT_EQ(first.size(), other.size());

    const QString path = place.dir.filePath(QStringLiteral("QMARK.DB"));
    const QString otherPath = place.dir.filePath(QStringLiteral("OTHER.DB"));
    const auto replace = [&](const QByteArray& bytes) {
        const QString temp = path + QStringLiteral(".new");
        test::WriteAll(temp, bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
    };
    const auto writeInPlace = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    struct Case
    {
        const char* name;
        std::function<void()> meanwhile;
        QString opened;
        QByteArray company;
        bool taken;
    };
    const Case cases[] = {
        {"unchanged", [] {}, path, first, true},
        {"replaced by a file of the same size", [&] { replace(other); }, path, other, false},
        {"written in place", [&] { writeInPlace(longer); }, path, longer, false},
        {"another file opened", [] {}, otherPath, other, false},
    };
    for (const Case& c : cases) {
        test::WriteAll(path, first);
        test::WriteAll(otherPath, other);
        TTollisSystem s;
        s.ReadAhead(path);
        s.WaitForReadAhead();
        c.meanwhile();
        (void)s.Open(c.opened);
        EXPECT_EQ(s.LastOpenWasReadAhead(), c.taken) << c.name;
        EXPECT_TRUE(s.CompanyComplete()) << c.name;
        s.SetPlace(&place);
        s.SetCompanyKey(FakePlace::key());
        EXPECT_EQ(saveToBytes(s).toHex(), c.company.toHex()) << c.name;
    }
}

TEST_F(CompanyFileTest, DeletedLastInvoiceKeepsItsNumberAcrossReopening)
{
    test::BuildSmallCompany(sys);
    auto draft = NewRecord<Invoice_Header_Rec>();
    draft->Customer = 1;
    draft->Date = FixtureDay;
    Invoice_Header_Rec* raw = draft.get();
    EXPECT_EQ(sys.Invoices().Add(std::move(draft)), 2);
    sys.Invoices().DeleteAndFree(raw);
    sys.SaveCompany();

    TTollisSystem reopened;
    (void)reopened.Open(place.FileNames().data);
    EXPECT_EQ(reopened.Company().Last_Refce[lrInvoicesLastLRN], 2);
    EXPECT_EQ(reopened.Invoices().Add(NewRecord<Invoice_Header_Rec>()), 3);
}

TEST_F(CompanyFileTest, ClearEmptiesTheCompanyButKeepsTheCounters)
{
    test::BuildSmallCompany(sys);
    sys.Clear();
    EXPECT_EQ(sys.Customers().Count() + sys.Ledger().Count() + sys.Invoices().Count() + sys.Chart().Count(),
              0);
    EXPECT_TRUE(sys.Company().Company_Name.isEmpty());
    EXPECT_EQ(sys.Company().Record_Type, 10);
    EXPECT_EQ(sys.Company().EOR, 11);
    EXPECT_FALSE(sys.CompanyComplete());
    EXPECT_EQ(sys.Customers().LastLRN(), 1);
    EXPECT_EQ(sys.Ledger().Add(NewRecord<Ledger_Rec>()), 5);
}

} // namespace
} // namespace qm
