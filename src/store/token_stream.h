#pragma once

#include "core/day_dates.h"
#include "core/exception.h"
#include "core/money.h"
#include "store/record_text.h"
#include "store/short_string.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// A token of the data file: begin, end, section and field tokens are one byte.
using Token = quint8;

// The section end token and the end of the whole file.
constexpr Token EndSectionToken = 254;

// The type tag that follows a field token.
enum class ValueTag : quint8 {
    Byte = 1,
    Boolean = 2,
    LongInt = 3,
    Date = 4,
    Money = 5,
    ShortString = 7,
    BLongInt = 14,
    AnsiString = 16,
};

// Raised by the readers: a wrong tag, an empty string, or a stream that ends
// (or claims a string longer than what is left) before the value does.
class EIOStreamError : public Exception
{
  public:
    using Exception::Exception;
};

// What tells one file on disk from another, and a file from itself once
// written to: where it lies (device and inode), its size, and the times of
// its last write and last change.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at path now; none when it cannot be looked at.
std::optional<FileIdentity> FileIdentityOf(const QString& path);
// The same for the file an open descriptor reads.
std::optional<FileIdentity> FileIdentityOfDescriptor(int fd);

// The in-memory byte stream through which a company data file is read and
// written whole: position, size, raw reads and writes, file load and save, and
// the typed field readers and writers. Integers are little-endian.
class TIOStream
{
  public:
    TIOStream() = default;
    explicit TIOStream(QByteArray bytes) : data_(std::move(bytes)) {}

    // The stream.
    const QByteArray& Bytes() const { return data_; }
    qint64 Size() const { return fileSize_ < 0 ? data_.size() : fileSize_; }
    qint64 Position() const { return base_ + pos_; }
    void SetPosition(qint64 position); // clamped to 0..Size
    void SetSize(qint64 size);         // grows with zeros; position kept within
    void Clear();                      // empty, position 0
    qint64 Remaining() const { return Size() - Position(); }
    bool AtEnd() const { return Position() >= Size(); }

    // Up to count bytes from the position; the number actually read.
    qint64 Read(void* buffer, qint64 count);
    // Up to count bytes from at, the position left where it is; the number
    // actually read. A stream that maps a file or reads it through a window
    // reads them from the file: neither the mapping's pages nor the window
    // are touched. EIOStreamError when the file cannot be read.
    qint64 ReadAt(qint64 at, void* buffer, qint64 count) const;
    // Exactly count bytes or EIOStreamError.
    void ReadBuffer(void* buffer, qint64 count);
    // At the position, overwriting and growing as needed.
    void Write(const void* buffer, qint64 count);
    void Write(QByteArrayView bytes) { Write(bytes.data(), bytes.size()); }
    // Makes room for count bytes at the end, which the caller fills later
    // (their content is undefined until then), and moves past them; returns
    // where they start.
    qint64 Skip(qint64 count);

    // Whole-file load and save. A failure gives false and a message for the user
    // in errorText (when given).
    [[nodiscard]] bool LoadFromFile(const QString& path, QString* errorText = nullptr);
    [[nodiscard]] bool SaveToFile(const QString& path, QString* errorText = nullptr) const;
    // The whole file mapped into memory instead of copied, for reading it once
    // (a company being opened): its pages come from the system's file cache,
    // and those the reading has passed can be handed back (ReleasePassedBytes)
    // and are read from the file again if needed. Bytes() then lies in the
    // mapping: neither it nor a copy of it may outlive the stream. False when
    // the file cannot be opened or mapped (an empty file, for one); the
    // stream is then empty.
    [[nodiscard]] bool MapFile(const QString& path);
    // The file Bytes() lies in, as it was when mapped; none when not mapped.
    const std::optional<FileIdentity>& MappedFile() const { return mappedIdentity_; }

