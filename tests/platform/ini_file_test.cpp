/*
 * Writes small INI files, reads and edits them through IniFile, and compares the bytes left on
 * disk. Lookups ignore case and take the first of several copies. An edit goes to disk at once,
 * merged with what the file holds by then, unless a Batch is open, which saves everything at
 * commit. A save builds a new file and puts it in the old one's place, so the tests look at the
 * folder's permissions, at leftovers beside the file and at the mode and group carried over. A
 * save that fails raises IniFileError and leaves the old contents.
 */
#include "platform/ini_file.h"
#include "platform/whole_file.h"

#include "common/file_modes.h"
#include "common/ordinary_user.h"
#include "common/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using qm::IniFile;

namespace {

// The name is the same each time, so a second call in one test overwrites the first file.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString name = dir.filePath(QStringLiteral("TEST.INI"));
    qm::test::writeAll(name, bytes);
    return name;
}

using qm::test::readAll;
QByteArray readFile(const QString& name)
{
    return readAll(name);
}

} // namespace

// A byte order mark is skipped, blanks around names and values are trimmed, and one matching pair
// of quotes is taken off with the blanks inside kept, so the quoted value still has two blanks on
// each side of padded. A lone opening quote stays in the value. Lines with no equals sign or no
// key name are passed over.
TEST(IniFile, ReadsWithPrivateProfileRules)
{
    QTemporaryDir dir;
    const QString name = writeFile(dir,
        "\xEF\xBB\xBF; a comment=not a key\r\n"
        "[Application Settings]\r\n"
        "  Last_Company =  {ABC}  \r\n"
        "Empty=\r\n"
        "Dup=first\r\n"
        "dup=second\r\n"
        "Quoted=\"  padded  \"\r\n"
        "Single='x'\r\n"
        "Half=\"open\r\n"
        "no equals sign\r\n"
        "=orphan\r\n"
        "[ Report Details\\StandardFont ]\r\n"
        "Name=Arial\r\n"
        "[application settings]\r\n"
        "Hidden=second copy\r\n");
    const IniFile ini(name);

    struct Case { const char* section; const char* key; std::optional<QString> value; };
    const Case cases[] = {
        {"APPLICATION SETTINGS", "last_company", QStringLiteral("{ABC}")},
        {"Application Settings", "Empty", QString()},
        {"Application Settings", "DUP", QStringLiteral("first")},
        {"Application Settings", "Quoted", QStringLiteral("  padded  ")},
        {"Application Settings", "Single", QStringLiteral("x")},
        {"Application Settings", "Half", QStringLiteral("\"open")},
        {"Application Settings", "Missing", std::nullopt},
        {"Application Settings", "no equals sign", std::nullopt},
        {"Application Settings", "Hidden", std::nullopt}, // the first copy of a section counts
        {"Application Settings", "; a comment", std::nullopt},
        {"report details\\standardfont", "name", QStringLiteral("Arial")},
        {"Nowhere", "Name", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key));
        EXPECT_EQ(got.has_value(), c.value.has_value()) << c.section << "/" << c.key;
        if (got && c.value) {
            EXPECT_EQ(*got, *c.value) << c.section << "/" << c.key;
            // QString compares null and empty as equal, so the line above cannot tell them apart
            // and this check is needed.
            EXPECT_FALSE(got->isNull()) << "an empty value is present, not missing";
        }
    }
    EXPECT_EQ(ini.readString(QStringLiteral("Nowhere"), QStringLiteral("x"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("REPORT DETAILS\\STANDARDFONT")));
    // The backslash is part of the name, not a path, so the first half alone is no section.
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Report Details")));
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Application Settings"), QStringLiteral("Report Details\\StandardFont")}));
    // Dup is listed once, and Hidden is absent since it stands in the second copy of the section.
    EXPECT_EQ(ini.keys(QStringLiteral("application settings")),
              (QStringList{QStringLiteral("Last_Company"), QStringLiteral("Empty"), QStringLiteral("Dup"),
                           QStringLiteral("Quoted"), QStringLiteral("Single"), QStringLiteral("Half")}));
}

