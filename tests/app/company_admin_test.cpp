/*
 * Tests switching, adding and deleting companies, and the recovery of adds and deletions that were
 * cut short, with data files in a data root that belongs to the test. A test makes companies on
 * disk, opens one, queues the answers to the coming dialogs and questions, and then calls the
 * administration, which uses those answers up as it runs. The answers must be queued first because
 * the dialogs run inside the call. Outcomes are compared in the company list, the open system and
 * the files on disk, which have to agree. Locks and step hooks outlive a single call and must be
 * released or reset.
 */
#include "app/company_admin.h"
#include "frame/frame_host.h"
#include "app/main_window.h"
#include "frame/msg_as_hint.h"
#include "company_admin_fixture.h"
#include "qmark_fixtures.h"
#include "common/qt_print.h"
#include "common/test_support.h"
#include "store/company_recovery.h"
#include "store/country_defaults.h"
#include "store/failing_file_system.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// The add dialog answered: the name typed, the switch ticked or not, Add.
void answerAdd(ScriptedResponder& answers, const QString& name, bool switchTo)
{
    // The name and the switch are captured by value, because the dialog runs after this helper has
    // returned.
    answers.pushDialog([name, switchTo](QDialog& dialog) {
        // The cast to a reference throws if some other dialog turns up, so an answer cannot be
        // spent on the wrong one unnoticed.
        auto& form = dynamic_cast<TAddCompanyForm&>(dialog);
        form.SetValue(name);
        form.cxSwitch()->setChecked(switchTo);
        // The click goes through the form's own checks, and the result handed back is the one the
        // form set. A refused name therefore does not count as an accepted dialog.
        form.okButton()->click();
        return form.result();
    });
}

// The delete dialog answered: the companies with these keys ticked, Delete.
void answerDelete(ScriptedResponder& answers, const QStringList& keys, QString* hint = nullptr)
{
    // The keys are copied into the answer, but hint is kept as a pointer. The string it points to
    // must still exist when the dialog runs.
    answers.pushDialog([keys, hint](QDialog& dialog) {
        auto& form = dynamic_cast<TDeleteCompanyForm&>(dialog);
        for (const QString& key : keys)
            form.Tick(key);
        form.okButton()->click();
        // The hint is read after the click, since it is the refused click that sets its text.
        if (hint)
            *hint = form.msgHint()->text();
        // A refused click leaves the form without mrOk. Turning that into mrCancel ends the
        // dialog, as a user giving up after the hint would.
        return form.result() == mrOk ? mrOk : mrCancel;
    });
}

// Names come in the list's own order, unsorted, so the comparisons below also check that order.
QStringList listedNames(const TCompanyListManager& list)
{
    QStringList names;
    for (const auto& item : list.List())
        names << item->CompanyName;
    return names;
}

} // namespace

TEST(CompanyAdmin, SwitchMenuListsCompaniesByNameWithTheirKeys)
{
    AdminFixture f;
    // The companies are made in the reverse of the order expected in the menu, so a menu in order
    // of creation would fail.
    const QString zeta = f.makeCompany(QStringLiteral("zeta"));
    const QString bravo = f.makeCompany(QStringLiteral("Bravo & Sons"));
    const QString alpha = f.makeCompany(QStringLiteral("Alpha"));
    f.open(zeta);
    // The lock lasts as long as this object, so it has to stay in scope while the menu is filled.
    OtherWorkstation other(f.places.dirs->GetLockFileName());
    ASSERT_TRUE(other.take(*f.list().FindByGUID(alpha)));

    QMenu menu;
    QAction add(QStringLiteral("Add a new Company"));
    QAction remove(QStringLiteral("Delete a Company"));
    f.admin.FillManageCompanies(&menu, &add, &remove);
    const QList<QAction*> actions = menu.actions();
    // Three companies, a separator and the two actions passed in make six entries.
    ASSERT_EQ(actions.size(), 6);
    struct Row { QString text; QString key; bool checked; bool enabled; };
    // A single ampersand in a menu text marks a shortcut letter and is not shown, so "Bravo &
    // Sons" has to appear with it doubled.
    const Row rows[] = {
        {"Alpha", alpha, false, false}, // open on another workstation
        {"Bravo && Sons", bravo, false, true},
        {"zeta", zeta, true, true},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actions[i]->text(), rows[i].text);
        EXPECT_EQ(actions[i]->data().toString(), rows[i].key);
        EXPECT_EQ(actions[i]->isChecked(), rows[i].checked) << i;
        EXPECT_EQ(actions[i]->isEnabled(), rows[i].enabled) << i;
    }
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4], &add);
    EXPECT_EQ(actions[5], &remove);

    // The click switches to the company the entry carries, after the
    // question about unsaved work.
    actions[1]->trigger();
    EXPECT_EQ(f.leaveQuestions, 1);
    EXPECT_EQ(f.system.CompanyKey(), bravo);
    EXPECT_EQ(f.system.Company().Company_Name.text(), "Bravo & Sons");
    // Now the question about leaving is answered No. The click on zeta must change nothing, and
    // bravo, opened by the click before, stays open.
    f.leaveAnswer = false;
    actions[2]->trigger();
    EXPECT_EQ(f.system.CompanyKey(), bravo);
}

