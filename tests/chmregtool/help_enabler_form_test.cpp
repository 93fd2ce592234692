/*
 * Drives the help fix window through its widgets, with settings kept in temporary folders and a
 * fake desktop in place of message boxes, the file dialog and the browser. The fixture stores an
 * install path, from which the form works out the help file it proposes when it is constructed.
 * Tests then type, click or emit a link signal, and check what the desktop recorded or what was
 * written to the machine settings. Whatever decides the proposed path must therefore be set up
 * before the form is built.
 */
#include "chmregtool/help_enabler_form.h"
#include "chmregtool/help_fix_desktop.h"
#include "chmregtool/help_registry_fix.h"
#include "chmregtool/qstring_print.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Answers for the person in front of the window.
class FakeDesktop : public HelpFixDesktop
{
public:
    QStringList messages;
    QStringList failures;
    QString choice;             // what the open dialog returns; empty = cancelled
    QStringList browsedFolders;
    QList<QUrl> opened;

    void showMessage(QWidget*, const QString& text) override { messages << text; }
    void showFailure(QWidget*, const QString& text) override { failures << text; }
    // Records the folder the dialog would have opened in, even when the choice is empty and so
    // counts as cancelled.
    QString chooseHelpFile(QWidget*, const QString& folder) override
    {
        browsedFolders << folder;
        return choice;
    }
    void openUrl(const QUrl& url) override { opened << url; }
};

class HelpEnablerFormTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    // Needs tmp to be constructed already, so the order of these members matters. Machine and user
    // settings get separate folders and nothing real is touched.
    RegistryFolders folders{tmp.filePath(QStringLiteral("machine")), tmp.filePath(QStringLiteral("user"))};
    FakeDesktop desktop;

    void SetUp() override
    {
        RegistryKey user(RegistryHive::CurrentUser, folders);
        ASSERT_TRUE(user.open(QString::fromLatin1(QuillmarkUserKey), true));
        // The Qmark folder itself is never created. The form therefore proposes a guide inside it
        // that does not exist, and the path is written without a closing slash, which the form has
        // to supply.
        ASSERT_TRUE(user.writeString(QString::fromLatin1(InstallPathValue), tmp.filePath(QStringLiteral("Qmark"))));
    }

    // Finds a widget by its object name, so renaming one in the form breaks these tests. It uses
    // EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    template <class W>
    static W* child(const TForm1& form, const char* name)
    {
        W* widget = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

TEST_F(HelpEnablerFormTest, OpensOnTheInstalledHelpFile)
{
    TForm1 form(folders, desktop);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quillmark Network Help fix"));
    EXPECT_EQ(form.size(), QSize(618, 256));
    // The guide that is shipped, as nothing else is there.
    EXPECT_EQ(child<QLineEdit>(form, "edtFilename")->text(), tmp.filePath(QStringLiteral("Qmark/Qmark_Guide.html")));
    EXPECT_EQ(child<QPushButton>(form, "btnModify")->text(), QStringLiteral("Allow Help File"));
    EXPECT_TRUE(child<QLabel>(form, "Label1")->text().contains(QStringLiteral("help settings")));
    // Its words are this platform's: no other system's registry, articles or maker.
    QStringList shown{form.windowTitle()};
    // Collects the title and the texts of labels and buttons at any depth. The path in the line
    // edit is left out, as it is data and may well contain ".chm".
    for (const QLabel* label : form.findChildren<QLabel*>())
        shown << label->text();
    for (const QPushButton* button : form.findChildren<QPushButton*>())
        shown << button->text();
    for (const QString& text : shown)
        for (const char* word : {"Windows", "Microsoft", "Registry", "MSKB", "support.microsoft", "administrator",
                                 "Network Manager", ".chm"}) {
            EXPECT_FALSE(text.contains(QLatin1String(word), Qt::CaseInsensitive)) << text.toStdString() << " names " << word;
        }
    // Whole words in capitals are matched here, so "PC" and "PCs" are refused while the same
    // letters inside a longer word pass.
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\bPCs?\\b")))) << text.toStdString();
}

TEST_F(HelpEnablerFormTest, TypedPathIsAddedWhenUpdateIsClicked)
{
    const QString typed = tmp.filePath(QStringLiteral("Share/QMARK_Guide.chm"));
    // The file has to exist, because the update refuses a path at which there is no file.
    QDir().mkpath(tmp.filePath(QStringLiteral("Share")));
    QFile file(typed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    TForm1 form(folders, desktop);
    form.show();
    auto* edit = child<QLineEdit>(form, "edtFilename");
    // The field opens with the proposed path, and typed keys would be added to it instead of
    // replacing it.
    edit->clear();
    QTest::keyClicks(edit, typed);
    QTest::mouseClick(child<QPushButton>(form, "btnModify"), Qt::LeftButton);

    EXPECT_EQ(desktop.messages, QStringList{QStringLiteral("Help Settings Updated")});
    RegistryKey machine(RegistryHive::LocalMachine, folders);
    ASSERT_TRUE(machine.openReadOnly(QString::fromLatin1(ItssRestrictionsKey)));
    EXPECT_EQ(machine.readString(QString::fromLatin1(UrlAllowListValue)),
              typed + QStringLiteral(";file://") + typed);
}

TEST_F(HelpEnablerFormTest, WithoutAnInstallPathTheGuideBesideTheToolIsProposed)
{
    RegistryKey user(RegistryHive::CurrentUser, folders);
    ASSERT_TRUE(user.open(QString::fromLatin1(QuillmarkUserKey), false));
    // Removes the value but leaves its key, so this covers a key without an install path. The key
    // is closed before the form reads the settings.
    ASSERT_TRUE(user.deleteValue(QString::fromLatin1(InstallPathValue)));
    user.close();
    const QString program = tmp.filePath(QStringLiteral("bin"));
    QDir().mkpath(program);
    QFile guide(program + QStringLiteral("/Qmark_Guide.chm"));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.close();

    // The last argument is the program's own folder, used here because the user settings name
    // none. The guide created there is what the field must show.
    TForm1 form(folders, desktop, nullptr, program);
    EXPECT_EQ(child<QLineEdit>(form, "edtFilename")->text(), guide.fileName());
}

TEST_F(HelpEnablerFormTest, SettingsThatCannotBeWrittenAreReported)
{
    const QString typed = tmp.filePath(QStringLiteral("QMARK_Guide.chm"));
    QFile file(typed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file where the machine settings' folder should be.
    QFile blocker(tmp.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // No folder can be made beneath a plain file, whatever rights the user has, so writing fails
    // on any account. The user folder stays the normal one.
    const RegistryFolders locked{blocker.fileName() + QStringLiteral("/machine"), folders.user};

    TForm1 form(locked, desktop);
    form.show();
    child<QLineEdit>(form, "edtFilename")->setText(typed);
    QTest::mouseClick(child<QPushButton>(form, "btnModify"), Qt::LeftButton);
    // A failure must go through showFailure alone; a success message as well would mislead the
    // user.
    EXPECT_TRUE(desktop.messages.isEmpty());
    ASSERT_EQ(desktop.failures.size(), 1);
    EXPECT_TRUE(desktop.failures[0].startsWith(QStringLiteral("The help settings could not be updated")));
}

TEST_F(HelpEnablerFormTest, BrowseReplacesThePathOnlyWhenAFileIsChosen)
{
    TForm1 form(folders, desktop);
    auto* edit = child<QLineEdit>(form, "edtFilename");
    auto* browse = child<QPushButton>(form, "btnBrowse");
    const QString initial = edit->text();

    // The fake's choice is still empty, so this click acts as a cancelled dialog.
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(edit->text(), initial);

    // This path does not exist and is still taken over: browsing does not check the file.
    desktop.choice = QStringLiteral("/elsewhere/Guide.chm");
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(edit->text(), desktop.choice);
    const QString folder = tmp.filePath(QStringLiteral("Qmark/"));
    // Both dialogs start in the install folder, since the cancelled first one left the path as it
    // was.
    EXPECT_EQ(desktop.browsedFolders, (QStringList{folder, folder}));
}

TEST_F(HelpEnablerFormTest, LinkOpensTheGuideAndCloseEndsTheWindow)
{
    TForm1 form(folders, desktop);
    form.show();
    auto* link = child<QLabel>(form, "urlMicrosoftKB");
    EXPECT_TRUE(link->text().contains(QStringLiteral("the Quillmark guide")));
    // Emitting the signal avoids having to hit the link's place in the label, which depends on
    // fonts and layout.
    emit link->linkActivated(QStringLiteral("guide"));
    EXPECT_EQ(desktop.opened,
              QList<QUrl>{QUrl::fromLocalFile(tmp.filePath(QStringLiteral("Qmark/Qmark_Guide.html")))});

    QTest::mouseClick(child<QPushButton>(form, "btnClose"), Qt::LeftButton);
    // Means something only because the form was shown earlier; a form never shown would pass as
    // well.
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(desktop.messages.isEmpty());
}

} // namespace
} // namespace qm