TEST(IniFile, ReadsUtf8Text)
{
    QTemporaryDir dir;
    // The string is split before the 5, as a hex escape would take that digit in too. The key is
    // looked up with a capital accented letter, so ignoring case reaches beyond ASCII.
    const IniFile ini(writeFile(dir, "[S]\nCaf\xC3\xA9=\xE2\x82\xAC""5\n"));
    EXPECT_EQ(ini.readString(QStringLiteral("s"), QStringLiteral("CAF\u00C9")), QStringLiteral("\u20AC5"));
}

// Hex may start with 0x or $ and take up to 32 bits, read as a signed int: $FFFFFFFF gives -1,
// while $100000000 needs 33 bits and is refused. Decimal must fit int itself, so 2147483648 is
// refused. Blanks around the number are allowed, inside it not.
TEST(IniFile, IntegerForms)
{
    struct Case { const char* text; std::optional<int> value; };
    const Case cases[] = {
        {"42", 42}, {"+42", 42}, {"-42", -42}, {"  7  ", 7}, {"0", 0},
        {"0x1F", 31}, {"0X1f", 31}, {"$1F", 31}, {"-$10", -16}, {"$FFFFFFFF", -1}, {"0x7FFFFFFF", 2147483647},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, {"99999999999", std::nullopt}, {"$100000000", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {"0x", std::nullopt}, {"12abc", std::nullopt},
        {"1.5", std::nullopt}, {"1 000", std::nullopt}, {"abc", std::nullopt}, {"True", std::nullopt},
        {"\xD9\xA3", std::nullopt}, // an Arabic-Indic digit is not a digit here
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::parseInteger(QString::fromUtf8(c.text)), c.value) << c.text;

    QTemporaryDir dir;
    const IniFile ini(writeFile(dir, "[Lock Settings]\nMax_Wait_Time_Seconds=abc\nRetry_Timeout_MS=0x10\nQ=\"25\"\n"));
    // Text that is no number gives the default, as a missing key does; quotes are taken off before
    // the number is read, so "25" gives 25.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Lock Settings"), QStringLiteral("Max_Wait_Time_Seconds"), 300), 300);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Lock Settings"), QStringLiteral("Retry_Timeout_MS"), 50), 16);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Lock Settings"), QStringLiteral("Q"), 0), 25);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Lock Settings"), QStringLiteral("Missing"), -3), -3);
}

// A changed key keeps the spelling it has in the file. A new key goes after the section's last key
// and before the blank line that follows; a new section goes to the end after a blank line. Lines
// are saved with LF, though they were read with CRLF.
TEST(IniFile, WritesKeepLayoutCaseAndOtherKeys)
{
    QTemporaryDir dir;
    const QString name = writeFile(dir,
        "; kept\r\n"
        "[Application Settings]\r\n"
        "Last_Company={A}\r\n"
        "\r\n"
        "[Logo]\r\n"
        "FileType=.bmp\r\n");
    IniFile ini(name);
    ini.writeString(QStringLiteral("APPLICATION SETTINGS"), QStringLiteral("LAST_COMPANY"), QStringLiteral("{B}"));
    ini.writeString(QStringLiteral("application settings"), QStringLiteral("Country"), QStringLiteral("1"));
    ini.writeInteger(QStringLiteral("FilterSettings"), QStringLiteral("CustomerFilter"), -2);
    // CR and LF each become a blank, giving two; a break kept in the value would start a new line
    // of the file.
    ini.writeString(QStringLiteral("Logo"), QStringLiteral("Note"), QStringLiteral("two\r\nlines"));
    EXPECT_EQ(readFile(name),
        "; kept\n"
        "[Application Settings]\n"
        "Last_Company={B}\n"
        "Country=1\n"
        "\n"
        "[Logo]\n"
        "FileType=.bmp\n"
        "Note=two  lines\n"
        "\n"
        "[FilterSettings]\n"
        "CustomerFilter=-2\n");

    // One of the two blank lines around the section goes with it.
    ini.eraseSection(QStringLiteral("LOGO"));
    ini.deleteKey(QStringLiteral("Application Settings"), QStringLiteral("country"));
    // Neither the section nor an error comes of deleting a key that is not there.
    ini.deleteKey(QStringLiteral("Nowhere"), QStringLiteral("x"));
    EXPECT_EQ(readFile(name),
        "; kept\n"
        "[Application Settings]\n"
        "Last_Company={B}\n"
        "\n"
        "[FilterSettings]\n"
        "CustomerFilter=-2\n");
}

TEST(IniFile, NewFileAndDuplicates)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("NEW.INI"));
    IniFile ini(name);
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("A")));
    ini.writeString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v"));
    // A null string is written as an empty value, so the key exists.
    ini.writeString(QStringLiteral("B"), QStringLiteral("K"), QString());
    EXPECT_EQ(readFile(name), "[A]\nK=v\n\n[B]\nK=\n");

    // The first of two keys is the one changed; deleting removes every copy,
    // and erasing a section removes every copy of it.
    const QString dup = writeFile(dir, "[S]\nK=1\nk=2\n[s]\nK=3\n[T]\nX=1\n");
    IniFile d(dup);
    d.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("9"));
    EXPECT_EQ(readFile(dup), "[S]\nK=9\nk=2\n[s]\nK=3\n[T]\nX=1\n");
    d.deleteKey(QStringLiteral("s"), QStringLiteral("k"));
    EXPECT_FALSE(d.valueExists(QStringLiteral("S"), QStringLiteral("K")));
    d.eraseSection(QStringLiteral("S"));
    EXPECT_EQ(readFile(dup), "[T]\nX=1\n");
    EXPECT_EQ(d.sections(), QStringList{QStringLiteral("T")});
}

