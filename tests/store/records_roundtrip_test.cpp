// Properties every record type shares, checked on each one through its field
// list: the shape of the list, empty and full records, cut texts, damaged
// input and the trace.

#include "records_test_support.h"

#include "platform/debug_output.h"
#include "settings/debug_trace.h"

#include <gtest/gtest.h>

#include <set>

using namespace qm;
using namespace qm::testing;

namespace {

struct TraceLines : DebugSink
{
    QString text;
    void write(const QString& line) override { text += line + u'\n'; }
};

template <class Rec> class RecordTypes : public ::testing::Test
{
};

using AllRecords =
    ::testing::Types<Company_Rec, Customer_Rec, Tax_Rec, Payment_Terms_Rec, Item_Rec, Account_Rec, Ledger_Rec,
                     Ledger_Detail_Rec, Invoice_Header_Rec, Invoice_Detail_Rec, Receipt_Header_Rec,
                     Receipt_Detail_Rec, Quote_Header_Rec, Quote_Detail_Rec, Credit_Note_Header_Rec,
                     Credit_Note_Detail_Rec>;

struct RecordNames
{
    template <class Rec> static std::string GetName(int) { return Rec::RecordName; }
};

TYPED_TEST_SUITE(RecordTypes, AllRecords, RecordNames);

// The writer relies on the list being in token order; the reader on every
// token in range naming at most one field.
TYPED_TEST(RecordTypes, FieldListRunsThroughTheTokenRangeInOrder)
{
    using Rec = TypeParam;
    const auto list = fieldsOf<Rec>();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(Rec::EndToken, Rec::BeginToken + 1);
    EXPECT_EQ(list.front().token, Rec::BeginToken + 2);
    EXPECT_EQ(list.back().token, Rec::LastToken);
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(list[i].token, list[i - 1].token + 1) << list[i].name;
        }
        EXPECT_NE(list[i].kind, '?') << list[i].name;
        EXPECT_TRUE(names.insert(list[i].name).second) << list[i].name;
    }
}

TYPED_TEST(RecordTypes, EmptyRecordIsItsBeginAndEndToken)
{
    using Rec = TypeParam;
    const Rec empty;
    EXPECT_TRUE(IsARecord(&empty));
    const QByteArray bytes = written(empty);
    EXPECT_EQ(bytes, QByteArray(Bytes().tok(Rec::BeginToken).tok(Rec::EndToken)));

    Rec back;
    Filler{0}(0, "", back.Record_Type); // anything, so the read must clear it
    fields(back, Filler{0});
    readBack(bytes, back);
    EXPECT_EQ(snapshot(back), snapshot(empty));
    EXPECT_EQ(back.Record_Type, Rec::BeginToken);
    EXPECT_EQ(back.EOR, Rec::EndToken);
}

TYPED_TEST(RecordTypes, FullRecordReadsBackExactly)
{
    using Rec = TypeParam;
    for (int profile = 0; profile < FillerProfiles; ++profile) {
        Rec rec;
        fields(rec, Filler{profile});
        const QByteArray bytes = written(rec);
        Rec back;
        readBack(bytes, back);
        EXPECT_EQ(snapshot(back), snapshot(rec)) << "profile " << profile;
        EXPECT_EQ(written(back), bytes) << "profile " << profile;
    }
}

// A text stored longer than its field (by another program, or before a field
// was narrowed) keeps the characters that fit.
TYPED_TEST(RecordTypes, LongShortStringsAreCutToTheirCapacity)
{
    using Rec = TypeParam;
    QByteArray stored(255, '\0');
    for (int i = 0; i < stored.size(); ++i)
        stored[i] = char(0x20 + i % 0xD0);
    for (const FieldInfo& f : fieldsOf<Rec>()) {
        if (f.kind != 's') continue;
        Rec rec;
        readBack(Bytes().tok(Rec::BeginToken).shortStr(f.token, stored).tok(Rec::EndToken), rec);
        const std::string expected = f.name + "=" + stored.left(f.capacity).toHex().toStdString();
        const auto snap = snapshot(rec);
        EXPECT_NE(std::find(snap.begin(), snap.end(), expected), snap.end()) << f.name;
    }
}