TEST(CompanyAdmin, AddWithoutSwitchingWritesTheNewCompanyAndKeepsTheOpenOne)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    const QString acmeFolder = f.places.dirs->CurrentFolder();

    // The name is typed with spaces around it and looked up below as "Beta Ltd", so it has to be
    // trimmed before it is stored.
    answerAdd(f.answers, QStringLiteral("  Beta Ltd "), false);
    f.admin.AddCompany();
    // Adding without switching saves the open company through the save hook and does not ask about
    // leaving it, because it is not left.
    EXPECT_EQ(f.saves, 1);
    EXPECT_EQ(f.leaveQuestions, 0);
    const TCompanyListItem* beta = f.list().FindByName(QStringLiteral("Beta Ltd"));
    ASSERT_TRUE(beta);
    EXPECT_TRUE(QFileInfo::exists(beta->GetDataFileName()));
    EXPECT_EQ(beta->DataVersion, CurrentDataVersion);

    // The open company stays open and current, and its files stay its own.
    EXPECT_EQ(f.system.CompanyKey(), acme);
    EXPECT_EQ(f.list().CurrentGUID(), acme);
    EXPECT_EQ(f.places.dirs->CurrentFolder(), acmeFolder);

    // A second system reads the file from disk, so these checks cover what was written and not
    // what is still in memory. The new company is expected to have one customer and some tax
    // categories.
    TTollisSystem written;
    (void)written.Open(beta->GetDataFileName());
    EXPECT_EQ(written.Company().Company_Name.text(), "Beta Ltd");
    EXPECT_EQ(written.Customers().Count(), 1);
    EXPECT_GT(written.TaxCategories().Count(), 0);
}

TEST(CompanyAdmin, AddAndSwitchOpensTheNewCompany)
{
    // When leave is false the question is answered No. The company is still added, but the program
    // stays in Acme.
    struct Case { bool leave; bool switched; };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        AdminFixture f;
        const QString acme = f.makeCompany(QStringLiteral("Acme"));
        f.open(acme);
        f.leaveAnswer = c.leave;
        // Opening Acme has already told the screens of a company change. Those deliveries are
        // dropped so that the count below covers the add alone.
        f.host.deliveries.clear();
        answerAdd(f.answers, QStringLiteral("Gamma"), true);
        f.admin.AddCompany();
        EXPECT_EQ(f.leaveQuestions, 1);
        const TCompanyListItem* gamma = f.list().FindByName(QStringLiteral("Gamma"));
        ASSERT_TRUE(gamma);
        EXPECT_TRUE(QFileInfo::exists(gamma->GetDataFileName()));
        // The system and the list each hold a current company. They must name the same one in both
        // cases, or later saves and folder lookups would be about different companies.
        EXPECT_EQ(f.system.CompanyKey(), c.switched ? gamma->GUID : acme);
        EXPECT_EQ(f.list().CurrentGUID(), f.system.CompanyKey());
        EXPECT_EQ(f.system.Company().Company_Name.text(), c.switched ? "Gamma" : "Acme");
        EXPECT_EQ(f.broadcasts(WM_COMPANY_CHANGED), c.switched ? 1 : 0);
        // The company left behind is whole on the disk.
        TTollisSystem old;
        (void)old.Open(f.list().FindByGUID(acme)->GetDataFileName());
        EXPECT_EQ(old.Company().Company_Name.text(), "Acme");
    }
}

TEST(CompanyAdmin, AddRefusesEmptyAndUsedNamesAndCancelKeepsTheOpenCompanyTicked)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.makeCompany(QStringLiteral("Other"));
    f.open(acme);

    QStringList hints;
    // One dialog tries both bad names and collects the hints, then cancels. Capturing hints by
    // reference works because the dialog runs inside AddCompany below.
    f.answers.pushDialog([&hints](QDialog& dialog) {
        auto& form = dynamic_cast<TAddCompanyForm&>(dialog);
        EXPECT_EQ(form.windowTitle(), "Add a New Company");
        EXPECT_EQ(form.edit()->maxLength(), 60);
        EXPECT_FALSE(form.cxSwitch()->isChecked());
        // The first name is empty once trimmed. The second matches "Other" only when spaces and
        // letter case are ignored.
        for (const char* name : {"   ", " oTHER "}) {
            form.SetValue(QLatin1String(name));
            form.clickAdd();
            hints << form.hint()->text();
        }
        return mrCancel;
    });
    f.admin.AddCompany();
    EXPECT_EQ(hints, (QStringList{"Please enter your company name", "This company name is already in use"}));
    EXPECT_EQ(listedNames(f.list()), (QStringList{"Acme", "Other"}));

    QMenu menu;
    // The menu is filled after the cancelled add, so it shows whether the attempt moved the tick
    // away from Acme.
    f.admin.FillManageCompanies(&menu);
    QStringList ticked;
    for (QAction* a : menu.actions())
        if (a->isChecked())
            ticked << a->text();
    EXPECT_EQ(ticked, QStringList{"Acme"});
}

TEST(CompanyAdmin, DeleteAnotherCompanyLeavesTheOpenOne)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    const QString beta = f.makeCompany(QStringLiteral("Beta"));
    const QString gamma = f.makeCompany(QStringLiteral("Gamma"));
    f.open(acme);
    // The folders are noted before the deletion, because folderOf looks the company up in the list
    // and would follow a null pointer once the entry is gone.
    const QString betaFolder = f.folderOf(beta);
    const QString gammaFolder = f.folderOf(gamma);

    // Nothing ticked, or the question answered No: nothing goes.
    QString hint;
    answerDelete(f.answers, {}, &hint);
    f.admin.DeleteCompanies();
    EXPECT_EQ(hint, "Please select one or more companies to delete");
    // Answers to questions and answers to dialogs are queued apart from each other. The question's
    // answer may be pushed before the dialog's, as here, or after it, as other tests do.
    f.answers.pushAnswer(mrNo);
    answerDelete(f.answers, {beta});
    f.admin.DeleteCompanies();
    // One message in total: the attempt with nothing ticked ended at the hint and asked no
    // question.
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, "Delete a Company");
    EXPECT_EQ(f.answers.messages[0].text, "Are you sure that you wish to delete the selected company?");
    EXPECT_TRUE(QFileInfo::exists(betaFolder));

    f.answers.pushAnswer(mrYes);
    answerDelete(f.answers, {beta, gamma});
    f.admin.DeleteCompanies();
    // Two companies are ticked this time, so the question has to use the plural.
    EXPECT_EQ(f.answers.messages.last().text, "Are you sure that you wish to delete the selected companies?");
    EXPECT_FALSE(QFileInfo::exists(betaFolder));
    EXPECT_FALSE(QFileInfo::exists(gammaFolder));
    EXPECT_EQ(listedNames(f.list()), QStringList{"Acme"});
    EXPECT_EQ(f.system.CompanyKey(), acme);
    // The open company was not touched, so the main window must not be told to reload.
    EXPECT_TRUE(f.mainWindow.take().isEmpty());
}

