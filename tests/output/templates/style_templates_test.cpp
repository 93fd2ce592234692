/*
 * Checks how style files are listed, named, installed and remembered, using real files under the
 * fixture's templates() folder. A full name such as "Bold Left logo" is a style and a variant,
 * kept as one .hyt file in a folder for its type. What a test writes before its first lookup
 * matters: a type folder already there is used as found, while a new one starts with the default
 * styles. The last style used goes through the application settings and the company ini.
 */
#include "output/style_fixture.h"

#include "output/templates/default_styles.h"
#include "output/richtext/merge_field_object.h"
#include "output/richtext/rtf_reader.h"
#include "output/templates/style_templates.h"

namespace {

using namespace qm;
using qmtest::StyleFixture;

class StyleTemplates : public StyleFixture
{
};

TEST_F(StyleTemplates, TypesInTheirOrder)
{
    QStringList names;
    QList<int> types;
    for (const StyleTypeItem& t : ListStyleTypes()) {
        names << t.name;
        types << t.type;
    }
    // The list has an order of its own, not that of the type numbers: 100 stands before 80 and 9
    // comes last.
    EXPECT_EQ(names, (QStringList{"Invoice", "Quote", "Receipt", "Credit Note", "Statement"}));
    EXPECT_EQ(types, (QList<int>{70, 100, 80, 110, 9}));
    EXPECT_EQ(StyleTypeName(110), QStringLiteral("Credit Note"));
    EXPECT_EQ(StyleTypeName(6), QString());
}

TEST_F(StyleTemplates, StylesAndVariantsOfAFolder)
{
    const QString invoices = templates() + QStringLiteral("invoices/");
    // The names try the edges of the split: two files of one style, a leading space, a word that
    // merely starts with "Bold" and a file with another extension.
    for (const char* name : {"Bold Left logo.hyt", "Bold Right logo.hyt", "Plain.hyt", " Spaced start.hyt",
                             "Boldface.hyt", "notes.txt"})
        write(invoices + QString::fromLatin1(name), "{\\rtf1 x}");
    EXPECT_EQ(StyleFolder(kInvoiceType), invoices);

    QStringList styles;
    EXPECT_TRUE(ListStyles(kInvoiceType, styles));
    EXPECT_EQ(styles, (QStringList{" Spaced start", "Bold", "Boldface", "Plain"}));

    QStringList variants;
    EXPECT_TRUE(ListStyleVariants(kInvoiceType, QStringLiteral("Bold"), variants));
    // Each value is the file name less five characters, the four of "Bold" and the one after it:
    // "Bold Left logo" gives "Left logo" and "Boldface" gives "ace".
    EXPECT_EQ(variants, (QStringList{"Left logo", "Right logo", "ace"}));
    EXPECT_TRUE(ListStyleVariants(kInvoiceType, QStringLiteral("Plain"), variants));
    // A file without a variant counts as one variant with an empty name, which differs from the
    // empty list of an unknown style.
    EXPECT_EQ(variants, QStringList{QString()});
    EXPECT_FALSE(ListStyleVariants(kInvoiceType, QStringLiteral("Fancy"), variants));
    EXPECT_TRUE(variants.isEmpty());

    // Other types have folders of their own; unknown types use the root.
    EXPECT_EQ(StyleFileName(kCreditNoteType, QStringLiteral("Bold Left logo")),
              templates() + QStringLiteral("CreditNotes/Bold Left logo.hyt"));
    EXPECT_EQ(StyleFolder(6), templates());
}

TEST_F(StyleTemplates, NamesAreFoundInAnyLetterCaseAndKeptAsFound)
{
    // Both files are written before any lookup, so their folders are found and not made. The check
    // for a second folder needs a file system that tells upper from lower case.
    write(templates() + QStringLiteral("Invoices/PLAIN.HYT"), "{\\rtf1 x}");
    write(templates() + QStringLiteral("receipts/Bold Left logo.hyt"), "{\\rtf1 x}");
    EXPECT_EQ(StyleFolder(kInvoiceType), templates() + QStringLiteral("Invoices/"));
    EXPECT_EQ(StyleFileName(kInvoiceType, QStringLiteral("plain")), templates() + QStringLiteral("Invoices/PLAIN.HYT"));
    QStringList styles;
    ListStyles(kInvoiceType, styles);
    EXPECT_EQ(styles, QStringList{"PLAIN"});
    EXPECT_EQ(StyleFolder(kReceiptType), templates() + QStringLiteral("receipts/"));
    // No second folder was made beside the one found.
    EXPECT_FALSE(QDir(templates() + QStringLiteral("invoices")).exists());
    EXPECT_EQ(FindEntryIgnoringCase(templates(), QStringLiteral("INVOICES")), QStringLiteral("Invoices"));
    EXPECT_EQ(FindEntryIgnoringCase(templates() + QStringLiteral("Invoices"), QStringLiteral("plain.hyt")),
              QStringLiteral("PLAIN.HYT"));
    EXPECT_TRUE(FindEntryIgnoringCase(templates(), QStringLiteral("Letters")).isEmpty());
}

TEST_F(StyleTemplates, DefaultStylesArriveWithANewTypeFolderAndNeverOverwrite)
{
    for (const StyleTypeItem& t : ListStyleTypes()) {
        QStringList styles;
        // No folder exists yet for the type, so this first listing makes it and fills it with the
        // two default files.
        ASSERT_TRUE(ListStyles(t.type, styles)) << t.name.toStdString();
        EXPECT_EQ(styles, QStringList{"Bold"});
        QStringList variants;
        ListStyleVariants(t.type, QStringLiteral("Bold"), variants);
        EXPECT_EQ(variants, (QStringList{"Left logo", "Right logo"}));
        RichDocument doc;
        ASSERT_TRUE(ReadRtfFile(StyleFileName(t.type, QLatin1String(kDefaultStyleName)), doc));
        EXPECT_FALSE(MergeFieldsOf(doc.body()).isEmpty());
    }
    // A style the user changed or deleted stays as the user left it.
    const QString mine = StyleFileName(kQuoteType, QStringLiteral("Bold Left logo"));
    write(mine, "{\\rtf1 my own}");
    QFile::remove(StyleFileName(kQuoteType, QStringLiteral("Bold Right logo")));
    QStringList styles;
    ListStyles(kQuoteType, styles);
    // Listing the folder again did not bring back the deleted file, so this direct call has one
    // file to write. The changed file is there already and is not counted.
    EXPECT_EQ(InstallDefaultStyles(kQuoteType, StyleFolder(kQuoteType)), 1);
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\\rtf1 my own}"));
}

