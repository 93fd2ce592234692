/*
 * Checks how three settings objects move between memory and INI files. The application settings
 * are loaded when a company opens and written when it closes or another one opens; the
 * program-wide settings are loaded and saved on request; the company settings look up their file
 * through a callback. Each test works on real files in a temporary folder and reads them back with
 * a separate IniFile, so what is verified is the stored text as well as the fields.
 */
#include "platform/ini_file.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/company_settings.h"
#include "settings/ini_file_settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm::test {

namespace {

// Compared as an ordered list, so a new setting must be inserted at its sorted place. The order is
// case-sensitive: PrintFoldMarks comes before Print_Receipts_Immediately because 'F' sorts before
// '_'. The spellings are the stored key names and must match them exactly.
const QStringList appSettingsKeys = {
    "CutoffPeriod", "Debug_Options", "Default_Font_Name", "Default_Font_Size", "Default_Page_Height",
    "Default_Page_Width", "Immediate_Adjustment_Printing", "Immediate_CreditNote_Printing",
    "Immediate_Invoice_Finalize", "Immediate_Invoice_Printing", "Immediate_Quote_Printing",
    "Immediate_Receipt_Printing", "Last_Backup_Folder", "Last_CreditNote_Address", "Last_CreditNote_Style",
    "Last_Customer_Import", "Last_Invoice_Address", "Last_Invoice_Style", "Last_Item_Import",
    "Last_Item_Tax_Class", "Last_Label_Printed", "Last_Message", "Last_QMRK_Number", "Last_Quote_Address",
    "Last_Quote_Style", "Last_Receipt_Address", "Last_Receipt_Style", "Last_Statement_Address",
    "Last_Statement_Style", "Last_Unit_Of_Sale", "Mask_Invoice_Remittance", "Mask_ItemAmount", "Mask_ItemCode",
    "Mask_ItemQantity", "Mask_Logo", "Mask_Statement_Remitance", "Mask_Terms", "Merge_Destination",
    "Merge_Envelopes", "Merge_Labels", "Price_Includes_Tax", "PrintFoldMarks", "Print_Receipts_Immediately",
    "Quotes_Valid_For", "Session_Prompted", "ShowOpeningBalances"};

class SettingsObjectsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // An existing, empty company INI.
    QString companyIni(const char* name)
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(name)));
        const QString file = path(name) + QStringLiteral("/QMARK.INI");
        // Writing a key is what creates the file. It goes in a section the settings do not own, so
        // a test can also see that saving leaves other sections alone.
        IniFile(file).writeString("Logo", "FileType", ".bmp");
        return file;
    }
};

TEST_F(SettingsObjectsTest, ApplicationSettingsDefaultsAndKeys)
{
    TApplicationSettings s;
    EXPECT_EQ(s.Debug_Options, TApplicationSettings::TDebugOptions());
    EXPECT_TRUE(s.Merge_Envelopes);
    EXPECT_EQ(s.Merge_Destination, TApplicationSettings::mdPrinter);
    EXPECT_TRUE(s.Immediate_Invoice_Finalize);
    EXPECT_TRUE(s.Immediate_Invoice_Printing);
    EXPECT_FALSE(s.Immediate_Receipt_Printing);
    EXPECT_TRUE(s.PrintFoldMarks);
    EXPECT_TRUE(s.Mask_Terms);
    EXPECT_EQ(s.Last_Message, "Thank you for your business!");
    EXPECT_EQ(s.Default_Font_Size, 0.0f);

    const QString ini = companyIni("A");
    // Saving does not keep keys it has no property for: this one must be gone when the key list is
    // compared below.
    IniFile(ini).writeString("Application Settings", "Not_A_Property", "x");
    s.CompanyOpened(ini);
    // Closing writes the whole section, including values that still have their defaults.
    s.CompanyClosing();
    IniFile file(ini);
    EXPECT_EQ(file.keys("Application Settings"), appSettingsKeys);
    struct Expect { const char* key; const char* text; };
    // Sets are stored as names in brackets, enumerations by value name and booleans as True or
    // False. An empty string still gets its key.
    const Expect texts[] = {{"Debug_Options", "[]"}, {"Merge_Destination", "mdPrinter"},
                            {"Merge_Envelopes", "True"}, {"Merge_Labels", "False"},
                            {"Default_Font_Size", "0"}, {"Last_Message", "Thank you for your business!"},
                            {"Last_QMRK_Number", ""}, {"CutoffPeriod", "0"}};
    for (const auto& t : texts)
        EXPECT_EQ(file.readString("Application Settings", t.key), QString::fromLatin1(t.text)) << t.key;
    EXPECT_EQ(file.readString("Logo", "FileType"), ".bmp");
}