TEST(CompanyAdmin, CompanyOpenOnAnotherWorkstationIsNotDeleted)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    const QString beta = f.makeCompany(QStringLiteral("Beta"));
    f.open(acme);
    OtherWorkstation other(f.places.dirs->GetLockFileName());
    ASSERT_TRUE(other.take(*f.list().FindByGUID(beta)));

    QString hint;
    answerDelete(f.answers, {beta}, &hint);
    f.admin.DeleteCompanies();
    EXPECT_EQ(hint, "The company \"Beta\" is open on another workstation and cannot be deleted.");
    // The dialog itself refuses the company, so the question about deleting is not reached.
    EXPECT_TRUE(f.answers.messages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(f.folderOf(beta)));

    // Taken between the dialog's look and the deletion: still kept, and told.
    f.answers.pushAnswer(mrYes); // "OK"
    // DeleteListed is called without the dialog, so the lock has to be found by the deletion
    // itself. The company's folder must survive this path too.
    f.admin.DeleteListed({beta});
    EXPECT_TRUE(QFileInfo::exists(f.folderOf(beta)));
    ASSERT_FALSE(f.answers.messages.isEmpty());
    EXPECT_TRUE(f.answers.messages.last().text.contains(QStringLiteral("Beta")));
}

TEST(CompanyAdmin, DeleteTheOpenCompanyLoadsTheFirstAvailable)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    const QString beta = f.makeCompany(QStringLiteral("Beta"));
    // The later company is the open one, so loading the earliest after its deletion means a change
    // to Acme.
    f.open(beta);
    const QString betaFolder = f.folderOf(beta);

    f.answers.pushAnswer(mrNo);
    answerDelete(f.answers, {beta});
    f.admin.DeleteCompanies();
    EXPECT_TRUE(QFileInfo::exists(betaFolder));

    f.answers.pushAnswer(mrYes);
    answerDelete(f.answers, {beta});
    f.admin.DeleteCompanies();
    // The first message belongs to the attempt answered No and the second to the one that went
    // ahead, hence index 1 below.
    ASSERT_EQ(f.answers.messages.size(), 2);
    EXPECT_EQ(f.answers.messages[1].caption, "Delete Current Company");
    EXPECT_EQ(f.answers.messages[1].text,
              "You have selected to delete the current company.\r\rAfter deletion of the current company, the "
              "earliest created company will be loaded.\r\rAre you sure you want to continue?");
    EXPECT_FALSE(QFileInfo::exists(betaFolder));
    EXPECT_EQ(f.system.CompanyKey(), acme);
    EXPECT_EQ(f.list().CurrentGUID(), acme);
    EXPECT_EQ(f.system.Company().Company_Name.text(), "Acme");
    // The reload message is posted and not sent, so it waits in the event queue until take()
    // delivers it. Exactly one is expected.
    EXPECT_EQ(f.mainWindow.take(), QList<int>{WM_COMPANY_RELOADED});
}

TEST(CompanyAdmin, DeleteTheOnlyCompanyMakesANewOne)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);

    // The run uses three answers: the delete dialog, its question, and then the add dialog that
    // follows because no company is left. The switch is left unticked to show that it does not
    // matter here.
    f.answers.pushAnswer(mrYes);
    answerDelete(f.answers, {acme});
    answerAdd(f.answers, QStringLiteral("Fresh Start"), false);
    f.admin.DeleteCompanies();
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_TRUE(f.answers.messages[0].text.contains(QStringLiteral("you will be required to create a new company.")));
    EXPECT_EQ(f.answers.dialogs, (QStringList{"qm::TDeleteCompanyForm", "qm::TAddCompanyForm"}));
    // No company was left to stay in, so the new one is opened whatever the tick.
    EXPECT_EQ(f.leaveQuestions, 0);
    EXPECT_EQ(listedNames(f.list()), QStringList{"Fresh Start"});
    const TCompanyListItem* fresh = f.list().FindByName(QStringLiteral("Fresh Start"));
    EXPECT_EQ(f.system.CompanyKey(), fresh->GUID);
    EXPECT_EQ(f.system.Company().Company_Name.text(), "Fresh Start");
    EXPECT_TRUE(QFileInfo::exists(fresh->GetDataFileName()));
    // The new company must have a key of its own and not take over that of the deleted one.
    EXPECT_NE(fresh->GUID, acme);
}

TEST(CompanyAdmin, DeleteTheOnlyCompanyAndCancelTheNewOneStopsTheProgram)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    f.answers.pushAnswer(mrYes);
    answerDelete(f.answers, {acme});
    // This answers the add dialog that follows the deletion, so no company takes the place of the
    // deleted one.
    f.answers.pushDialog([](QDialog&) { return mrCancel; });
    EXPECT_NO_THROW(f.admin.DeleteCompanies());
    // Nothing may be left in the queue: the delete dialog, the question and the cancelled add
    // dialog must each have been reached.
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    // The program is ended: nothing typed afterwards could be kept.
    EXPECT_EQ(f.endedWith, QStringList{"Quillmark will not run as a company has not been setup."});
    // The system must not pass for holding a whole company, since the one it had is gone and
    // nothing was loaded in its place.
    EXPECT_FALSE(f.system.CompanyComplete());
    EXPECT_TRUE(f.list().List().empty());
}

