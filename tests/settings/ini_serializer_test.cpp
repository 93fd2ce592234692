/*
 * Checks that settings objects are saved to and loaded from INI files through their Qt property
 * metadata. The sample classes declare one property of each supported kind and a few that must be
 * passed over; filled() gives them telling values, and the tests save these, edit the file by hand
 * through IniFile, and load it into a fresh object. Nested objects and lists become sub-sections
 * joined by a backslash, and properties are handled in name order, which decides what is already
 * loaded when an error stops a load. The last tests turn to the TrtWrapper and TrtProperty classes
 * that give access to the properties.
 */
#include "platform/ini_file.h"
#include "settings/ini_serializer.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm::test {

// A nested object inside AllKinds, stored in a section of its own, such as Main\Font.
class SampleFont
{
    Q_GADGET
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(Styles Style READ style WRITE setStyle)

public:
    // Each value is a single bit, so a combination can be written as a list of names, such as
    // [fsBold].
    enum Style { fsBold = 1, fsItalic = 2, fsUnderline = 4 };
    Q_DECLARE_FLAGS(Styles, Style)
    Q_FLAG(Styles)

    QString Name = QStringLiteral("Arial");
    int Size = 10;
    Styles Style;
    // moc handles flag properties only through functions.
    Styles style() const { return Style; }
    void setStyle(Styles s) { Style = s; }
    // AllKinds compares member by member, so the nested types need an equality of their own.
    bool operator==(const SampleFont&) const = default;
};

// The element type of a list property; each element gets a numbered section, CItem0 onwards.
class SampleItem
{
    Q_GADGET
    Q_PROPERTY(QString Code MEMBER Code)
    Q_PROPERTY(int Qty MEMBER Qty)

public:
    QString Code;
    // This default stays in place when an item's section has no Qty key.
    int Qty = 0;
    bool operator==(const SampleItem&) const = default;
};

// Every kind of property the settings classes use, declared out of name order.
class AllKinds
{
    Q_GADGET
    Q_PROPERTY(int Zulu_Count MEMBER Zulu_Count)
    Q_PROPERTY(bool Alpha MEMBER Alpha)
    Q_PROPERTY(Destination Mode MEMBER Mode)
    Q_PROPERTY(Options Options READ options WRITE setOptions)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(float Size MEMBER Size)
    Q_PROPERTY(QDate Day MEMBER Day)
    Q_PROPERTY(QDateTime At MEMBER At)
    Q_PROPERTY(QTime Clock MEMBER Clock)
    Q_PROPERTY(QChar Letter MEMBER Letter)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(qm::test::SampleFont Font MEMBER Font)
    Q_PROPERTY(QList<qm::test::SampleItem> Items MEMBER Items)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(int Fixed READ fixed)
    Q_PROPERTY(QString Last_Invoice MEMBER Last_Invoice)
    Q_PROPERTY(QString LastX MEMBER LastX)
    Q_PROPERTY(int AB MEMBER AB)
    Q_PROPERTY(int A1 MEMBER A1)

public:
    // A plain enum, stored as the name of its value and not as a number.
    enum Destination { mdPrinter, mdPreview };
    Q_ENUM(Destination)
    enum Option { opOne = 1, opTwo = 2, opFour = 4 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    int Zulu_Count = 0;
    bool Alpha = false;
    Destination Mode = mdPrinter;
    // Named apart from its property, since Options is already the type; the key in the file is
    // Options.
    Options Opts;
    QString Name;
    double Ratio = 0;
    float Size = 0;
    QDate Day;
    QDateTime At;
    QTime Clock;
    QChar Letter;
    QStringList Lines;
    SampleFont Font;
    QList<SampleItem> Items;
    // 64-bit properties are left out when saving, so a load reports this one as missing and leaves
    // it as it was.
    qint64 Big = 0;
    QString Last_Invoice;
    QString LastX;
    int AB = 0;
    int A1 = 0;
    // Its property has no setter: it is neither saved nor reported as missing, though a TrtWrapper
    // still lists it.
    int fixed() const { return 42; }
    Options options() const { return Opts; }
    void setOptions(Options o) { Opts = o; }
    bool operator==(const AllKinds&) const = default;
};

// Lets opOne | opFour give an Options value; without it the result would be a plain integer, which
// does not convert back.
Q_DECLARE_OPERATORS_FOR_FLAGS(AllKinds::Options)

class QObjectSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(bool Flag MEMBER Flag)

public:
    int Count = 0;
    bool Flag = false;

signals:
    void changed();
};

