/*
 * Runs the settings runtime through whole sessions: Start, open a company, change values, Finish,
 * then look at the files left behind. Values pass from the global accessors to two INI files, one
 * in the data root and one in the company's folder, while profiling adds a report under Support.
 * The single-key helpers are tested too, with and without an open company. The fixture supplies
 * the folders, the company and a fixed clock.
 */
#include "location_fixture.h"

#include "platform/clock.h"
#include "platform/ini_file.h"
#include "settings/company_ini_values.h"
#include "settings/settings_runtime.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm::test {

namespace {

// Used both for the company list and for Last_Company, which must hold the same text to refer to
// the same company.
const char* const Guid = "{1F2E3D4C-0000-4000-8000-00000000ABCD}";

// A company "Acme" listed and made current over temporary roots, with its
// INI in place, and the working directory moved to an empty folder that must
// stay empty.
class SettingsRuntimeTest : public ::testing::Test
{
protected:
    SettingsRuntimeTest()
    {
        // The working directory belongs to the whole process, so it is remembered here and put
        // back by the destructor.
        previousWorkingDir = QDir::currentPath();
        QDir::setCurrent(workingDir.path());
        folder = where.root() + QStringLiteral("Acme/");
        EXPECT_TRUE(QDir().mkpath(folder));
        where.companies.AddCompany(QStringLiteral("Acme"), QString::fromLatin1(Guid), folder);
        IniFile(folder + QStringLiteral("QMARK.INI")).writeString("Logo", "FileType", ".bmp");
    }
    // This body runs before the members are destroyed, so the process has left workingDir by the
    // time that folder is removed.
    ~SettingsRuntimeTest() override { QDir::setCurrent(previousWorkingDir); }

    // Call after Start. The current folder and Last_Company are both set before CompanyOpened, so
    // the runtime finds the new company in place when it is told.
    void openAcme(SettingsRuntime& runtime)
    {
        where.dirs->SetCurrentFolder(QStringLiteral("Acme"));
        runtime.iniFileSettings().Last_Company = QString::fromLatin1(Guid);
        runtime.CompanyOpened();
    }

    QString previousWorkingDir;
    QTemporaryDir workingDir;
    qmtest::Locations where;
    QString folder;
    // The report's session line shows this time, as 04-Mar-2026 17:30.
    FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(17, 30))};
    ServiceInstall<Clock> clockInstall{clock};
};

