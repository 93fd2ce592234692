/*
 * Keeps an INI file in memory as sections of lines, where each line holds its text beside the key
 * and value parsed from it. Lookups use the parsed parts and writing uses the text, so comments,
 * junk and spacing survive a change elsewhere in the file. A change runs beginChange, which reads
 * the file afresh, edits the lines, then runs endChange, which saves. Inside a Batch both are put
 * off: the outermost one reads at its start and saves once at commit.
 */
#include "platform/ini_file.h"

#include "platform/whole_file.h"

#include <QFile>
#include <QFileInfo>

namespace qm {

IniFileError::IniFileError(const QString& text)
    : std::runtime_error(text.toStdString()), text_(text)
{
}

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Matching quotes around a value are not part of it.
QString unquoted(const QString& value)
{
    // The length check keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

QString oneLine(QString value)
{
    // A line break left in the value would start a further line at the next read; a CRLF pair
    // becomes two blanks.
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName))
{
    reload();
}

void IniFile::reload()
{
    QFile file(fileName_);
    if (!file.exists()) {
        parse({});
        return;
    }
    // For lookups an unreadable file is as good as empty; refreshForChange checks for this case
    // before a change.
    if (!file.open(QIODevice::ReadOnly)) {
        parse({});
        return;
    }
    parse(file.readAll());
}

void IniFile::parse(const QByteArray& bytes)
{
    sections_.clear();
    sections_.append(Section{}); // the lines before the first section
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only one final line end goes, since serialize puts one after each line; without this, every
    // save would add a blank line at the end.
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return;
    const QStringList lines = text.split(u'\n');
    for (const QString& raw : lines) {
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(u'[')) {
            // The last bracket closes the name, so "[a]b]" names the section "a]b". Without a
            // closing bracket the line is kept as an ordinary line of the current section.
            const qsizetype close = trimmed.lastIndexOf(u']');
            if (close > 0) {
                sections_.append(Section{trimmed.mid(1, close - 1).trimmed(), raw, {}});
                continue;
            }
        }
        Line line{raw, {}, {}};
        if (!trimmed.startsWith(u';')) {
            // Splits at the first "=", so "Path=a=b" has the value "a=b"; a line beginning with
            // "=" gets no key and is only carried along.
            const qsizetype eq = trimmed.indexOf(u'=');
            if (eq > 0) {
                line.key = trimmed.left(eq).trimmed();
                line.value = trimmed.mid(eq + 1).trimmed();
            }
        }
        sections_.last().lines.append(line);
    }
}

QByteArray IniFile::serialize() const
{
    QString out;
    for (int i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (i > 0)
            out += s.header + u'\n';
        for (const Line& line : s.lines)
            out += line.text + u'\n';
    }
    return out.toUtf8();
}

void IniFile::save()
{
    const WholeFileResult written = writeFileWhole(fileName_, serialize());
    if (!written)
        throw IniFileError(QStringLiteral("Unable to write to ") + fileName_ + QStringLiteral(": ") + written.reason);
}

int IniFile::findSection(const QString& name) const
{
    // Entry 0 holds the lines before the first header and is no section, though its empty name
    // would match a request for an empty one.
    for (int i = 1; i < sections_.size(); ++i)
        if (sameName(sections_[i].name, name.trimmed()))
            return i;
    return -1;
}

int IniFile::findKey(const Section& section, const QString& key)
{
    const QString wanted = key.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < section.lines.size(); ++i)
        if (!section.lines[i].key.isEmpty() && sameName(section.lines[i].key, wanted))
            return i;
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    if (s < 0)
        return std::nullopt;
    const int k = findKey(sections_[s], key);
    if (k < 0)
        return std::nullopt;
    return unquoted(sections_[s].lines[k].value);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

// Builds the number in 64 bits and checks the limit after each digit, so a long run of digits is
// refused before it can overflow.
std::optional<int> IniFile::parseInteger(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    int base = 10;
    if (t.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    } else if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    }
    if (i >= t.size())
        return std::nullopt;
    qint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const int digit = t[i].isDigit() && t[i].unicode() < 128 ? t[i].unicode() - '0'
                        : base == 16 && t[i].toLower() >= u'a' && t[i].toLower() <= u'f' ? t[i].toLower().unicode() - 'a' + 10
                        : -1;
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Hexadecimal fills all 32 bits ("$FFFFFFFF" is -1); decimal must fit.
        if (magnitude > (base == 16 ? qint64(0xFFFFFFFF) : qint64(2147483648)))
            return std::nullopt;
    }
    // The negation is done unsigned, because the lowest int has no positive counterpart:
    // "-$80000000" gives -2147483648, and "-0x10" gives -16.
    if (base == 16) {
        const auto bits = static_cast<qint32>(static_cast<quint32>(magnitude));
        return negative ? static_cast<int>(0u - static_cast<quint32>(bits)) : bits;
    }
    // The loop lets 2147483648 through for the sake of "-2147483648"; without the minus sign it is
    // refused below.
    if (negative)
        return static_cast<int>(-magnitude);
    if (magnitude > 2147483647)
        return std::nullopt;
    return static_cast<int>(magnitude);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const auto text = value(section, key);
    if (!text)
        return defaultValue;
    return parseInteger(*text).value_or(defaultValue);
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return value(section, key).has_value();
}