namespace {

// Each member gets a value other than its default, so one that is lost on the way shows up in the
// comparison.
AllKinds filled()
{
    AllKinds a;
    a.Zulu_Count = -7;
    a.Alpha = true;
    a.Mode = AllKinds::mdPreview;
    a.Opts = AllKinds::opOne | AllKinds::opFour;
    a.Name = QStringLiteral("Smith & Sons \\ Ltd");
    a.Ratio = 0.1;
    // Widened to double this is no longer exactly 10.1, so the expected text 10.1 shows that
    // floats are written with their own precision.
    a.Size = 10.1f;
    a.Day = QDate(2026, 2, 28);
    a.At = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58));
    a.Clock = QTime(7, 5, 3);
    a.Letter = QChar(u'Q');
    // The empty middle entry must keep its place as Line1, or the third would move up.
    a.Lines = {QStringLiteral("first"), QString(), QStringLiteral("third")};
    a.Font.Name = QStringLiteral("Verdana");
    a.Font.Size = 14;
    a.Font.Style = SampleFont::fsBold;
    a.Items = {SampleItem{QStringLiteral("A1"), 2}, SampleItem{QStringLiteral("B2"), 5}};
    // Too large for 32 bits.
    a.Big = 1234567890123;
    a.Last_Invoice = QStringLiteral("INV");
    a.LastX = QStringLiteral("x");
    a.AB = 3;
    a.A1 = 4;
    return a;
}

// Each test gets a directory of its own, so the INI file does not exist until the test writes it.
class SerializerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("TEST.INI")); }
};

