/*
 * Tests joining PDF files into one, counting pages and choosing where the joined file is put.
 * CombinePdfFiles raises an error naming the file it could not load or save and leaves an earlier
 * result untouched, whereas PdfPageCount reports trouble as -1. CombinedPdfFileName depends on the
 * installed TDirManager, whose temporary folder lives only as long as that object.
 */
#include "output/viewer/pdf_files.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "settings/dir_manager.h"
#include "common/qt_print.h"
#include "common/test_support.h"
#include "common/whole_file_fault.h"
#include "output/pdf_samples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace qm {
namespace {

// The system's words for an error, in the language the test runs in.
QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct PdfFolder
{
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

TEST(CombinePdfFiles, EveryPageOfEveryFileInOrder)
{
    PdfFolder f;
    test::writeSamplePdf(f.file("a.pdf"), QStringLiteral("Invoice 12"), 1);
    test::writeSamplePdf(f.file("b.pdf"), QStringLiteral("Invoice 13"), 3);
    test::writeSamplePdf(f.file("c.pdf"), QStringLiteral("Credit note 4"), 2);
    const QString combined = f.file("Combined.pdf");

    CombinePdfFiles({f.file("a.pdf"), f.file("b.pdf"), f.file("c.pdf")}, combined);

    EXPECT_EQ(test::pdfInfoPages(combined), 6);
    // Counted by the test helper and by the function under test, so a mistake in either shows up:
    // 1 + 3 + 2 pages.
    EXPECT_EQ(PdfPageCount(combined), 6);
    const QString text = test::pdfText(combined);
    QStringList order;
    // Holds the position at which each page's text starts, or -1 if it is missing. Rising
    // positions then prove that the pages kept the order of the list.
    for (const char* page : {"Invoice 12 page 1", "Invoice 13 page 1", "Invoice 13 page 2", "Invoice 13 page 3",
                             "Credit note 4 page 1", "Credit note 4 page 2"})
        order << QString::number(text.indexOf(QLatin1String(page)));
    for (qsizetype i = 0; i < order.size(); ++i) {
        EXPECT_GE(order[i].toInt(), 0) << i;
        if (i > 0) {
            EXPECT_GT(order[i].toInt(), order[i - 1].toInt()) << i;
        }
    }
}

TEST(CombinePdfFiles, ADamagedSourceLeavesTheEarlierResultAlone)
{
    PdfFolder f;
    test::writeSamplePdf(f.file("a.pdf"), QStringLiteral("Invoice 12"), 2);
    {
        QFile damaged(f.file("damaged.pdf"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The header is right and the rest is not, so a check of the first bytes alone would
        // accept this file.
        damaged.write("%PDF-1.4\nthis is not the rest of a PDF");
    }
    const QString combined = f.file("Combined.pdf");
    CombinePdfFiles({f.file("a.pdf")}, combined);
    const QByteArray before = test::readAll(combined);

    // a.pdf loads before damaged.pdf fails, so pages already gathered must be thrown away and not
    // written over the earlier result.
    EXPECT_EQ(test::messageOf([&] { CombinePdfFiles({f.file("a.pdf"), f.file("damaged.pdf")}, combined); }),
              QStringLiteral("Error loading ") + f.file("damaged.pdf"));
    EXPECT_EQ(test::messageOf([&] { CombinePdfFiles({f.file("missing.pdf")}, combined); }),
              QStringLiteral("Error loading ") + f.file("missing.pdf"));
    EXPECT_EQ(test::readAll(combined), before);
    // The three are a.pdf, damaged.pdf and Combined.pdf.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 3) << "no temporary file left";

    // The folder is never created, so saving fails with ENOENT and its system text ends the
    // message.
    const QString unwritable = f.file("no such folder/Combined.pdf");
    EXPECT_EQ(test::messageOf([&] { CombinePdfFiles({f.file("a.pdf")}, unwritable); }).toStdString(),
              (QStringLiteral("Error saving ") + unwritable + QStringLiteral(": ") + reasonOf(ENOENT)).toStdString());

    // A disk that fails to flush the new file keeps the earlier one whole.
    const test::WholeFileFaultScope fault(WholeFileStep::Flush, EIO);
    EXPECT_EQ(test::messageOf([&] { CombinePdfFiles({f.file("a.pdf")}, combined); }).toStdString(),
              (QStringLiteral("Error saving ") + combined + QStringLiteral(": ") + reasonOf(EIO)).toStdString());
    EXPECT_EQ(test::readAll(combined), before);
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 3) << "no temporary file left";
}

TEST(PdfPageCount, CountsPagesOrSaysItCannot)
{
    PdfFolder f;
    test::writeSamplePdf(f.file("a.pdf"), QStringLiteral("Invoice 12"), 3);
    EXPECT_EQ(PdfPageCount(f.file("a.pdf")), 3);
    EXPECT_EQ(PdfPageCount(f.file("missing.pdf")), -1);
    QFile junk(f.file("junk.pdf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a pdf");
    // Closing writes out the buffered bytes; without it PdfPageCount might see an empty file.
    junk.close();
    EXPECT_EQ(PdfPageCount(f.file("junk.pdf")), -1);
}

TEST(CombinedPdfFileName, LivesInThisRunsOwnTemporaryFolder)
{
    QTemporaryDir dir;
    // Points the registry folders into the temporary directory, so the test does not touch the
    // user's own settings.
    RegistryFolders folders{dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("home"))};
    ServiceInstall<RegistryFolders> registry(folders);
    // Declared outside the block so that the path can still be checked after the TDirManager is
    // gone.
    QString temp;
    {
        TDirManager dirs(dir.filePath(QStringLiteral("bin/Qmark")));
        ServiceInstall<TDirManager> use(dirs);
        dirs.SetCurrentFolder(QStringLiteral("0001"));
        const QString name = CombinedPdfFileName();
        // path() drops the trailing slash, which GetTempFolder includes, so it is added back for
        // the comparison.
        temp = QFileInfo(name).path() + u'/';
        EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("Combined.pdf"));
        EXPECT_EQ(temp, dirs.GetTempFolder());
        EXPECT_FALSE(name.startsWith(dirs.GetCompanyFolder(QStringLiteral("0001")))) << qPrintable(name);
        // Masks out all but the group and other read bits; either one being set fails the test.
        EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions())
            << "only the user reads it";
    }
    EXPECT_FALSE(QFileInfo::exists(temp)) << "gone with the run";
}

} // namespace
} // namespace qm