TEST_F(StyleTemplates, LastStylePerTypeInSettingsAndCompanyIni)
{
    QString name = QStringLiteral("unchanged");
    // Nothing is saved yet, so the default name replaces the one passed in.
    LoadLastStyle(kInvoiceType, false, name);
    EXPECT_EQ(name, QStringLiteral("Bold Left logo"));
    LoadLastStyle(kStatementType, true, name);
    EXPECT_EQ(name, QStringLiteral("Bold Left logo"));

    SaveLastStyle(kInvoiceType, QStringLiteral("Plain"));
    EXPECT_EQ(GetApplicationSettings().Last_Invoice_Style, QStringLiteral("Plain"));
    EXPECT_EQ(IniFile(companyIni()).readString(QStringLiteral("Application Settings"),
                                               QStringLiteral("Last_Invoice_Style")),
              QStringLiteral("Plain"));
    LoadLastStyle(kInvoiceType, false, name);
    EXPECT_EQ(name, QStringLiteral("Plain"));
    GetApplicationSettings().Last_Invoice_Style = QStringLiteral("Bold Right logo");
    // The line above changes just the settings in memory while the ini still holds "Plain", so the
    // answer here must come from memory.
    LoadLastStyle(kInvoiceType, true, name);
    EXPECT_EQ(name, QStringLiteral("Bold Right logo"));

    // Types without styles leave the name and write nothing.
    name = QStringLiteral("kept");
    LoadLastStyle(6, false, name);
    EXPECT_EQ(name, QStringLiteral("kept"));
    SaveLastStyle(6, QStringLiteral("x"));
    EXPECT_TRUE(IniFile(companyIni()).readString(QStringLiteral("Application Settings"), QStringLiteral("Last_Letter_Style"))
                    .isEmpty());
}

TEST_F(StyleTemplates, StyleNamesThatWouldLeaveTheFolderAreRefused)
{
    struct Case
    {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {{"Modern", true},     {"Bold Left logo", true}, {"", false},       {"   ", false},
                          {"../evil", false},   {"a/b", false},           {"a\\b", false},   {".hidden", false},
                          {"..", false},        {"x\ty", false},          {"Café 2", true}};
    for (const Case& c : cases)
        EXPECT_EQ(!CheckStyleName(QString::fromUtf8(c.name)).has_value(), c.accepted) << c.name;
    EXPECT_EQ(StyleOfFullName(QStringLiteral("Bold Left logo")), QStringLiteral("Bold"));
    EXPECT_EQ(VariantOfFullName(QStringLiteral("Bold Left logo")), QStringLiteral("Left logo"));
    // The split is at the first space after the start, so a leading space belongs to the style's
    // name.
    EXPECT_EQ(StyleOfFullName(QStringLiteral(" Lead")), QStringLiteral(" Lead"));
}

} // namespace