TEST_F(SerializerTest, RoundTripsEveryKindInNameOrderWithSubSections)
{
    AllKinds source = filled();
    SaveObjToIniFile(source, file(), QStringLiteral("Main"));

    IniFile ini(file());
    EXPECT_EQ(ini.sections(),
              (QStringList{"Main", "Main\\Font", "Main\\Items", "Main\\Items\\CItem0", "Main\\Items\\CItem1",
                           "Main\\Lines"}));
    // Digits sort before letters and "_" after them; 64-bit and read-only
    // properties are not stored.
    EXPECT_EQ(ini.keys("Main"), (QStringList{"A1", "AB", "Alpha", "At", "Clock", "Day", "LastX", "Last_Invoice",
                                             "Letter", "Mode", "Name", "Options", "Ratio", "Size", "Zulu_Count"}));
    struct Expect { const char* section; const char* key; const char* text; };
    // Letter holds the character code, 81 for Q. Items count from 0, so CItem1 is the second one,
    // and the key rt_TCollection marks the section as a list.
    const Expect texts[] = {
        {"Main", "Alpha", "True"},
        {"Main", "Mode", "mdPreview"},
        {"Main", "Options", "[opOne,opFour]"},
        {"Main", "Ratio", "0.1"},
        {"Main", "Size", "10.1"},
        {"Main", "Day", "2026-02-28"},
        {"Main", "At", "2025-12-31 23:59:58"},
        {"Main", "Clock", "07:05:03"},
        {"Main", "Letter", "81"},
        {"Main", "Zulu_Count", "-7"},
        {"Main\\Font", "Style", "[fsBold]"},
        {"Main\\Items", "rt_TCollection", "1"},
        {"Main\\Items\\CItem1", "Code", "B2"},
        {"Main\\Lines", "Line2", "third"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(ini.readString(t.section, t.key), QString::fromLatin1(t.text)) << t.section << " " << t.key;
    EXPECT_EQ(ini.keys("Main\\Font"), (QStringList{"Name", "Size", "Style"}));
    EXPECT_EQ(ini.keys("Main\\Lines"), (QStringList{"Line0", "Line1", "Line2"}));

    AllKinds target;
    // Section names match without regard to case: saved as Main, loaded as main.
    const QStringList missing = LoadObjFromIniFile(target, file(), QStringLiteral("main"));
    EXPECT_EQ(missing, QStringList{"Big"});
    AllKinds expected = source;
    // The only difference allowed, as Big was not stored and keeps the 0 of a new object.
    expected.Big = 0;
    EXPECT_EQ(target, expected);
}

TEST_F(SerializerTest, NumbersIgnoreTheUserLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept here to be put back.
    const QLocale previous;
    // German writes a decimal comma, so a locale-dependent conversion would not give 1234.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AllKinds source = filled();
    source.Ratio = 1234.5;
    SaveObjToIniFile(source, file(), QStringLiteral("Main"));
    QLocale::setDefault(previous);
    EXPECT_EQ(IniFile(file()).readString("Main", "Ratio"), "1234.5");
}

TEST_F(SerializerTest, SavingAgainLeavesOnlyCurrentKeysAndItems)
{
    {
        // The inner scope ends this IniFile before the save works on the same file.
        IniFile ini(file());
        ini.writeString("Main", "Removed_Property", "1");
        // Four old items against the two in filled(): the first two are overwritten, CItem2 and
        // CItem3 have to be removed.
        for (int n = 0; n < 4; ++n)
            ini.writeString(QStringLiteral("Main\\Items\\CItem%1").arg(n), "Code", "old");
        ini.writeString("Other", "Keep", "yes");
    }
    SaveObjToIniFile(filled(), file(), QStringLiteral("Main"));
    IniFile ini(file());
    EXPECT_FALSE(ini.valueExists("Main", "Removed_Property"));
    EXPECT_TRUE(ini.sectionExists("Main\\Items\\CItem1"));
    EXPECT_FALSE(ini.sectionExists("Main\\Items\\CItem2"));
    EXPECT_FALSE(ini.sectionExists("Main\\Items\\CItem3"));
    // Saving clears out its own section and those below it; a neighbouring section is left alone.
    EXPECT_EQ(ini.readString("Other", "Keep"), "yes");
}

TEST_F(SerializerTest, ListsGrowFromKeysAddedByHand)
{
    SaveObjToIniFile(filled(), file(), QStringLiteral("Main"));
    // The temporary IniFile is gone at the end of the statement, so nothing holds the file open
    // when the load begins.
    IniFile(file()).writeString("Main\\Lines", "Line3", "fourth");
    IniFile(file()).writeString("Main\\Items\\CItem2", "Code", "C3");
    AllKinds target;
    (void)LoadObjFromIniFile(target, file(), QStringLiteral("Main"));
    EXPECT_EQ(target.Lines, (QStringList{"first", "", "third", "fourth"}));
    // The target began with an empty list, so its length comes from the numbered sections in the
    // file. The test must stop here if it is short, because Items[2] is read next.
    ASSERT_EQ(target.Items.size(), 3);
    EXPECT_EQ(target.Items[2].Code, "C3");
    EXPECT_EQ(target.Items[2].Qty, 0);
}

TEST_F(SerializerTest, ReadsValueTextsAndRejectsUnknownNames)
{
    struct Case { const char* key; const char* text; bool raises; };
    // Booleans and enum names are read without regard to case, and a set may come with or without
    // brackets or be empty. One unknown name in a set is enough to raise, even next to a valid
    // one.
    const Case cases[] = {
        {"Alpha", "true", false}, {"Alpha", "FALSE", false}, {"Alpha", "yes", true},
        {"Mode", "MDPREVIEW", false}, {"Mode", "mdScreen", true},
        {"Options", "opTwo,opFour", false}, {"Options", "[]", false}, {"Options", "[opTwo,opEight]", true},
    };
    for (const auto& c : cases) {
        // Saved anew for each case, so a bad value from the round before cannot cause the error.
        SaveObjToIniFile(AllKinds(), file(), QStringLiteral("Main"));
        IniFile(file()).writeString("Main", c.key, c.text);
        AllKinds target;
        if (c.raises) {
            EXPECT_THROW((void)LoadObjFromIniFile(target, file(), QStringLiteral("Main")), EPropertyConvertError)
                << c.text;
        } else {
            EXPECT_NO_THROW((void)LoadObjFromIniFile(target, file(), QStringLiteral("Main"))) << c.text;
        }
    }
    // Replaces the bad set left by the last case, which would make this load raise as well.
    IniFile(file()).writeString("Main", "Options", "opTwo,opFour");
    AllKinds target;
    (void)LoadObjFromIniFile(target, file(), QStringLiteral("Main"));
    EXPECT_EQ(target.Opts, AllKinds::opTwo | AllKinds::opFour);
}

TEST_F(SerializerTest, BadEnumNameStopsTheLoadAtThatProperty)
{
    SaveObjToIniFile(filled(), file(), QStringLiteral("Main"));
    IniFile(file()).writeString("Main", "Mode", "mdNowhere");
    // A load that raises is not undone: the target keeps what was read before the bad value. In
    // name order that is everything ahead of Mode.
    AllKinds target;
    try {
        (void)LoadObjFromIniFile(target, file(), QStringLiteral("Main"));
        FAIL() << "no error";
    } catch (const EPropertyConvertError& e) {
        EXPECT_EQ(e.message(), "Invalid property element: mdNowhere");
    }
    EXPECT_EQ(target.Name, QString()); // after Mode: untouched
    EXPECT_EQ(target.Last_Invoice, "INV"); // before Mode: loaded
}

TEST_F(SerializerTest, MissingKeysKeepDefaultsAndBadNumbersReadAsZero)
{
    // These keys are present but unreadable, which is not the same as missing: the value set below
    // is overwritten with zero or an invalid date, while an absent key leaves it alone.
    IniFile(file()).writeString("Main", "Zulu_Count", "twelve");
    IniFile(file()).writeString("Main", "Ratio", "1,5");
    IniFile(file()).writeString("Main", "Day", "31/12/2025");
    AllKinds target;
    target.Name = QStringLiteral("kept");
    target.Zulu_Count = 9;
    target.Ratio = 2;
    target.Day = QDate(2000, 1, 1);
    const QStringList missing = LoadObjFromIniFile(target, file(), QStringLiteral("Main"));
    EXPECT_TRUE(missing.contains("Name"));
    // A nested object whose section is absent is reported under its property name.
    EXPECT_TRUE(missing.contains("Font"));
    EXPECT_FALSE(missing.contains("Zulu_Count"));
    EXPECT_EQ(target.Name, "kept");
    EXPECT_EQ(target.Zulu_Count, 0);
    EXPECT_EQ(target.Ratio, 0.0);
    EXPECT_FALSE(target.Day.isValid());
}

TEST_F(SerializerTest, WorksOnQObjectsAndChecksItsArguments)
{
    QObjectSettings source;
    source.Count = 5;
    source.Flag = true;
    // QObjects are passed by pointer, the gadget classes above by reference.
    SaveObjToIniFile(&source, file(), QStringLiteral("Q"));
    EXPECT_EQ(IniFile(file()).keys("Q"), (QStringList{"Count", "Flag"})); // no objectName
    QObjectSettings target;
    (void)LoadObjFromIniFile(&target, file(), QStringLiteral("Q"));
    EXPECT_EQ(target.Count, 5);
    EXPECT_TRUE(target.Flag);

    // Gives an empty text when nothing was raised, so a missing check fails the comparison. Other
    // exception types pass through. Both returns have to give a QString, because the return type
    // is deduced.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const EAssertionFailed& e) {
            return e.message();
        }
        return QString();
    };
    // A null of type QObject*, which a bare nullptr would not be, so the calls below go to the
    // overload for objects.
    QObject* none = nullptr;
    EXPECT_EQ(message([&] { SaveObjToIniFile(none, file(), "Q"); }), "SaveObjToIniFile: Source cannot be nil");
    EXPECT_EQ(message([&] { (void)LoadObjFromIniFile(none, file(), "Q"); }),
              "LoadObjFromIniFile: Target cannot be nil");
    // Built from the meta-object alone, the wrapper knows the properties but has no instance to
    // read them from.
    EXPECT_EQ(message([&] { SaveObjToIniFile(TrtWrapper(&QObjectSettings::staticMetaObject), file(), "Q"); }),
              "DoSerializeFrom: Source wrapper's object cannot be nil");
    EXPECT_EQ(message([&] { (void)TrtProperty(&AllKinds::staticMetaObject, "Name").AsString(); }),
              "This method cannot be called without an object instance.  Construct the RTTI object by passing an "
              "object instance to the constructor.");
    // Name is a string property, so it is refused for its kind; the absent instance is not what
    // gets reported.
    EXPECT_EQ(message([&] { (void)TrtProperty(&AllKinds::staticMetaObject, "Name").PropClassType(); }),
              "PropClassType property is only valid for tkClass properties");
}

TEST(RttiWrapper, FiltersByKindAndExcludedNames)
{
    AllKinds a;
    // The excluded name is matched without regard to case, so it removes Zulu_Count. Big is not
    // among the results either: 64-bit numbers do not count as tkInteger.
    TrtWrapper w(a, {TTypeKind::tkInteger}, {"ZULU_COUNT"});
    QStringList names;
    for (int i = 0; i < w.Count(); ++i)
        names.append(w.Properties(i).PropName());
    EXPECT_EQ(names, (QStringList{"A1", "AB", "Fixed"}));
    EXPECT_TRUE(w.Properties(2).IsReadOnly());
    w.SetExcludedNames({});
    // Changing the excluded names takes effect on the same wrapper: Zulu_Count joins the three
    // from before.
    EXPECT_EQ(w.Count(), 4);
}

} // namespace

} // namespace qm::test

#include "ini_serializer_test.moc"