TEST(IniFile, WriteKeepsKeysWrittenByOthers)
{
    QTemporaryDir dir;
    const QString name = writeFile(dir, "[S]\nA=1\n");
    IniFile mine(name);
    IniFile other(name);
    other.writeString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2"));
    // mine was opened before B was added, so this write must read the file again or B would be
    // lost.
    mine.writeString(QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("3"));
    EXPECT_EQ(readFile(name), "[S]\nA=1\nB=2\nC=3\n");
}

TEST(IniFile, FailedWriteRaisesAndLeavesFileAlone)
{
    QTemporaryDir dir;
    const QString nowhere = dir.filePath(QStringLiteral("no folder/X.INI"));
    try {
        IniFile(nowhere).writeString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        ADD_FAILURE() << "no error";
    } catch (const qm::IniFileError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Unable to write to ") + nowhere + QStringLiteral(": No such file or directory"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no folder"))));

    // A folder standing where the file should be stays as it was, and nothing
    // is left beside it.
    const QString blocked = dir.filePath(QStringLiteral("BLOCKED.INI"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    try {
        IniFile(blocked).writeString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        ADD_FAILURE() << "no error";
    } catch (const qm::IniFileError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Unable to write to ") + blocked + QStringLiteral(": Is a directory"));
    }
    EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
    // Hidden entries are listed too, so a temporary file with a leading dot would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("BLOCKED.INI")});

    // A folder that cannot be written to, and a file that cannot be read.
    qm::test::OrdinaryUser user(dir.path());
    // Permission bits do not hold root back, so the checks below need an ordinary user.
    ASSERT_TRUE(user.ok());
    const QString name = writeFile(dir, "[S]\nA=1\n");
    // The file itself stays writable; the save fails because it needs to create a file in the
    // folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(IniFile(name).writeString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")), qm::IniFileError);
    // Without this the later writes would fail too, and the temporary folder could not be emptied.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(name), "[S]\nA=1\n");

    // A file that cannot be read is not replaced by one holding only the new key.
    QFile::setPermissions(name, QFileDevice::WriteOwner);
    // The folder is writable here, so a replacement would succeed; the failed read has to stop the
    // write.
    EXPECT_THROW(IniFile(name).writeString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2")), qm::IniFileError);
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(name), "[S]\nA=1\n");
}

TEST(IniFile, BatchWritesOnceAtCommitAndNothingWhenAbandoned)
{
    QTemporaryDir dir;
    const QString name = writeFile(dir, "[S]\nA=1\n");
    {
        qm::IniFile ini(name);
        qm::IniFile::Batch batch(ini);
        ini.eraseSection("S");
        ini.writeString("S", "B", "2");
        ini.writeInteger("S", "C", 3);
        EXPECT_EQ(readFile(name), QByteArray("[S]\nA=1\n")) << "nothing is written before the commit";
        // Reads through the same object see the pending edits.
        EXPECT_EQ(ini.readString("S", "B"), "2");
        batch.commit();
        EXPECT_EQ(readFile(name), QByteArray("[S]\nB=2\nC=3\n"));
    }
    {
        qm::IniFile ini(name);
        qm::IniFile::Batch batch(ini);
        ini.eraseSection("S");
        ini.writeString("S", "D", "4");
    } // an exception on the way: nothing of the batch reaches the file
    EXPECT_EQ(readFile(name), QByteArray("[S]\nB=2\nC=3\n"));
}

// A key given the value it already has leaves the file alone: nothing is
// written, so even a folder that cannot be written to is no error.
TEST(IniFile, TheSameValueAgainWritesNothing)
{
    QTemporaryDir dir;
    qm::test::OrdinaryUser user(dir.path());
    ASSERT_TRUE(user.ok());
    const QString name = writeFile(dir, "[S]\nA=1\nB = 2\n");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Found without regard to case; the key is not respelled as a.
    EXPECT_NO_THROW(IniFile(name).writeString(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("1")));
    // This proves that the folder does refuse writes, so the quiet call above really wrote
    // nothing.
    EXPECT_THROW(IniFile(name).writeString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")), qm::IniFileError);
    // A line laid out otherwise is written out afresh.
    EXPECT_THROW(IniFile(name).writeString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2")), qm::IniFileError);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // B keeps its blanks, as the save that would have made it B=2 failed.
    EXPECT_EQ(readFile(name), "[S]\nA=1\nB = 2\n");
}

// A disk that fails while the new file is written or flushed leaves the file
// as it was, with every key, and the error gives the system's reason.
TEST(IniFile, AFailedWriteOrFlushKeepsEveryKeyAndSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray before = "[Company Settings]\nName=Acme\nTax=GST\nPrinter=Office\n";
    const QString name = writeFile(dir, before);
    struct Case { qm::WholeFileStep step; int error; const char* reason; };
    const Case cases[] = {
        {qm::WholeFileStep::Write, ENOSPC, "No space left on device"},
        {qm::WholeFileStep::Flush, EIO, "Input/output error"},
    };
    for (const Case& c : cases) {
        // The hook returns an errno to make that step fail and 0 to let it go on. It holds c by
        // reference, so it must be cleared before the round ends.
        qm::setWholeFileFault([&c](qm::WholeFileStep step, const QString&) { return step == c.step ? c.error : 0; });
        try {
            IniFile(name).writeString(QStringLiteral("Company Settings"), QStringLiteral("Name"), QStringLiteral("B"));
            ADD_FAILURE() << "no error";
        } catch (const qm::IniFileError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Unable to write to ") + name + QStringLiteral(": ") + QLatin1String(c.reason));
        }
        qm::setWholeFileFault({});
        EXPECT_EQ(readFile(name), before);
        // No half-written file may stay in the folder, hidden or not.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TEST.INI")});
    }
}

// The company INI of a shared folder stays readable by the users it was
// shared with, and no more.
TEST(IniFile, ASaveKeepsTheFilesModeAndGroup)
{
    QTemporaryDir dir;
    const QString name = writeFile(dir, "[S]\nA=1\n");
    const std::optional<gid_t> group = qm::test::otherGroup();
    for (int mode : {0600, 0660}) {
        ASSERT_TRUE(qm::test::setMode(name, mode, group));
        // The mode doubles as the value, so each round changes the key and really saves; the same
        // value again would write nothing. The decimal number is written: 0660 is 6*64 + 6*8 =
        // 432.
        IniFile(name).writeInteger(QStringLiteral("S"), QStringLiteral("A"), mode);
        EXPECT_EQ(qm::test::modeOf(name), mode);
        if (group)
            EXPECT_EQ(qm::test::groupOf(name), *group);
    }
    EXPECT_EQ(readFile(name), "[S]\nA=432\n");
}