TEST(CompanyAdmin, NoCompanyLeftEndsTheProgramWithoutItsFinalSave)
{
    qmtest::Locations places;
    // A main window is used here in place of the admin fixture, whose hooks merely record calls.
    // The window's own hooks then end the program.
    WindowFixture w({QStringLiteral("CustomerForm")});
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 30))};
    ServiceInstall<Clock> clockInstall{clock};
    // AdminFixture::makeCompany is not available here, so the company is built by hand in the
    // window's own system: listed, filled, saved, and then loaded as the program would load it.
    const QString key = places.companies.AddCompany(QStringLiteral("Acme"), QString(), QString());
    places.companies.SetCurrent(key);
    w.company.system.SetCompanyKey(key);
    places.companies.FindByGUID(key)->DataVersion = CurrentDataVersion;
    InitNewCompany(w.company.system);
    w.company.system.Company().Company_Name.setText(QStringLiteral("Acme"));
    w.company.system.SaveCurrentCompany(false);
    ASSERT_TRUE(LoadCompany(w.company.system, key, QString()));
    InstallCompanyAdministration(*w.window, *w.common, w.company.system, places.companies, *places.dirs);
    // The final save must be on beforehand, otherwise finding it off at the end would prove
    // nothing.
    ASSERT_TRUE(w.window->SaveOnClose());

    answerDelete(w.answers, {key});
    w.answers.pushAnswer(mrYes);                              // "Delete Current Company"
    w.answers.pushDialog([](QDialog&) { return mrCancel; }); // the new company's name
    // The closing error message waits for an answer as well, so two questions and two dialogs are
    // queued in all.
    w.answers.pushAnswer(mrOk);                               // the message
    w.window->Action(QStringLiteral("acDeleteCompany"))->trigger();
    EXPECT_EQ(w.answers.pendingAnswers(), 0);
    ASSERT_FALSE(w.answers.messages.isEmpty());
    EXPECT_EQ(w.answers.messages.last().text, "Quillmark will not run as a company has not been setup.");
    EXPECT_EQ(w.answers.messages.last().icon, DialogIcon::Error);
    EXPECT_FALSE(w.window->SaveOnClose());
    EXPECT_TRUE(w.window->Host().terminateRequested());
    // The admin fixture gives this lock back in its destructor. Without that fixture the test has
    // to do it, or the lock would be carried into the next test.
    ReleaseCompanyLock();
}

TEST(CompanyAdmin, DeletingACompanyKeepsItsBackupsInTheDataRoot)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    // A slash cannot be part of a folder name, so the backups are expected under Temp_Co, while
    // the message still shows the name as "Temp/Co".
    const QString temp = f.makeCompany(QStringLiteral("Temp/Co"));
    f.open(acme);
    const QString tempFolder = f.folderOf(temp);
    qmtest::writeFile(tempFolder + "Backups/Qmark150324.zip", "first archive");
    qmtest::writeFile(tempFolder + "Backups/Qmark1503241.zip", "second archive");
    // An archive of an earlier company of the same name is there already.
    const QString kept = f.places.root() + "Backups/Temp_Co/";
    // This archive has the same file name as one about to be moved here. Neither may overwrite the
    // other.
    qmtest::writeFile(kept + "Qmark150324.zip", "older archive");

    answerDelete(f.answers, {temp});
    f.answers.pushAnswer(mrYes); // "Are you sure..."
    f.answers.pushAnswer(mrYes); // where the backups went
    f.admin.DeleteCompanies();
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    EXPECT_FALSE(QFileInfo::exists(tempFolder));
    QStringList contents;
    // The contents are compared and not the file names, since the clash forces one archive to be
    // renamed. The iterator does not enter subfolders, so the three files must lie directly in
    // this folder.
    QDirIterator it(kept, QDir::Files);
    while (it.hasNext())
        contents << QString::fromUtf8(readAll(it.next()));
    // A folder is read in no fixed order, so the contents are sorted before the comparison.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"first archive", "older archive", "second archive"}));
    ASSERT_FALSE(f.answers.messages.isEmpty());
    EXPECT_EQ(f.answers.messages.last().caption, "Delete a Company");
    EXPECT_EQ(f.answers.messages.last().text,
              "The backups of the deleted company have been kept:\r\r\"Temp/Co\": " + QDir::toNativeSeparators(kept));

    // When they cannot be moved the company stays, whole.
    const QString beta = f.makeCompany(QStringLiteral("Beta"));
    qmtest::writeFile(f.folderOf(beta) + "Backups/Qmark160324.zip", "beta archive");
    // Replacing the Backups folder with a plain file makes it impossible to create a subfolder
    // there, so moving the archive has to fail.
    ASSERT_TRUE(QDir(f.places.root() + "Backups").removeRecursively());
    qmtest::writeFile(f.places.root() + "Backups", "a file where the folder should be");
    EXPECT_THROW(f.admin.DeleteListed({beta}), std::exception);
    // The failure must come before anything is lost: the list entry, the archive and the data file
    // are checked in turn.
    ASSERT_TRUE(f.list().FindByGUID(beta));
    EXPECT_EQ(readAll(f.folderOf(beta) + "Backups/Qmark160324.zip"), QByteArray("beta archive"));
    EXPECT_TRUE(QFileInfo::exists(f.folderOf(beta) + "QMARK.DB"));
}