TYPED_TEST(RecordTypes, TokensOutsideTheRecordAreRefused)
{
    using Rec = TypeParam;
    const QString unknown = QStringLiteral("%1 Error: Unknown token %2 in Read_%3");
    for (int token : {int(Rec::BeginToken) - 1, int(Rec::LastToken) + 1, 0, 254}) {
        Rec rec;
        try {
            readBack(Bytes().tok(Rec::BeginToken).tok(token).tok(Rec::EndToken), rec);
            ADD_FAILURE() << "token " << token << " was accepted";
        } catch (const ERecordError& e) {
            EXPECT_EQ(
                e.message(),
                unknown.arg(QLatin1String(Rec::UnitName)).arg(token).arg(QLatin1String(Rec::RecordName)));
        }
    }
}

// The begin token is in range but names no field: it carries no value.
TYPED_TEST(RecordTypes, BeginTokenInsideTheRecordIsPassedOver)
{
    using Rec = TypeParam;
    // Were a value read after it, the end token would be taken as that value
    // and the read would run off the end.
    Rec rec;
    readBack(Bytes().tok(Rec::BeginToken).tok(Rec::BeginToken).tok(Rec::EndToken), rec);
}

// Every truncated prefix of a full record is a damaged file: reading it must end
// in an error, never in a crash or a read outside the stream.
TYPED_TEST(RecordTypes, TruncatedRecordRaisesAndNeverCrashes)
{
    using Rec = TypeParam;
    Rec full;
    fields(full, Filler{1});
    const QByteArray bytes = written(full);
    for (qsizetype size = 1; size < bytes.size(); ++size) {
        TIOStream stream(bytes.left(size));
        stream.ReadToken();
        Rec rec;
        EXPECT_THROW(ReadRecord(rec, stream), Exception) << "size " << size;
    }
}

TYPED_TEST(RecordTypes, TypeCheckNamesTheBrokenPart)
{
    using Rec = TypeParam;
    const QString prefix = QLatin1String(Rec::UnitName) + QStringLiteral(" Error: ");
    const QString isA = QStringLiteral(" in IsA") + QLatin1String(Rec::RecordName);
    auto failure = [](const Rec* rec) {
        try {
            IsARecord(rec);
        } catch (const ERecordError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(failure(nullptr), prefix + "Pointer is NIL" + isA);
    Rec wrongType;
    wrongType.Record_Type = 0;
    wrongType.EOR = 0; // the type is checked first
    EXPECT_EQ(failure(&wrongType), prefix + "Type is invalid" + isA);
    Rec noEnd;
    noEnd.EOR = Rec::BeginToken;
    EXPECT_EQ(failure(&noEnd), prefix + "EOR is missing" + isA);

    // The writer checks before it writes anything.
    TIOStream stream;
    EXPECT_THROW(WriteRecord(&noEnd, stream), ERecordError);
    EXPECT_EQ(stream.Size(), 0);
}

TYPED_TEST(RecordTypes, NewRecordIsEmptyWithItsTokens)
{
    using Rec = TypeParam;
    const auto rec = NewRecord<Rec>();
    ASSERT_TRUE(rec);
    EXPECT_TRUE(IsARecord(rec.get()));
    EXPECT_EQ(written(*rec), QByteArray(Bytes().tok(Rec::BeginToken).tok(Rec::EndToken)));
}

// With the debug switch on, each field read leaves one line naming its token
// and field, in the order of the file.
TYPED_TEST(RecordTypes, EachFieldReadIsTraced)
{
    using Rec = TypeParam;
    Rec full;
    fields(full, Filler{1});
    const QByteArray bytes = written(full);

    QString expected;
    for (const FieldInfo& f : fieldsOf<Rec>()) {
        const int entries = f.kind == 'x' ? 2 : 1; // profile 1 sets two array elements
        for (int i = 0; i < entries; ++i)
            expected += QStringLiteral("Reading (%1) %2\n").arg(f.token).arg(QString::fromStdString(f.name));
    }

    TraceLines trace;
    DebugSink* const previous = SetDebugSink(&trace);
    SetDebugSwitch(true);
    Rec back;
    readBack(bytes, back);
    SetDebugSwitch(false);
    SetDebugSink(previous);
    EXPECT_EQ(trace.text, expected);
}

} // namespace
