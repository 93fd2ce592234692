#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace qm {

// Raised when an INI file cannot be written. The text is the one shown to the
// user: "Unable to write to " + the file name, then ": " and the system's
// reason ("No space left on device").
class IniFileError : public std::runtime_error
{
public:
    explicit IniFileError(const QString& text);
    const QString& text() const { return text_; }

private:
    QString text_;
};

// An INI file with the behaviour of Windows private-profile files, which is
// what the program's INI files are:
// - section and key names compare without regard to case and keep the case
//   they were first written with;
// - blanks around names and values do not count; a value in matching double
//   or single quotes reads without them;
// - when a key (or a section) appears twice, the first one counts;
// - a new key goes to the end of its section, a new section to the end of the
//   file; "\" and blanks are ordinary characters in section names;
// - lines starting with ";" are comments and are kept as they stand.
// The file is read as UTF-8 (a byte-order mark and CRLF line ends are
// accepted) and written as UTF-8 with LF line ends.
//
// Every change goes to the file at once: the file is read again, changed and
// written through a temporary file that replaces it, so a crash never leaves a
// half-written file and a key written by another program in the meantime is
// kept. A missing file reads as empty; the first write creates it (not its
// folder). Write failures raise IniFileError.
class IniFile
{
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return fileName_; }

    // Reads the file again (changes made by others since the last read).
    void reload();

    // The value, or nothing when the section or the key is missing. An empty
    // value is there: "Key=" gives an empty text.
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;

    // An integer in decimal, with an optional sign, or hexadecimal after "0x"
    // or "$" (up to 32 bits); anything else, a missing key and a number out of
    // range give the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    static std::optional<int> parseInteger(const QString& text);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Section names and a section's key names, in file order, as stored,
    // each name once.
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Line breaks in a value are written as blanks: a value is one line.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // Removes the section (every copy of it) with its keys; nothing when missing.
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Gathers the changes of a whole object or section and writes the file
    // once, at commit, still through a temporary file. A batch that ends
    // without commit (an exception on the way) writes nothing, so a section
    // is never left half-written. Nested batches make one.
    class Batch
    {
    public:
        explicit Batch(IniFile& file);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();

    private:
        IniFile& file_;
        bool open_ = true;
    };

private:
    struct Line
    {
        QString text;  // the line as read or as it will be written
        QString key;   // trimmed key name; empty for comments, blanks and junk
        QString value; // trimmed value
    };
    struct Section
    {
        QString name;      // as stored; empty for the lines before the first section
        QString header;    // the header line as read
        QList<Line> lines;
    };

    void parse(const QByteArray& bytes);
    QByteArray serialize() const;
    void save();
    void refreshForChange();
    void beginChange();
    void endChange();
    int findSection(const QString& name) const;
    static int findKey(const Section& section, const QString& key);

    QString fileName_;
    QList<Section> sections_;
    int batchDepth_ = 0;
    bool batchChanged_ = false;
};

} // namespace qm