TEST(CompanyAdmin, AnAddedCompanyGetsTheCountryChosenWithItsTaxAndTerms)
{
    for (const bool switchTo : {false, true}) {
        SCOPED_TRACE(switchTo ? "switched to" : "not switched to");
        AdminFixture f;
        f.iniSettings.Country = CountryAustralia;
        const QString acme = f.makeCompany(QStringLiteral("Acme"));
        f.open(acme);
        // Starts at -1, which is no country in the box, so the check below fails if the dialog did
        // not run.
        int preset = -1;
        f.answers.pushDialog([&preset, switchTo](QDialog& dialog) {
            auto& form = dynamic_cast<TAddCompanyForm&>(dialog);
            // The index in the box is used as the country value itself, both in reading the preset
            // and in choosing another country.
            preset = form.cbCountry()->currentIndex();
            form.SetValue(QStringLiteral("Brit Ltd"));
            form.cbCountry()->setCurrentIndex(CountryUnitedKingdom);
            form.cxSwitch()->setChecked(switchTo);
            form.okButton()->click();
            return form.result();
        });
        f.admin.AddCompany();
        EXPECT_EQ(preset, int(CountryAustralia));
        const TCompanyListItem* brit = f.list().FindByName(QStringLiteral("Brit Ltd"));
        ASSERT_TRUE(brit);

        // The file is read by a system of its own in both rounds, so the company not switched to
        // is checked as fully as the one that is opened.
        TTollisSystem written;
        (void)written.Open(brit->GetDataFileName());
        EXPECT_EQ(written.Company().Country, CountryUnitedKingdom);
        EXPECT_EQ(written.TaxName(), "VAT");
        QStringList codes;
        for (const Tax_Rec* tax : written.TaxCategories())
            codes << tax->Code.text();
        // Sorted so that the check covers which codes exist and not the order in which the
        // categories are kept.
        codes.sort();
        EXPECT_EQ(codes, (QStringList{"E", "O", "R", "S", "Z"}));
        const Tax_Rec* standard = written.TaxCategories().FindByCode(QStringLiteral("S"));
        ASSERT_NE(standard, nullptr);
        EXPECT_EQ(standard->Description.text(), "Standard Rate VAT (20.0%)");
        EXPECT_EQ(written.Company().Default_GST_Code.text(), "S");
        EXPECT_FALSE(written.Company().GST_Inclusive);
        ASSERT_EQ(written.PaymentTerms().Count(), 1);
        EXPECT_EQ((*written.PaymentTerms().begin())->Code.text(), "N7D");
        // The company left open keeps Australia. The open system shows the United Kingdom only
        // after a switch to the new company.
        EXPECT_EQ(f.system.Company().Country, switchTo ? CountryUnitedKingdom : CountryAustralia);
    }
}

TEST(CompanyAdmin, SwitchingAddingAndDeletingEndWithTheStatusBarCleared)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    const QString beta = f.makeCompany(QStringLiteral("Beta"));
    f.open(acme);
    // The last thing the status bar heard.
    auto lastReport = [&f] {
        QString last;
        // Goes through the events to the end and keeps the last one about the status bar. After
        // "progress 100" and "clear", a later event of another kind is passed over and the answer
        // is still "clear".
        for (const QString& e : f.host.events)
            if (e.startsWith(QLatin1String("progress")) || e == QLatin1String("clear") ||
                e.startsWith(QLatin1String("status")))
                last = e;
        return last;
    };

    // Opening Acme left reports of its own. They are cleared so that an earlier "clear" cannot
    // satisfy the check.
    f.host.events.clear();
    f.admin.SwitchToCompany(beta);
    ASSERT_EQ(f.system.CompanyKey(), beta);
    // Progress must have been shown at all, otherwise a cleared bar would say nothing about this
    // switch.
    EXPECT_TRUE(f.host.events.contains(QStringLiteral("progress 100")));
    EXPECT_EQ(lastReport(), QStringLiteral("clear"));

    f.host.events.clear();
    answerAdd(f.answers, QStringLiteral("Gamma"), true);
    f.admin.AddCompany();
    ASSERT_EQ(f.system.Company().Company_Name.text(), QStringLiteral("Gamma"));
    EXPECT_EQ(lastReport(), QStringLiteral("clear"));

    f.host.events.clear();
    // Gamma is open at this point, so deleting it also loads another company, and that load has to
    // clear the bar as well.
    answerDelete(f.answers, {f.system.CompanyKey()});
    f.answers.pushAnswer(mrYes); // "Delete Current Company"
    f.admin.DeleteCompanies();
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    EXPECT_EQ(lastReport(), QStringLiteral("clear"));
}