TEST_F(SettingsObjectsTest, CompanyValuesComeBackAndStayWithTheirCompany)
{
    const QString a = companyIni("A");
    const QString b = companyIni("B");
    IniFile(a).writeString("Application Settings", "Quotes_Valid_For", "30");
    IniFile(a).writeString("Application Settings", "Merge_Destination", "mdPreview");
    // A stored option that differs from the one set in memory below, so reading it by mistake
    // would show.
    IniFile(a).writeString("Application Settings", "Debug_Options", "[dbProfiling]");

    TApplicationSettings s;
    s.Debug_Options = TApplicationSettings::dbDebugMsg;
    s.CompanyOpened(a);
    EXPECT_EQ(s.Quotes_Valid_For, 30);
    EXPECT_EQ(s.Merge_Destination, TApplicationSettings::mdPreview);
    // The debug options are the run's: neither read from a company nor reset.
    EXPECT_EQ(s.Debug_Options, TApplicationSettings::dbDebugMsg);
    // Changed in memory only; the file sees it when the next company opens.
    s.Last_Backup_Folder = QStringLiteral("/backups/a");

    s.CompanyOpened(b); // a switch: A's values go to A's file only
    // B has no section of its own yet, so the fields must fall back to their defaults; otherwise
    // A's 30 days would carry over into B.
    EXPECT_EQ(s.Quotes_Valid_For, 0);
    EXPECT_EQ(s.Last_Backup_Folder, QString());
    EXPECT_EQ(IniFile(a).readString("Application Settings", "Last_Backup_Folder"), "/backups/a");
    EXPECT_EQ(IniFile(a).readString("Application Settings", "Quotes_Valid_For"), "30");
    // Opening a company only reads. B's section first appears when B is closed.
    EXPECT_FALSE(IniFile(b).sectionExists("Application Settings"));

    s.Quotes_Valid_For = 14;
    s.CompanyClosing();
    EXPECT_EQ(IniFile(b).readString("Application Settings", "Quotes_Valid_For"), "14");
    EXPECT_EQ(IniFile(a).readString("Application Settings", "Quotes_Valid_For"), "30");
    // Set after closing, so it belongs to no company, and the second close must not write it to B,
    // the last file used.
    s.Quotes_Valid_For = 99;
    s.CompanyClosing(); // nothing open any more
    EXPECT_EQ(IniFile(b).readString("Application Settings", "Quotes_Valid_For"), "14");
}

TEST_F(SettingsObjectsTest, NonsenseInOneKeyCostsOnlyThatKey)
{
    const QString a = companyIni("A");
    // Only True and False are expected as boolean text, so "yes" leaves the field false.
    // Mask_Terms defaults to true, so finding it false proves that the keys after the bad one were
    // still read.
    IniFile(a).writeString("Application Settings", "Mask_Logo", "yes");
    IniFile(a).writeString("Application Settings", "Mask_Terms", "False");
    IniFile(a).writeString("Application Settings", "Last_Message", "Ta");
    TApplicationSettings s;
    s.CompanyOpened(a);
    EXPECT_FALSE(s.Mask_Logo);
    EXPECT_FALSE(s.Mask_Terms);
    EXPECT_EQ(s.Last_Message, "Ta");
}

TEST_F(SettingsObjectsTest, NoCompanyIniMeansNothingWritten)
{
    TApplicationSettings s;
    // The folder does not exist either. Opening such a path must not fail, and neither the close
    // nor the explicit Save may create the file.
    s.CompanyOpened(path("missing/QMARK.INI"));
    s.CompanyClosing();
    s.Save();
    EXPECT_FALSE(QFileInfo::exists(path("missing/QMARK.INI")));
}

TEST_F(SettingsObjectsTest, IniFileSettingsDefaultsAndSave)
{
    TIniFileSettings s(path("QMARK.INI"));
    // The file does not exist yet, so loading leaves the defaults, among them a cut-off period of
    // 3.
    s.Load();
    EXPECT_EQ(s.Last_Company, QString());
    EXPECT_EQ(s.Country, 0);
    EXPECT_EQ(s.Cutoff_Period, 3);
    s.Last_Company = QStringLiteral("{0A1B}");
    s.Save();
    // Only one field was changed, yet Save writes all three keys.
    EXPECT_EQ(IniFile(path("QMARK.INI")).keys("Application Settings"),
              (QStringList{"Country", "Cutoff_Period", "Last_Company"}));
    TIniFileSettings again(path("QMARK.INI"));
    again.Load();
    // A second object that loads the same file must equal the first in every field its comparison
    // covers, which tests the round trip.
    EXPECT_EQ(again, s);
}

TEST_F(SettingsObjectsTest, CompanySettingsFollowTheCurrentCompany)
{
    QString current;
    // The callback captures the variable by reference, so assigning to current is how this test
    // switches company. The object notices at its next EnsureCurrent, not at the assignment.
    TCompanySettings s([&] { return current; });
    s.EnsureCurrent();
    s.Last_Report_Folder = QStringLiteral("/reports");
    s.Save(); // no company folder: nothing written
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    QDir(dir.path()).mkpath("A");
    QDir(dir.path()).mkpath("B");
    IniFile(path("A/COMPANY.INI")).writeString("Company Settings", "Last_Report_Folder", "/reports/a");
    current = path("A/COMPANY.INI");
    s.EnsureCurrent();
    EXPECT_EQ(s.Last_Report_Folder, "/reports/a");

    current = path("B/COMPANY.INI");
    s.EnsureCurrent();
    // B has no file yet. The field is cleared rather than keeping A's folder, which the next Save
    // would otherwise store under B.
    EXPECT_EQ(s.Last_Report_Folder, QString());
    s.Last_Report_Folder = QStringLiteral("/reports/b");
    s.Save();
    s.EnsureCurrent(); // same company: not read again
    EXPECT_EQ(s.Last_Report_Folder, "/reports/b");
    // Each file keeps its own value, so saving went to the current company alone.
    EXPECT_EQ(IniFile(path("A/COMPANY.INI")).readString("Company Settings", "Last_Report_Folder"), "/reports/a");
    EXPECT_EQ(IniFile(path("B/COMPANY.INI")).readString("Company Settings", "Last_Report_Folder"), "/reports/b");
}

} // namespace

} // namespace qm::test
