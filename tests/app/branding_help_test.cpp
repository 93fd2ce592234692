/*
 * Checks two things a reseller or installer can change from outside the program: the branding
 * values and the help guide. Branding takes each value from a library export found by name and
 * falls back to a default; the tests stand in for the library with plain functions handed over
 * through a resolver. HelpFile derives the guide's name from the program's name, looks for it in
 * the given folder and passes it to a viewer, here one that records the file instead of opening
 * it. ServiceInstall makes one object the source for the free functions while it is in scope.
 */
#include "qmark_fixtures.h"
#include "common/qt_print.h"
#include "common/test_support.h"

#include "app/branding.h"
#include "frame/help.h"
#include "platform/help_viewer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace qm;

namespace {

// Exports of a reseller's library, as plain functions.
void fillText(unsigned char* buffer, const char* text)
{
    buffer[0] = uchar(std::strlen(text));
    std::memcpy(buffer + 1, text, buffer[0]);
}
void appTitle(unsigned char* b) { fillText(b, "Caf\xe9 Ledger"); } // Windows-1252 e acute
void phone(unsigned char* b) { fillText(b, "1300 000 000"); }
// Appends to the preset text, so the test sees what the buffer held.
void aboutTitle(unsigned char* b)
{
    const char* more = " (reseller)";
    // The old length in b[0] locates the end of the preset text, so the copy must come before the
    // length is raised. The default text of 44 characters plus these 11 gives 55.
    std::memcpy(b + 1 + b[0], more, std::strlen(more));
    b[0] = uchar(b[0] + std::strlen(more));
}
// The exports are plain functions with no object to carry state, so the picture is kept in a
// static that the test fills and brandLogo reads.
QByteArray& logoBytes()
{
    static QByteArray bytes;
    return bytes;
}
// Returns the full size whether or not it copied, so a caller can ask with a null buffer first and
// then pass one that is large enough. Too small a buffer is left untouched.
int brandLogo(unsigned char* png, int capacity)
{
    if (png && capacity >= logoBytes().size())
        std::memcpy(png, logoBytes().constData(), size_t(logoBytes().size()));
    return int(logoBytes().size());
}

Branding::Resolver resolverOf(std::map<std::string, void*> exports)
{
    // The map is captured by value, so the resolver stays usable after the argument is gone. A
    // name that is not in it gives null, which is how a missing export is reported.
    return [exports](const char* name) -> void* {
        auto it = exports.find(name);
        return it == exports.end() ? nullptr : it->second;
    };
}

class CountingViewer : public HelpViewer
{
public:
    QStringList shown;
    // Set to false to act as a desktop with no program for the guide; the request is recorded
    // either way.
    bool opens = true;
    bool showHelp(const QString& helpFile) override
    {
        shown << helpFile;
        return opens;
    }
};

} // namespace

TEST(Branding, WithoutTheLibraryEveryValueIsItsDefault)
{
    QTemporaryDir dir;
    Branding b(dir.path() + u'/', QStringLiteral("Qmark"));
    EXPECT_EQ(b.LibraryFileName(), dir.path() + QStringLiteral("/Qmark.so"));
    EXPECT_FALSE(b.LibraryLoaded());
    EXPECT_EQ(b.AppTitle(), QString());
    EXPECT_EQ(b.AboutTitle(), QStringLiteral("For support, please contact your accountant."));
    EXPECT_EQ(b.SupportPhoneNo(), QString());
    EXPECT_EQ(b.WebsiteAddress(), QString());
    EXPECT_TRUE(b.LogoPng().isEmpty());

    // Another program file name looks for its own library; one that is not a
    // library gives the defaults as well.
    Branding other(dir.path() + u'/', QStringLiteral("Ledger.bin"));
    // The program's suffix is replaced, not extended: "Ledger.bin" leads to "Ledger.so".
    EXPECT_EQ(other.LibraryFileName(), dir.path() + QStringLiteral("/Ledger.so"));
    QFile junk(other.LibraryFileName());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    EXPECT_FALSE(other.LibraryLoaded());
    EXPECT_EQ(other.AboutTitle(), QStringLiteral("For support, please contact your accountant."));
}