TEST_F(SettingsRuntimeTest, StartAndExitLeaveExactlyTheSettingsKeys)
{
    {
        // The inner scope destroys the runtime before the files are examined, so they hold what a
        // finished session leaves.
        SettingsRuntime runtime;
        runtime.Start({"qmark"});
        EXPECT_EQ(GetIniFileSettings().Cutoff_Period, 3);
        openAcme(runtime);
        // What the receipt screen does with its print tick.
        GetApplicationSettings().Immediate_Receipt_Printing = ReadCompanyFlag("Immediate_Receipt_Printing", false);
        runtime.Finish();
    }
    IniFile app(where.root() + QStringLiteral("QMARK.INI"));
    EXPECT_EQ(app.sections(), QStringList{"Application Settings"});
    EXPECT_EQ(app.keys("Application Settings"), (QStringList{"Country", "Cutoff_Period", "Last_Company"}));
    EXPECT_EQ(app.readString("Application Settings", "Last_Company"), Guid);

    IniFile company(folder + QStringLiteral("QMARK.INI"));
    // Logo was there first and stays in front; the settings section is added after it.
    EXPECT_EQ(company.sections(), (QStringList{"Logo", "Application Settings"}));
    // Equals the number of names in appSettingsKeys in settings_objects_test.cpp, so adding a
    // setting changes both.
    EXPECT_EQ(company.keys("Application Settings").size(), 46);
    // The key was missing when the flag was read, and a missing key in text form counts as true in
    // spite of the false default.
    EXPECT_EQ(company.readString("Application Settings", "Immediate_Receipt_Printing"), "True");
    // Hidden files count too, so a stray file written to a relative path would be noticed.
    EXPECT_TRUE(QDir(workingDir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(SettingsRuntimeTest, NextRunKeepsWhatTheLastOneStored)
{
    {
        SettingsRuntime runtime;
        runtime.Start({"qmark"});
        openAcme(runtime);
        GetApplicationSettings().Quotes_Valid_For = 30;
        GetApplicationSettings().Debug_Options = TApplicationSettings::dbProfiling;
        runtime.Finish();
    }
    SettingsRuntime runtime;
    runtime.Start({"qmark"});
    EXPECT_EQ(GetIniFileSettings().Last_Company, Guid);
    openAcme(runtime);
    EXPECT_EQ(GetApplicationSettings().Quotes_Valid_For, 30);
    // Debug options last for one run: profiling was on in the first session but is off again in
    // this one, while Quotes_Valid_For is kept.
    EXPECT_EQ(GetApplicationSettings().Debug_Options, TApplicationSettings::TDebugOptions());
}

TEST_F(SettingsRuntimeTest, ProfilerReportGoesToTheSupportFolder)
{
    SettingsRuntime runtime;
    runtime.Start({"qmark"});
    openAcme(runtime);
    GetApplicationSettings().Debug_Options = TApplicationSettings::dbProfiling;
    {
        // The braces end the probe before Finish, so its time is in the totals when the report is
        // written.
        auto probe = ProfileEnter(QStringLiteral("TTollisSystem.Open"));
    }
    runtime.Finish();
    QFile report(folder + QStringLiteral("Support/TIMING.INF"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    ASSERT_GT(lines.size(), 7);
    EXPECT_TRUE(lines[1].endsWith(" Session ended 04-Mar-2026 17:30")) << lines[1].constData();
    EXPECT_TRUE(lines[6].startsWith("TTollisSystem.Open ")) << lines[6].constData();
}

TEST_F(SettingsRuntimeTest, SingleCompanyKeys)
{
    SettingsRuntime runtime;
    runtime.Start({"qmark"});
    // No company last opened: defaults, and nothing is written anywhere.
    EXPECT_TRUE(ReadCompanyFlag("Immediate_Quote_Printing", false));
    // The last argument selects the number form, where a missing key gives the default; the text
    // form gives true instead.
    EXPECT_FALSE(ReadCompanyFlag("Immediate_Quote_Printing", false, false));
    EXPECT_EQ(ReadCompanySetting("Last_Message", "Thanks"), "Thanks");
    // With no company open this is dropped; the last check of the test finds the key still empty.
    WriteCompanySetting("Last_QMRK_Number", "77");
    EXPECT_FALSE(IniFile(folder + QStringLiteral("QMARK.INI")).sectionExists("Application Settings"));

    openAcme(runtime);
    struct Case { const char* stored; bool asText; bool defaultValue; bool expected; };
    // Text form accepts "true" in either case and takes other text, even "1", as false whatever
    // the default. Number form takes "1" as true and "0" as false. A null stored value means the
    // key is deleted first.
    const Case cases[] = {
        {nullptr, true, false, true}, {"true", true, false, true}, {"False", true, true, false},
        {"yes", true, true, false},   {"1", true, true, false},    {nullptr, false, true, true},
        {"1", false, false, true},    {"0", false, true, false},   {"True", false, false, false},
    };
    for (const auto& c : cases) {
        IniFile ini(folder + QStringLiteral("QMARK.INI"));
        if (c.stored)
            ini.writeString("Application Settings", "Immediate_Quote_Printing", c.stored);
        else
            ini.deleteKey("Application Settings", "Immediate_Quote_Printing");
        EXPECT_EQ(ReadCompanyFlag("Immediate_Quote_Printing", c.defaultValue, c.asText), c.expected)
            << (c.stored ? c.stored : "(missing)") << " " << c.asText;
    }
    WriteCompanyFlag("Immediate_Quote_Printing", false);
    WriteCompanySetting("Last_Message", "Ta muchly");
    IniFile ini(folder + QStringLiteral("QMARK.INI"));
    // Flags are written in text form, so they must be read back that way too.
    EXPECT_EQ(ini.readString("Application Settings", "Immediate_Quote_Printing"), "False");
    EXPECT_EQ(ReadCompanySetting("Last_Message", "Thanks"), "Ta muchly");
    EXPECT_EQ(ReadCompanySetting("Last_QMRK_Number", ""), "");
}

} // namespace

} // namespace qm::test
