/*
 * Finds, creates and lists the style files on disk and remembers the last style used for each
 * document type. Path lookups go through StyleFolder, which finds the type's folder in any letter
 * case or installs it with the default styles, so even listing styles can write to disk.
 * StyleFileName, ListStyles and ListStyleVariants build on that folder. The last style is kept in
 * the settings object and in the company INI. An empty templates root means that no folder is
 * available.
 */
#include "output/templates/style_templates.h"

#include "output/richtext/rtf_writer.h"
#include "output/templates/default_styles.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/company_ini_values.h"
#include "settings/dir_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace qm {

namespace {

// These spellings are used when a folder is created; an existing folder is found in any letter
// case. nullptr marks a type without styles.
const char* typeFolderName(int type)
{
    switch (type) {
    case kInvoiceType: return "invoices";
    case kQuoteType: return "quotes";
    case kReceiptType: return "Receipts";
    case kCreditNoteType: return "CreditNotes";
    case kStatementType: return "Statements";
    default: return nullptr;
    }
}

// The settings key and the settings object's member of a type's last style.
const char* lastStyleKey(int type)
{
    switch (type) {
    case kInvoiceType: return "Last_Invoice_Style";
    case kQuoteType: return "Last_Quote_Style";
    case kReceiptType: return "Last_Receipt_Style";
    case kCreditNoteType: return "Last_CreditNote_Style";
    case kStatementType: return "Last_Statement_Style";
    default: return nullptr;
    }
}

// Gives a pointer into the settings object, so the caller can read or set the value through it. It
// must cover the same types as lastStyleKey: the callers check only the key for null and then
// dereference this result.
QString* lastStyleMember(TApplicationSettings& s, int type)
{
    switch (type) {
    case kInvoiceType: return &s.Last_Invoice_Style;
    case kQuoteType: return &s.Last_Quote_Style;
    case kReceiptType: return &s.Last_Receipt_Style;
    case kCreditNoteType: return &s.Last_CreditNote_Style;
    case kStatementType: return &s.Last_Statement_Style;
    default: return nullptr;
    }
}

// Both a directory service that is not registered and one that throws come out as an empty string,
// so callers have one case to test.
QString templatesRoot()
{
    if (!hasService<TDirManager>())
        return {};
    try {
        return GetDirManager().GetTemplatesFolder();
    } catch (...) {
        return {};
    }
}

QString findEntry(const QString& folder, const QString& name, QDir::Filters filters)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // Hidden entries are looked at as well, so an existing name that starts with a dot is found
    // too.
    for (const QString& entry : dir.entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

// The style files of a folder, whatever the case of their extension, in
// name order.
QStringList styleFiles(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    dir.setNameFilters({QStringLiteral("*") + QLatin1String(kStyleExtension)});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

// Cuts by length and not by text, so "PLAIN.HYT" loses its ending as well. The name must end in
// the extension, which the filter in styleFiles sees to.
QString withoutExtension(const QString& file)
{
    return file.left(file.size() - int(qstrlen(kStyleExtension)));
}

void addOnce(QStringList& list, const QString& name)
{
    if (!list.contains(name, Qt::CaseInsensitive))
        list.append(name);
}

// A type's style folder comes into place whole, with every default style
// in it: the styles are written into a hidden folder beside it, which then
// takes the folder's name. A style that cannot be written leaves no folder
// behind, so the next look makes it again; what a stopped install left is
// cleared by the next one.
bool installStyleFolder(int type, const QString& root, const QString& name, QString* error)
{
    // root must end in "/", as the paths are joined as plain text; for "invoices" the staging
    // folder is ".invoices.new" directly under it. It lies beside its target so that the rename at
    // the end stays within one folder and shows the styles all at once.
    const QString staging = root + u'.' + name + QStringLiteral(".new");
    QDir(staging).removeRecursively();
    if (::mkdir(QFile::encodeName(root).constData(), 0777) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Cannot create the folder %1: %2").arg(root, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Unlike the root above, the staging folder may not exist already: it was just cleared, so
    // EEXIST here means that the removal failed or that someone else is installing.
    if (::mkdir(QFile::encodeName(staging).constData(), 0777) != 0) {
        *error = QStringLiteral("Cannot create the folder %1: %2").arg(staging, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    for (const QString& style : DefaultStyleNames(type)) {
        const QString file = staging + u'/' + style + QLatin1String(kStyleExtension);
        QString why;
        if (!WriteRtfFile(file, BuildDefaultStyle(type, style), &why)) {
            QDir(staging).removeRecursively();
            *error = QStringLiteral("Cannot write %1: %2").arg(file, why);
            return false;
        }
    }
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(root + name).constData()) != 0) {
        // Saved first, because removing the staging folder makes system calls that can overwrite
        // errno before the message is built.
        const int code = errno;
        QDir(staging).removeRecursively();
        // Made meanwhile by another workstation: its styles are as good.
        if (QFileInfo(root + name).isDir())
            return true;
        *error = QStringLiteral("Cannot rename %1 to %2: %3")
                     .arg(staging, root + name, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    }
    return true;
}

StyleProblemNotice styleProblemNotice = nullptr;

void tellStyleProblem(const QString& text)
{
    if (styleProblemNotice)
        styleProblemNotice(text);
    else
        qWarning().noquote() << text;
}

} // namespace

void SetStyleProblemNotice(StyleProblemNotice notice)
{
    styleProblemNotice = notice;
}

QList<StyleTypeItem> ListStyleTypes()
{
    return {{QStringLiteral("Invoice"), kInvoiceType},
            {QStringLiteral("Quote"), kQuoteType},
            {QStringLiteral("Receipt"), kReceiptType},
            {QStringLiteral("Credit Note"), kCreditNoteType},
            {QStringLiteral("Statement"), kStatementType}};
}

QString StyleTypeName(int type)
{
    for (const StyleTypeItem& t : ListStyleTypes())
        if (t.type == type)
            return t.name;
    return {};
}

// An existing folder is returned as it is spelt on disk and is never refilled, even if styles were
// deleted from it. The path comes back after a failed install too; the folder is still absent
// then, so the next call installs again.
QString StyleFolder(int type)
{
    const QString root = templatesRoot();
    const char* name = typeFolderName(type);
    if (root.isEmpty() || !name)
        return root;
    const QString found = findEntry(root, QLatin1String(name), QDir::Dirs);
    if (!found.isEmpty())
        return root + found + u'/';
    const QString folder = root + QLatin1String(name) + u'/';
    QString error;
    if (!installStyleFolder(type, root, QLatin1String(name), &error))
        tellStyleProblem(QStringLiteral("The default styles could not be written into %1, so documents of this "
                                        "type cannot be drawn until they are.\r\r%2")
                             .arg(QDir::toNativeSeparators(folder), error));
    return folder;
}

// Saving goes through here as well: with "PLAIN.HYT" on disk, the name "Plain" leads to that file
// and no second one appears beside it.
QString StyleFileName(int type, const QString& fullName)
{
    const QString folder = StyleFolder(type);
    const QString wanted = fullName + QLatin1String(kStyleExtension);
    const QString found = findEntry(folder, wanted, QDir::Files);
    return folder + (found.isEmpty() ? wanted : found);
}

bool ListStyles(int type, QStringList& list)
{
    list.clear();
    if (templatesRoot().isEmpty())
        return false;
    bool added = false;
    for (const QString& file : styleFiles(StyleFolder(type))) {
        QString name = withoutExtension(file);
        // "Bold Left logo.hyt" and "Bold.hyt" both come down to "Bold", which addOnce lists once.
        // Testing for more than 0 keeps a name with a leading blank whole instead of cutting it to
        // nothing.
        const int blank = name.indexOf(u' ');
        if (blank > 0)
            name = name.left(blank);
        const int before = int(list.size());
        addOnce(list, name);
        added = added || list.size() > before;
    }
    return added;
}

bool ListStyleVariants(int type, const QString& style, QStringList& list)
{
    list.clear();
    if (templatesRoot().isEmpty())
        return false;
    bool added = false;
    for (const QString& file : styleFiles(StyleFolder(type))) {
        const QString name = withoutExtension(file);
        if (!name.startsWith(style, Qt::CaseInsensitive))
            continue;
        // Skips the style and the blank after it: for "Bold", the file name "Bold Left logo" is
        // read from position 5 and gives "Left logo". A file named just "Bold" is shorter than
        // that, and mid() then gives an empty string.
        const QString variant = name.mid(style.size() + 1, 256);
        const int before = int(list.size());
        if (variant.isEmpty()) {
            // The style's own file: the one empty variant.
            if (!list.contains(QString()))
                list.append(QString());
        } else {
            addOnce(list, variant);
        }
        added = added || list.size() > before;
    }
    return added;
}

void LoadLastStyle(int type, bool fromSettings, QString& name)
{
    const char* key = lastStyleKey(type);
    if (!key)
        return;
    // Without a settings object the request falls through to the company INI, so a caller may ask
    // for the settings at any time.
    if (fromSettings && hasService<TApplicationSettings>()) {
        name = *lastStyleMember(GetApplicationSettings(), type);
        // A company without a stored style starts with the default, as the
        // company INI gives it.
        if (name.isEmpty())
            name = QLatin1String(kDefaultStyleName);
        return;
    }
    name = ReadCompanySetting(QLatin1String(key), QLatin1String(kDefaultStyleName));
}

void SaveLastStyle(int type, const QString& name)
{
    const char* key = lastStyleKey(type);
    if (!key)
        return;
    if (hasService<TApplicationSettings>())
        *lastStyleMember(GetApplicationSettings(), type) = name;
    WriteCompanySetting(QLatin1String(key), name);
}

std::optional<QString> CheckStyleName(const QString& name)
{
    // The tests run on the trimmed name, which is also what the save dialog hands out as the style
    // name. A tab at either end is therefore dropped, while one in the middle is refused below.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Please enter a name for the style");
    if (trimmed.contains(u'/') || trimmed.contains(u'\\'))
        return QStringLiteral("A style name cannot contain \"/\" or \"\\\"");
    if (trimmed.startsWith(u'.'))
        return QStringLiteral("A style name cannot start with \".\"");
    for (const QChar c : trimmed)
        if (c.unicode() < 32)
            return QStringLiteral("A style name cannot contain control characters");
    return std::nullopt;
}

QString FindEntryIgnoringCase(const QString& folder, const QString& name)
{
    return findEntry(folder, name, QDir::Files | QDir::Dirs);
}

QString StyleOfFullName(const QString& fullName)
{
    const int blank = fullName.indexOf(u' ');
    return blank > 0 ? fullName.left(blank) : fullName;
}

// The counterpart of StyleOfFullName: "Bold Left logo" splits into "Bold" and "Left logo". A name
// without a blank, or with one only at the front, has no variant.
QString VariantOfFullName(const QString& fullName)
{
    const int blank = fullName.indexOf(u' ');
    return blank > 0 ? fullName.mid(blank + 1) : QString();
}

} // namespace qm