QStringList IniFile::sections() const
{
    QStringList names;
    // A name is listed only where findSection returns this very index, which drops later copies.
    for (int i = 1; i < sections_.size(); ++i)
        if (findSection(sections_[i].name) == i)
            names.append(sections_[i].name);
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    const int s = findSection(section);
    if (s < 0)
        return names;
    for (const Line& line : sections_[s].lines)
        if (!line.key.isEmpty() && !names.contains(line.key, Qt::CaseInsensitive))
            names.append(line.key);
    return names;
}

// Changes start from the file as it is now, so that keys written by another
// program since this object read the file survive. A file that exists but
// cannot be read is not replaced: its contents would be lost.
void IniFile::refreshForChange()
{
    if (QFileInfo::exists(fileName_) && !QFileInfo(fileName_).isReadable()) {
        QFile file(fileName_);
        const QString why = file.open(QIODevice::ReadOnly) ? QString() : QStringLiteral(": ") + file.errorString();
        throw IniFileError(QStringLiteral("Unable to write to ") + fileName_ + why);
    }
    reload();
}

void IniFile::beginChange()
{
    // Within a batch the file is not read again, as that would throw away the changes gathered so
    // far.
    if (batchDepth_ == 0)
        refreshForChange();
}

void IniFile::endChange()
{
    if (batchDepth_ > 0)
        batchChanged_ = true;
    else
        save();
}

IniFile::Batch::Batch(IniFile& file) : file_(file)
{
    if (file_.batchDepth_ == 0) {
        file_.refreshForChange();
        file_.batchChanged_ = false;
    }
    ++file_.batchDepth_;
}

IniFile::Batch::~Batch()
{
    if (!open_)
        return;
    // Abandoned: what was gathered is dropped and the file is read as it is.
    if (--file_.batchDepth_ == 0 && file_.batchChanged_) {
        file_.batchChanged_ = false;
        // The destructor may run while an exception is already under way, and a second one leaving
        // it would end the program.
        try {
            file_.reload();
        } catch (...) {
        }
    }
}

void IniFile::Batch::commit()
{
    if (!open_)
        return;
    // Closed before saving, so that when save raises its error the destructor does not lower the
    // depth a second time.
    open_ = false;
    if (--file_.batchDepth_ == 0 && file_.batchChanged_) {
        file_.batchChanged_ = false;
        file_.save();
    }
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    beginChange();
    const QString name = key.trimmed();
    const QString text = oneLine(value);
    int s = findSection(section);
    if (s < 0) {
        Section& last = sections_.last();
        const bool fileEmpty = sections_.size() == 1 && last.lines.isEmpty();
        // Sets the new section off with a blank line, unless the file is empty or already ends in
        // one.
        if (!fileEmpty && (last.lines.isEmpty() || !last.lines.last().text.trimmed().isEmpty()))
            last.lines.append(Line{});
        const QString sectionName = section.trimmed();
        sections_.append(Section{sectionName, u'[' + sectionName + u']', {}});
        s = sections_.size() - 1;
    }
    Section& target = sections_[s];
    const int k = findKey(target, name);
    if (k >= 0) {
        // The key keeps its stored spelling, but blanks around "=" are lost: "Key = 1" becomes
        // "Key=1" even when the value is the same.
        Line& line = target.lines[k];
        // The same value again leaves the file as it is (no write).
        if (line.text == line.key + u'=' + text)
            return;
        line.value = text.trimmed();
        line.text = line.key + u'=' + text;
    } else {
        // Steps back over blank lines at the section's end, so that the gap before the next header
        // stays: after "A=1" and one blank line, at goes from 2 to 1.
        qsizetype at = target.lines.size();
        while (at > 0 && target.lines[at - 1].text.trimmed().isEmpty())
            --at;
        target.lines.insert(at, Line{name + u'=' + text, name, text.trimmed()});
    }
    endChange();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::eraseSection(const QString& section)
{
    beginChange();
    bool changed = false;
    // Looked up afresh after each removal, since indexes shift and a remaining copy would become
    // the one that counts.
    for (int s = findSection(section); s >= 0; s = findSection(section)) {
        sections_.removeAt(s);
        changed = true;
    }
    if (changed)
        endChange();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    beginChange();
    bool changed = false;
    for (int s = 1; s < sections_.size(); ++s) {
        if (!sameName(sections_[s].name, section.trimmed()))
            continue;
        // Duplicates go too: removing only the first would let the next one take effect.
        for (int k = findKey(sections_[s], key); k >= 0; k = findKey(sections_[s], key)) {
            sections_[s].lines.removeAt(k);
            changed = true;
        }
    }
    // Without a removal nothing is saved, so deleting a missing key does not create a file.
    if (changed)
        endChange();
}

} // namespace qm