TEST(CompanyAdmin, InstalledIntoTheMainWindow)
{
    qmtest::Locations places;
    WindowFixture w({QStringLiteral("CustomerForm")});
    TMainForm& window = *w.window;
    // The three actions must be unavailable first, so that finding them available later is the
    // work of the installation.
    for (const char* name : {"acCompanyDetails", "acAddCompany", "acDeleteCompany"})
        EXPECT_FALSE(window.IsAvailable(QLatin1String(name))) << name;
    const QString key = places.companies.AddCompany(QStringLiteral("Acme & Co"), QString(), QString());
    places.companies.SetCurrent(key);
    w.company.system.SetCompanyKey(key);

    InstallCompanyAdministration(window, *w.common, w.company.system, places.companies, *places.dirs);
    for (const char* name : {"acCompanyDetails", "acAddCompany", "acDeleteCompany"})
        EXPECT_TRUE(window.IsAvailable(QLatin1String(name))) << name;

    // The sub-menu is filled as it opens.
    auto* manage = window.Menu(QStringLiteral("pmSetup"))->findChild<QMenu*>(QStringLiteral("miManageCompanies"));
    ASSERT_TRUE(manage);
    // Sends the signal that Qt gives when a menu is about to open, so the filling is tested
    // without showing the menu.
    emit manage->aboutToShow();
    QStringList texts;
    for (QAction* a : manage->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Acme && Co", "-", "Add a new Company", "Delete a Company"}));

    // The company details action, the dialog a new company asks for and the
    // session-date action all reach their dialogs.
    QString preset;
    // The three dialogs are answered in the order they open: the details action, the details asked
    // for a new company, then the session date. The middle one reads the name it was given before
    // cancelling.
    w.answers.pushDialog([](QDialog&) { return mrCancel; });
    w.answers.pushDialog([&preset](QDialog& dialog) {
        preset = dialog.findChild<QLineEdit*>(QStringLiteral("eCompany_Name"))->text();
        return mrCancel;
    });
    w.answers.pushDialog([](QDialog&) { return mrCancel; });
    window.Action(QStringLiteral("acCompanyDetails"))->trigger();
    // Cancelling the dialog has to come back as false, which tells the caller that no details were
    // accepted.
    EXPECT_FALSE(window.Host().editCompanyDetails(QStringLiteral("New Name")));
    w.common->acSessionDate()->trigger();
    EXPECT_EQ(w.answers.dialogs, (QStringList{"qm::TCompanyDetailsForm", "qm::TCompanyDetailsForm",
                                              "qm::TEnterProcessingDateForm"}));
    EXPECT_EQ(preset, "New Name");
}

// An added company that cannot be written is taken back whole: no list entry,
// no folder, and the company that was open is open again.
TEST(CompanyAdmin, AFailedAddLeavesNoCompanyBehind)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    // The folder names are taken in name order before the attempt, so that the same listing
    // afterwards can be compared directly.
    const QStringList folders = QDir(f.places.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    FailingFileSystem fs;
    fs.failAt = QStringLiteral("write#1");
    // The failing file system goes in after Acme has been made and opened, so the write that fails
    // belongs to the add.
    f.system.SetFileSystem(&fs);
    answerAdd(f.answers, QStringLiteral("Gamma"), true);
    EXPECT_ANY_THROW(f.admin.AddCompany());
    // fs is destroyed before the fixture, so the system must stop using it here. The checks below
    // also need a file system that works.
    f.system.SetFileSystem(nullptr);
    EXPECT_EQ(f.answers.pendingAnswers(), 0);
    EXPECT_EQ(listedNames(f.list()), QStringList{"Acme"});
    EXPECT_EQ(QDir(f.places.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), folders);
    EXPECT_EQ(f.system.CompanyKey(), acme);
    EXPECT_EQ(f.system.Company().Company_Name.text(), "Acme");
    // Acme is read again from disk and validated, because a failed add must not damage the file of
    // the company it started from.
    TTollisSystem disk;
    (void)disk.Open(f.list().FindByGUID(acme)->GetDataFileName());
    EXPECT_NO_THROW(disk.Validate());
}

// A deletion stopped before, during or after each of its steps: after the
// next start the company is there whole, with its documents and backups, or
// gone with its backups kept in the data root.
TEST(CompanyAdmin, ADeletionStoppedAtAnyStepLeavesTheCompanyWholeOrGone)
{
    struct Case
    {
        // Names the point in the deletion at which the hook throws. With call it picks one visit,
        // as the backups step is reached more than once.
        const char* step;
        int call; // which call of the step stops
        bool gone;
    };
    // Setting the folder aside is the turning point. Stopped there, the company comes back whole;
    // stopped at a later step, the deletion is completed at the next start.
    const Case cases[] = {{"aside", 1, false}, {"backups", 1, true}, {"backups", 2, true}, {"folder", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + "#" + std::to_string(c.call));
        AdminFixture f;
        const QString acme = f.makeCompany(QStringLiteral("Acme"));
        const QString beta = f.makeCompany(QStringLiteral("Beta"));
        f.open(acme);
        const QString root = f.places.root();
        const QString betaFolder = f.folderOf(beta);
        const QByteArray betaFile = readAll(betaFolder + "QMARK.DB");
        const QStringList documents{"Documents/D1.pdf", "Documents/D2.pdf", "Documents/D3.pdf", "Invoices/I1.pdf"};
        // Each document holds its own path as its content, so a file restored under the wrong name
        // would be noticed.
        for (const QString& document : documents)
            qmtest::writeFile(betaFolder + document, document.toUtf8());
        qmtest::writeFile(betaFolder + "Backups/Qmark150324.zip", "first archive");
        qmtest::writeFile(betaFolder + "Backups/Qmark160324.zip", "second archive");

        int calls = 0;
        SetCompanyDeletionStepHook([&](const char* step) {
            // The count goes up only when the step matches, because the second half of the
            // condition is skipped otherwise. For "backups" and 2, the first visit raises it to 1
            // and returns, and the second raises it to 2 and throws.
            if (QLatin1String(step) != QLatin1String(c.step) || ++calls != c.call)
                return;
            if (QLatin1String(step) == QLatin1String("folder")) {
                // Stopped halfway through removing the files, data file
                // included.
                const QString aside = root + ".deleting-" + QDir(betaFolder).dirName() + "/";
                // Recovery then has to finish a folder without its data file, so it cannot rely on
                // that file to know what the folder was.
                QFile::remove(aside + "Documents/D1.pdf");
                QFile::remove(aside + "QMARK.DB");
            }
            throw Exception(QStringLiteral("stopped"));
        });
        EXPECT_ANY_THROW(f.admin.DeleteListed({beta}));
        // The hook refers to variables of this round of the loop, so it must be removed before
        // they go out of scope.
        SetCompanyDeletionStepHook(nullptr);

        // The next start.
        const QStringList told = RecoverCompanyFolders(root, QStringLiteral("QMARK.DB"));
        // The list was read before recovery put the folder back or removed it, so it has to be
        // read again.
        f.list().Refresh();
        // No folder set aside may remain in either outcome. Hidden entries are asked for because
        // names that begin with a dot are hidden on Unix systems.
        EXPECT_TRUE(QDir(root).entryList({".deleting-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        if (!c.gone) {
            // Putting a company back is done without a report. A finished deletion gives exactly
            // one, checked further down.
            EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
            ASSERT_TRUE(f.list().FindByGUID(beta));
            EXPECT_EQ(readAll(betaFolder + "QMARK.DB"), betaFile);
            for (const QString& document : documents)
                EXPECT_EQ(readAll(betaFolder + document), document.toUtf8()) << document.toStdString();
            EXPECT_EQ(readAll(betaFolder + "Backups/Qmark150324.zip"), QByteArray("first archive"));
            EXPECT_EQ(readAll(betaFolder + "Backups/Qmark160324.zip"), QByteArray("second archive"));
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith("A company deletion that had not ended was finished")) << told[0].toStdString();
        EXPECT_EQ(listedNames(f.list()), QStringList{"Acme"});
        EXPECT_FALSE(QFileInfo::exists(betaFolder));
        EXPECT_EQ(readAll(root + "Backups/Beta/Qmark150324.zip"), QByteArray("first archive"));
        EXPECT_EQ(readAll(root + "Backups/Beta/Qmark160324.zip"), QByteArray("second archive"));
    }
}

// A deletion whose last step fails says that the company has gone and where
// what is left is; another workstation deleting a company is left to it.
TEST(CompanyAdmin, ADeletionThatCannotBeFinishedSaysTheCompanyHasGone)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    const QString beta = f.makeCompany(QStringLiteral("Beta"));
    f.open(acme);
    const QString root = f.places.root();
    // Beta is the second company, so its folder 0002 is set aside as .deleting-0002. The name is
    // worked out now, while the list still has the entry.
    const QString aside = root + ".deleting-" + QDir(f.folderOf(beta)).dirName();
    // The exception comes at the last step, when the company has already left the list. The error
    // therefore cannot be handled by putting it back.
    SetCompanyDeletionStepHook([](const char* step) {
        if (QLatin1String(step) == QLatin1String("folder"))
            throw Exception(QStringLiteral("Input/output error"));
    });
    QString said;
    try {
        f.admin.DeleteListed({beta});
    } catch (const Exception& e) {
        said = e.message();
    }
    SetCompanyDeletionStepHook(nullptr);
    EXPECT_EQ(said, "The company \"Beta\" has been deleted, but its folder could not be cleared away: Input/output "
                    "error\r\rWhat is left of it, with any backups not yet moved, is in " +
                        aside + "; the deletion is finished when the program next starts.");
    EXPECT_EQ(listedNames(f.list()), QStringList{"Acme"});
    // The remains must still be there, since the next start finishes the deletion from this
    // folder.
    ASSERT_TRUE(QFileInfo(aside).isDir());

    {
        OtherWorkstation other(f.places.dirs->GetLockFileName());
        TCompanyListItem deleting;
        // The lock is worked out from the item, so an item that has just its folder filled in is
        // enough to hold the folder set aside.
        deleting.Folder = aside + "/";
        ASSERT_TRUE(other.take(deleting));
        EXPECT_TRUE(RecoverCompanyFolders(root, QStringLiteral("QMARK.DB")).isEmpty());
        EXPECT_TRUE(QFileInfo(aside).isDir());
    }
    // The other workstation's lock ended with the block above. The same call that left the folder
    // alone now finishes the deletion and reports it.
    EXPECT_EQ(RecoverCompanyFolders(root, QStringLiteral("QMARK.DB")).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(aside));
}

// What an add stopped by a kill leaves: a folder holding only the whole file
// it was writing gets it as its data file, a folder holding only part of it
// goes, as an empty folder does (unless another workstation holds it), and
// the next add takes the freed number.
TEST(CompanyAdmin, AnAddStoppedPartWayIsRecoveredOrClearedAtTheNextStart)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    const QString beta = f.makeCompany(QStringLiteral("Beta"));
    const QString root = f.places.root();
    const QString betaFolder = f.folderOf(beta);
    // Beta now looks like a company whose file was written in full but had not yet been given its
    // final name.
    ASSERT_TRUE(QFile::rename(betaFolder + "QMARK.DB", betaFolder + "QMARK.$$$"));
    // 0003 is empty, 0004 is empty but gets locked below, and 0005 holds a Backups folder. Of
    // these three only 0003 may be removed.
    ASSERT_TRUE(QDir().mkpath(root + "0003"));
    ASSERT_TRUE(QDir().mkpath(root + "0004"));
    ASSERT_TRUE(QDir().mkpath(root + "0005/Backups"));
    // Stopped in its first save, before the file it was writing was whole.
    ASSERT_TRUE(QDir().mkpath(root + "0006"));
    {
        // The inner block closes the file before recovery starts, so the text has reached the disk
        // and the file is not held open.
        QFile torn(root + "0006/QMARK.$$$");
        ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
        torn.write("the first part of a company file");
    }
    OtherWorkstation other(f.places.dirs->GetLockFileName());
    TCompanyListItem held;
    held.Folder = root + "0004/";
    ASSERT_TRUE(other.take(held));

    const QStringList told = RecoverCompanyFolders(root, QStringLiteral("QMARK.DB"));
    // Only the recovered company is reported. The folders cleared away, 0003 and 0006, are removed
    // without a message.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("The company was recovered")) << told[0].toStdString();
    f.list().Refresh();
    EXPECT_EQ(listedNames(f.list()), (QStringList{"Acme", "Beta"}));
    EXPECT_FALSE(QFileInfo::exists(root + "0003"));
    EXPECT_TRUE(QFileInfo(root + "0004").isDir()) << "held by another workstation";
    EXPECT_TRUE(QFileInfo(root + "0005/Backups").isDir()) << "not empty";
    EXPECT_FALSE(QFileInfo::exists(root + "0006")) << "an add's unfinished first save";
    // The data file must have its final name again, with no copy left under the temporary one.
    EXPECT_EQ(QDir(betaFolder).entryList(QDir::Files), QStringList{"QMARK.DB"});

    f.open(acme);
    answerAdd(f.answers, QStringLiteral("Gamma"), false);
    f.admin.AddCompany();
    const TCompanyListItem* gamma = f.list().FindByName(QStringLiteral("Gamma"));
    ASSERT_TRUE(gamma);
    // The lowest free number is used: 0001 and 0002 are companies, and 0003 was freed by the
    // recovery although 0004 and 0005 still exist.
    EXPECT_EQ(gamma->GetFolderName(), "0003");
}

namespace {

// A screen that keeps the name of the company it was last told of.
class NamingScreen : public ChildScreen
{
public:
    // Keeps a reference and reads the name from the system when a broadcast arrives, so the system
    // must outlive the screen.
    explicit NamingScreen(TTollisSystem& system) : system_(system) {}
    QString shows;
    QString screenClassName() const override { return QStringLiteral("TNamingScreen"); }
    bool hasUnsavedData() const override { return false; }
    void receiveBroadcast(quint32 message, quint8, void*) override
    {
        // A closing company empties the name. A screen that was told of the closing but not of the
        // return to Acme would therefore show nothing, which the test can detect.
        if (message == WM_COMPANY_CHANGED)
            shows = system_.Company().Company_Name.text();
        else if (message == WM_COMPANY_CLOSING)
            shows.clear();
    }

private:
    TTollisSystem& system_;
};

} // namespace

// An add-and-switch that fails while the screens are told of the new company
// (its settings cannot be written) is taken back, and every screen names the
// company that is open again, even when telling them fails once more.
TEST(CompanyAdmin, AFailedAddAndSwitchLeavesEveryScreenOnTheCompanyOpen)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    NamingScreen screen(f.system);
    // The screen is added before Acme is opened so that it hears of that opening. The check two
    // lines on makes sure it does.
    f.system.AddChildForm(&screen);
    f.open(acme);
    ASSERT_EQ(screen.shows, "Acme");
    const QString failure = "Unable to write to " + f.places.root() + "0002/QMARK.INI";
    // Throws on each company change, so it fails once for Gamma and again when Acme is announced
    // on the way back. The screen must be told despite the second failure.
    f.host.onBroadcast = [&](quint32 message, quint8, void*) {
        if (message == WM_COMPANY_CHANGED)
            throw Exception(failure);
    };
    answerAdd(f.answers, QStringLiteral("Gamma"), true);
    QString said;
    try {
        f.admin.AddCompany();
    } catch (const Exception& e) {
        said = e.message();
    } catch (const std::exception& e) {
        said = QString::fromLocal8Bit(e.what());
    }
    // The function refers to the failure text, which is destroyed before the fixture, so it is
    // removed here.
    f.host.onBroadcast = nullptr;
    // The screen is also destroyed before the fixture, and the system must not keep a pointer to
    // it.
    f.system.RemoveChildForm(&screen);
    EXPECT_EQ(said, failure);
    EXPECT_EQ(listedNames(f.list()), QStringList{"Acme"});
    EXPECT_FALSE(QFileInfo::exists(f.places.root() + "0002"));
    EXPECT_EQ(f.system.CompanyKey(), acme);
    EXPECT_EQ(f.list().CurrentGUID(), acme);
    EXPECT_EQ(f.system.Company().Company_Name.text(), "Acme");
    EXPECT_EQ(screen.shows, "Acme");
}