TEST(Branding, ExportsReplaceTheirValuesOnly)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The buffer writes straight into the shared bytes, so the saved PNG is what brandLogo hands
    // out.
    QBuffer buffer(&logoBytes());
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    Branding b(resolverOf({{"AppTitle", reinterpret_cast<void*>(&appTitle)},
                           {"AboutTitle", reinterpret_cast<void*>(&aboutTitle)},
                           {"SupportPhoneNo", reinterpret_cast<void*>(&phone)},
                           {"BrandLogo", reinterpret_cast<void*>(&brandLogo)}}));
    ServiceInstall<Branding> use(b);
    EXPECT_EQ(BrandingAppTitle(), QStringLiteral("Caf\u00e9 Ledger"));
    // The whole default sentence comes back in front of the addition, so the buffer must hold the
    // default when the export is called.
    EXPECT_EQ(BrandingAboutTitle(), QStringLiteral("For support, please contact your accountant. (reseller)"));
    EXPECT_EQ(BrandingSupportPhoneNo(), QStringLiteral("1300 000 000"));
    // The resolver has no export for the fax number or the e-mail address, so these keep their
    // empty defaults beside the replaced values.
    EXPECT_EQ(BrandingSupportFaxNo(), QString());
    EXPECT_EQ(BrandingSupportEMail(), QString());
    EXPECT_FALSE(b.HasAboutLogo());
    const QPixmap logo = BrandingLogo();
    EXPECT_EQ(logo.size(), QSize(4, 3));

    // The logo is asked for again after each change of the bytes. Data that is no picture and an
    // export reporting size 0 both have to end in a null pixmap.
    logoBytes() = "not a picture";
    EXPECT_TRUE(BrandingLogo().isNull());
    logoBytes().clear();
    EXPECT_TRUE(BrandingLogo().isNull());
}

TEST(Help, TheGuideBesideTheProgramOpensOnlyWhenItExists)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    CountingViewer viewer;
    {
        HelpFile missing(folder, QStringLiteral("Qmark"), &viewer);
        // The name is given even when no such file exists; the availability check is what keeps
        // the viewer from being called.
        EXPECT_EQ(missing.FileName(), folder + QStringLiteral("Qmark_Guide.chm"));
        EXPECT_FALSE(missing.HelpAvailable());
        missing.ShowHelpContents();
        missing.ShowHelpContext(19);
        EXPECT_TRUE(viewer.shown.isEmpty());
    }
    QFile guide(folder + QStringLiteral("Other_Guide.chm"));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    // An empty file is enough, since the test is about the guide's presence and the viewer does
    // not read it.
    guide.close();
    HelpFile help(folder, QStringLiteral("Other.exe"), &viewer);
    ServiceInstall<HelpFile> use(help);
    EXPECT_TRUE(HelpAvailable());
    // Context 0 opens nothing although the guide is there.
    ShowHelpContext(0);
    EXPECT_TRUE(viewer.shown.isEmpty());
    ShowHelpContext(19);
    ShowHelpContents();
    // The context call and the contents call hand over the same file name; the number 19 does not
    // reach the viewer.
    EXPECT_EQ(viewer.shown, (QStringList{guide.fileName(), guide.fileName()}));

    QWidget form;
    SetHelpContext(&form, 19);
    EXPECT_EQ(HelpContext(&form), 19);
}

TEST(Help, AGuideNothingCanOpenIsToldWithItsFileName)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    CountingViewer viewer;
    viewer.opens = false;
    const QString page = folder + QStringLiteral("Qmark_Guide.html");
    qm::test::writeAll(page, "<html></html>");
    HelpFile help(folder, QStringLiteral("Qmark"), &viewer);
    ServiceInstall<HelpFile> use(help);
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> useAnswers(answers);
    // One answer for each of the two calls, as each failed attempt shows its own box.
    answers.pushAnswer(mrOk);
    answers.pushAnswer(mrOk);
    ShowHelpContents();
    ShowHelpContext(19);
    ASSERT_EQ(answers.messages.size(), 2);
    for (const MessageRequest& m : answers.messages) {
        EXPECT_EQ(m.caption, QStringLiteral("Help"));
        EXPECT_EQ(m.icon, DialogIcon::Error);
        EXPECT_EQ(m.text, QStringLiteral("No program on this desktop could open the guide.\r\rThe guide is the file ")
                              + page + QLatin1Char('.'));
    }
}

TEST(Help, TheGuideIsFoundWhateverTheCaseOfItsName)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    CountingViewer viewer;
    QFile guide(folder + QStringLiteral("QMARK_Guide.chm"));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.close();
    HelpFile help(folder, QStringLiteral("Qmark"), &viewer);
    EXPECT_TRUE(help.HelpAvailable());
    // The name as it stands on disk is returned, not the one built from "Qmark". On a file system
    // that tells case apart, the built name would not open.
    EXPECT_EQ(help.FileName(), guide.fileName());
    help.ShowHelpContents();
    EXPECT_EQ(viewer.shown, QStringList{guide.fileName()});
}

TEST(Help, TheShippedWebGuideServesWhenNoCompiledOneIsThere)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    CountingViewer viewer;
    const QString page = folder + QStringLiteral("Qmark_Guide.html");
    qm::test::writeAll(page, "<html></html>");
    {
        // This object ends with its block, and a new one is made after the compiled guide is
        // written, so the second check does not depend on what the first object found.
        HelpFile help(folder, QStringLiteral("Qmark"), &viewer);
        EXPECT_TRUE(help.HelpAvailable());
        help.ShowHelpContents();
        EXPECT_EQ(viewer.shown, QStringList{page});
    }
    // A compiled guide beside it is preferred.
    const QString compiled = folder + QStringLiteral("Qmark_Guide.chm");
    qm::test::writeAll(compiled, "chm");
    HelpFile help(folder, QStringLiteral("Qmark"), &viewer);
    EXPECT_EQ(help.FileName(), compiled);
}