    // A stream that reads the file this one maps, at the same position, not
    // through the mapping but through a window of its own of some windowBytes
    // that is read from the file as the reading moves on: it costs none of
    // the mapping's pages, so there is nothing to give back after it, and
    // the bytes it reads lie in the processor's cache. For the threads that
    // read the pieces of a company at once. Such a stream is for reading;
    // its Bytes() are the window's. Of a stream that maps no file, a copy.
    static constexpr qint64 DefaultWindowBytes = qint64(256) << 10;
    TIOStream WindowedCopy(qint64 windowBytes = DefaultWindowBytes) const;
    bool ReadsThroughWindow() const { return fileSize_ >= 0; }
    // Gives back to the system whatever pages of the mapping anything has
    // read so far; they are read from the file again when needed. For a
    // file read through windows, whose mapping holds only the pages read
    // of its header, its ends and the like, each of which the system may fill
    // with many more of the file's pages than were asked for. Nothing for a
    // stream that maps no file.
    void GiveBackMappedPages() const;

    // Raw little-endian integers (file header, embedded CRC).
    quint8 ReadUInt8();
    qint32 ReadInt32()
    {
        need(4, "ReadInt32");
        return qint32(takeLE<quint32>());
    }
    qint64 ReadInt64()
    {
        need(8, "ReadInt64");
        return qint64(takeLE<quint64>());
    }
    void WriteUInt8(quint8 value);
    void WriteInt32(qint32 value);
    void WriteInt64(qint64 value);

    // Writers: nothing is written for a zero, False or empty value.
    void WriteToken(Token token);
    void WriteBooleanValue(Token token, bool flag);
    void WriteByteValue(Token token, quint8 value);
    void WriteLongIntValue(Token token, qint32 value);
    void WriteDateValue(Token token, Date value);
    void WriteMoneyValue(Token token, Money value);
    void WriteShortStringValue(Token token, QByteArrayView text); // at most 255 bytes are written
    template <int N> void WriteShortStringValue(Token token, const ShortString<N>& text)
    {
        WriteShortStringValue(token, text.view());
    }
    void WriteAnsiStringValue(Token token, QByteArrayView text);
    void WriteBLongIntValue(Token token, quint8 index, qint32 value);

    // Readers: ReadToken takes the next byte; the value readers check the tag
    // first and raise EIOStreamError with the program's texts.
    Token ReadToken()
    {
        if (pos_ >= releaseAt_) [[unlikely]]
            releasePassedBytes();
        need(1, "ReadToken");
        return Token(data_.constData()[pos_++]);
    }