// A name another workstation gave a company after this one read the list is
// refused all the same, and that company is listed from then on.
TEST(CompanyAdmin, ANameTakenOnAnotherWorkstationIsRefusedAndItsCompanyListed)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    const QString root = f.places.root();
    // The other workstation's company: a data file with a name and a key of
    // its own in a folder this workstation has not read.
    QByteArray file = readAll(f.folderOf(acme) + "QMARK.DB");
    const QByteArray name = "Race Same";
    // The name is stored with its length first: 9 goes into the byte at 61 and the nine characters
    // of "Race Same" start at 62. Replacing as many bytes as are written keeps the rest of the
    // file in place.
    file[CompanyHeaderOffset + 61] = char(name.size());
    file.replace(CompanyHeaderOffset + 62, name.size(), name);
    // Changes one character of the key, to B if it was A and to A otherwise, so it differs from
    // Acme's key whatever it was.
    file[CompanyHeaderOffset + 2] = file[CompanyHeaderOffset + 2] == 'A' ? 'B' : 'A';
    // The file is written after this workstation read its list, so the add can learn of the name
    // only by looking at the folders again.
    qmtest::writeFile(root + "0009/QMARK.DB", file);

    for (const char* typed : {"race same"}) {
        answerAdd(f.answers, QLatin1String(typed), false);
        QString said;
        try {
            f.admin.AddCompany();
        } catch (const Exception& e) {
            said = e.message();
        }
        // The message repeats the name as typed, "race same", although the company found is stored
        // as "Race Same". The match must ignore letter case.
        EXPECT_EQ(said, "A company named \"" + QString::fromLatin1(typed).trimmed() +
                            "\" has just been added on another workstation, so this one has not been added. Please "
                            "choose another name.");
        EXPECT_EQ(listedNames(f.list()), (QStringList{"Acme", "Race Same"}));
        // Folder 0002 must not be left behind by the refused add. Only Acme's folder and that of
        // the other workstation remain.
        EXPECT_EQ(QDir(root).entryList({"0*"}, QDir::Dirs), (QStringList{"0001", "0009"}));
        EXPECT_EQ(f.list().CurrentGUID(), acme);
        // The list must be unlocked even though the add ended in an exception, or the next change
        // to it would be blocked.
        EXPECT_FALSE(f.list().Locked());
    }
}