    // For a stream read once from here to its end and then dropped (a company
    // being opened): the memory of the bytes the reading has passed goes back
    // to the system as it goes, so that the file and the records read from it
    // are never held whole at the same time. Bytes of a mapped file are read
    // again from the file when needed; bytes the stream owns read as zero
    // after. Nothing is given back while the bytes are shared with anyone else.
    // A stream reading through a window holds no more than its window: this
    // does nothing there.
    void ReleasePassedBytes()
    {
        if (ReadsThroughWindow()) return;
        releaseAt_ = pos_;
        releasedTo_ = pos_;
    }
    bool ReleasesPassedBytes() const { return releaseAt_ != std::numeric_limits<qint64>::max(); }
    // Gives back at once what the reading passed since the last time, rather
    // than when it next passes a step's worth: for a reading that ends here.
    // A stream reading through a window gives back the window, which is read
    // again should the reading go on.
    void ReleasePassedBytesNow()
    {
        if (ReadsThroughWindow())
            dropWindow();
        else if (ReleasesPassedBytes())
            releasePassedBytes();
    }
    // The CRC (as the data file's) of the bytes from the position at
    // StartCRCOfPassedBytes up to the position at EndCRCOfPassedBytes. Worked
    // out as the reading passes the bytes, before they are given back: it
    // costs no second read.
    void StartCRCOfPassedBytes();
    quint32 EndCRCOfPassedBytes();
    // The value readers below are read for every field of every record of a
    // company; they are written out here so that reading a record costs no
    // call per field.
    void CheckValueTag(ValueTag expected, const char* readerName)
    {
        need(1, readerName);
        const quint8 tag = quint8(data_.constData()[pos_++]);
        if (tag != quint8(expected)) [[unlikely]]
            wrongTag(tag, readerName);
    }
    bool ReadBooleanValue()
    {
        CheckValueTag(ValueTag::Boolean, "ReadBooleanValue");
        return true;
    }
    quint8 ReadByteValue()
    {
        CheckValueTag(ValueTag::Byte, "ReadByteValue");
        need(1, "ReadByteValue");
        return quint8(data_.constData()[pos_++]);
    }
    qint32 ReadLongIntValue()
    {
        CheckValueTag(ValueTag::LongInt, "ReadLongIntValue");
        need(4, "ReadLongIntValue");
        return qint32(takeLE<quint32>());
    }
    Date ReadDateValue()
    {
        CheckValueTag(ValueTag::Date, "ReadDateValue");
        need(4, "ReadDateValue");
        return Date(qint32(takeLE<quint32>()));
    }
    Money ReadMoneyValue()
    {
        CheckValueTag(ValueTag::Money, "ReadMoneyValue");
        need(8, "ReadMoneyValue");
        return Money(qint64(takeLE<quint64>()));
    }
    // Up to 255 bytes; a record field then keeps what fits its capacity.
    void ReadShortStringValue(QByteArray& text);
    template <int N> void ReadShortStringValue(ShortString<N>& text) { text.assign(ReadShortStringBytes()); }
    // The bytes of a ShortString value in place, valid until the stream
    // reads on (a window may move) and while the stream is.
    QByteArrayView ReadShortStringBytes();
    // A text equal to one read before from the same stream shares its block
    // (line descriptions repeat their item's).
    void ReadAnsiStringValue(RecordText& text);
    qint32 ReadBLongIntValue(quint8& index);

  private:
    void need(qint64 count, const char* readerName)
    {
        if (count > qint64(data_.size()) - pos_) [[unlikely]]
            moreBytes(count, readerName);
    }
    // Moves the window on to hold count bytes from the position; the end of
    // the stream where there are not that many.
    void moreBytes(qint64 count, const char* readerName);
    // The window moved to the file's bytes from at on, at least count of
    // them; what the reading passed in the window before is in the CRC.
    void moveWindow(qint64 at, qint64 count);
    void loadWindow(qint64 at, qint64 count);
    void dropWindow();
    [[noreturn]] void endOfStream(const char* readerName) const;
    [[noreturn]] void wrongTag(quint8 tag, const char* readerName) const;
    // The little-endian integer at the position, which the caller made sure
    // is there; the position moves past it.
    template <class U> U takeLE()
    {
        U value;
        std::memcpy(&value, data_.constData() + pos_, sizeof value);
        pos_ += qint64(sizeof value);
        return qFromLittleEndian(value);
    }
    void releasePassedBytes();
    void foldPassedBytes();

    QByteArray data_;
    qint64 pos_ = 0;
    // A stream reading through a window (see WindowedCopy) holds the file's
    // bytes from base_ on in data_, counts pos_ from there, and knows the
    // file is fileSize_ long; any other has base_ 0 and fileSize_ -1.
    qint64 base_ = 0;
    qint64 fileSize_ = -1;
    qint64 windowBytes_ = 0;
    // The file data_ lies in when mapped; unmapped when the last copy goes.
    std::shared_ptr<QFile> mapped_;
    std::optional<FileIdentity> mappedIdentity_;
    // The texts last read, by a hash of their bytes; filled on the first read.
    std::vector<RecordText> recentTexts_;
    // Where ReadToken next gives back the passed bytes, and up to where it has.
    qint64 releaseAt_ = std::numeric_limits<qint64>::max();
    qint64 releasedTo_ = 0;
    // The CRC of the passed bytes, up to where it has been worked out.
    quint32 passedCRC_ = 0;
    qint64 passedCRCTo_ = -1;
};

} // namespace qm
