/*
 * Reads and writes a stream of values in data_, which is memory of its own, a whole file mapped
 * in, or a window moved along such a file. Readers call need before they take bytes; with a window
 * that may load another part of the file, so pos_ counts from base_, the file position of the
 * window's first byte. A CRC can run over the passed bytes; they are folded in late, so this must
 * happen before the window moves or pages are given back. Tagged values are written as token, tag
 * and little-endian content, with zero, false and empty ones left out.
 */
#include "store/token_stream.h"

#include "platform/whole_file.h"
#include "store/file_crc.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

const char* const UnitName = "IOStream";

QString streamError(const char* readerName, const QString& what)
{
    return QStringLiteral("%1 %2 Error: %3").arg(QLatin1String(UnitName), QLatin1String(readerName), what);
}

// A read of the file that stopped at position at: error is the system's
// errno, or 0 where the file ended there.
[[noreturn]] void raiseFileNotRead(qint64 at, int error)
{
    const QString why = error ? QString::fromLocal8Bit(std::strerror(error))
                              : QStringLiteral("the file ends at position %1").arg(at);
    throw EIOStreamError(streamError("Read", QStringLiteral("The file could not be read: %1").arg(why)));
}

// Which of the recent texts' slots a text of the given bits' worth takes: a
// quick mix of its bytes eight at a time, its highest bits. Only whether a
// text is shared depends on it, never what is read.
size_t recentTextSlot(QByteArrayView bytes, int bits)
{
    constexpr quint64 Odd = 0x9E3779B97F4A7C15ull;
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    // The length starts the mix because the last bytes are padded with zeros: a text "A" and one
    // of "A" with a zero byte behind it fill the same word and differ only here.
    quint64 mix = quint64(left) * Odd;
    for (; left >= 8; at += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        mix = (std::rotl(mix, 5) ^ word) * Odd;
    }
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, at, size_t(left));
        mix = (std::rotl(mix, 5) ^ word) * Odd;
    }
    // With 12 bits the shift is 52 and the result 0 to 4095, so it fits a table of 4096 slots.
    return size_t(mix >> (64 - bits));
}

void putLE(char* out, quint64 value, int bytes)
{
    // Lowest byte first, whatever the processor's own order: 300 in four bytes becomes 2C 01 00
    // 00.
    for (int i = 0; i < bytes; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
}

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

} // namespace

std::optional<FileIdentity> FileIdentityOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return identityOf(st);
}

// Asks about the open file itself, so the answer holds even when its name has since gone to
// another file.
std::optional<FileIdentity> FileIdentityOfDescriptor(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return identityOf(st);
}

void TIOStream::SetPosition(qint64 position)
{
    if (!ReadsThroughWindow()) {
        pos_ = qBound<qint64>(0, position, data_.size());
        return;
    }
    position = qBound<qint64>(0, position, fileSize_);
    // The window's end still counts as inside: with base_ 1000 and 100 bytes loaded, position 1100
    // only sets pos_ to 100, and 1101 loads a new window.
    if (position < base_ || position > base_ + data_.size()) moveWindow(position, 0);
    pos_ = position - base_;
}

// The copy shares the open file but not the mapped bytes. It starts at this stream's position with
// an empty window, so its first read loads one. A stream without a mapped file is simply copied.
TIOStream TIOStream::WindowedCopy(qint64 windowBytes) const
{
    TIOStream copy(*this);
    if (!mapped_) return copy;
    copy.data_ = QByteArray();
    copy.data_.reserve(windowBytes);
    copy.fileSize_ = data_.size();
    copy.windowBytes_ = std::max<qint64>(windowBytes, 1);
    copy.base_ = pos_;
    copy.pos_ = 0;
    copy.releaseAt_ = std::numeric_limits<qint64>::max();
    copy.releasedTo_ = 0;
    return copy;
}

// Drops the mapped pages from memory without losing content: the mapping is not written to, so a
// page touched later is read from the file again. A window is left alone, being ordinary memory
// that could not be refilled that way.
void TIOStream::GiveBackMappedPages() const
{
    if (!mapped_ || ReadsThroughWindow() || data_.isEmpty()) return;
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const auto start = quintptr(data_.constData());
    const quintptr from = start / page * page;
    const quintptr to = (start + quintptr(data_.size()) + page - 1) / page * page;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void TIOStream::moreBytes(qint64 count, const char* readerName)
{
    // Without a window data_ already holds all there is, so a lack of bytes is the end of the
    // stream.
    if (!ReadsThroughWindow() || count > Remaining()) endOfStream(readerName);
    moveWindow(Position(), count);
}

void TIOStream::moveWindow(qint64 at, qint64 count)
{
    if (passedCRCTo_ >= 0 && at > Position()) {
        // Bytes passed over are passed all the same: they are read for the
        // CRC a window at a time.
        for (;;) {
            // With 100-byte windows, a jump from 90 in the window at 0 to 250 folds up to 100,
            // loads 100 and folds to 200, then loads 200 and folds to 250. Bytes folded earlier
            // are not counted twice.
            pos_ = std::min<qint64>(data_.size(), at - base_);
            if (Position() > passedCRCTo_) foldPassedBytes();
            if (at <= base_ + data_.size()) break;
            loadWindow(base_ + data_.size(), 0);
        }
    } else if (passedCRCTo_ >= 0 && Position() > passedCRCTo_) {
        foldPassedBytes();
    }
    loadWindow(at, count);
}

void TIOStream::dropWindow()
{
    // Folding needs the bytes that are about to be freed. After that base_ takes over the whole
    // position before pos_ is zeroed, so reading goes on at the same place.
    if (passedCRCTo_ >= 0 && Position() > passedCRCTo_) foldPassedBytes();
    base_ = Position();
    pos_ = 0;
    data_ = QByteArray();
}

void TIOStream::loadWindow(qint64 at, qint64 count)
{
    // A single value may be longer than the window: with 4096 set and 10000 asked for, 10000 are
    // loaded. Near the end of the file only what is left is taken.
    const qint64 length = std::min(std::max(windowBytes_, count), fileSize_ - at);
    data_.resize(length);
    int error = 0;
    const qint64 read = readFileAt(mapped_->handle(), at, data_.data(), length, error);
    base_ = at;
    pos_ = 0;
    // The half-filled window is emptied before the exception, so nobody can read bytes that never
    // arrived.
    if (read < length) {
        data_.clear();
        raiseFileNotRead(at + read, error);
    }
}

void TIOStream::SetSize(qint64 size)
{
    if (size < 0) size = 0;
    const qint64 old = data_.size();
    data_.resize(size);
    // QByteArray::resize leaves the added bytes undefined, so they are zeroed here.
    if (size > old) std::memset(data_.data() + old, 0, size_t(size - old));
    if (pos_ > size) pos_ = size;
}

void TIOStream::Clear()
{
    // The bytes go before the file, because data_ may point into its mapping, which ends with the
    // last owner of the QFile.
    data_.clear();
    mapped_.reset();
    mappedIdentity_.reset();
    pos_ = 0;
    base_ = 0;
    fileSize_ = -1;
    windowBytes_ = 0;
    releaseAt_ = std::numeric_limits<qint64>::max();
    releasedTo_ = 0;
    passedCRC_ = 0;
    passedCRCTo_ = -1;
}

qint64 TIOStream::Read(void* buffer, qint64 count)
{
    // Asking for more than is left is no error here: the count is cut, and 0 is returned at the
    // end or for a negative count.
    const qint64 n = qBound<qint64>(0, count, Remaining());
    if (n <= 0) return 0;
    need(n, "Read");
    std::memcpy(buffer, data_.constData() + pos_, size_t(n));
    pos_ += n;
    return n;
}

// Reads elsewhere without moving the position or the window. With a mapped file it goes through
// the file handle, so a failed read arrives as an exception. With 100 bytes in all, 20 asked for
// at 90 give 10.
qint64 TIOStream::ReadAt(qint64 at, void* buffer, qint64 count) const
{
    const qint64 n = qBound<qint64>(0, count, Size() - std::max<qint64>(at, 0));
    if (n <= 0 || at < 0) return 0;
    if (!mapped_) {
        std::memcpy(buffer, data_.constData() + at, size_t(n));
        return n;
    }
    int error = 0;
    const qint64 read = readFileAt(mapped_->handle(), at, static_cast<char*>(buffer), n, error);
    if (read < n) raiseFileNotRead(at + read, error);
    return n;
}

void TIOStream::endOfStream(const char* readerName) const
{
    throw EIOStreamError(
        streamError(readerName, QStringLiteral("Unexpected end of stream at position %1").arg(Size())));
}

void TIOStream::StartCRCOfPassedBytes()
{
    passedCRC_ = 0;
    // Only the place is marked. passedCRCTo_ is the stream position up to which bytes are already
    // in the CRC, and -1 means that none is running.
    passedCRCTo_ = Position();
}

void TIOStream::foldPassedBytes()
{
    // Everything since the last fold must still be in data_: with base_ 1000, folded to 1040 and
    // now at 1100, it takes 60 bytes from offset 40.
    UpdateCRC32(passedCRC_, data_.constData() + (passedCRCTo_ - base_), Position() - passedCRCTo_);
    passedCRCTo_ = Position();
}

quint32 TIOStream::EndCRCOfPassedBytes()
{
    if (passedCRCTo_ < 0 || Position() < passedCRCTo_)
        throw EIOStreamError(QStringLiteral("The CRC of the passed bytes was not started here"));
    foldPassedBytes();
    passedCRCTo_ = -1;
    return passedCRC_;
}

void TIOStream::releasePassedBytes()
{
    // Whole pages only, two megabytes at a time: several streams may be
    // reading one file at once, and each giving back makes every processor
    // running one of them forget the pages, which in smaller steps costs an
    // open more than reading the records.
    constexpr qint64 Step = qint64(2) << 20;
    // The CRC needs the bytes before their pages go.
    if (passedCRCTo_ >= 0 && pos_ > passedCRCTo_) foldPassedBytes();
    releaseAt_ = pos_ + Step;
    // Memory of its own cannot be read back once given up: those pages then read as zeros. A
    // buffer shared with another holder is therefore left whole.
    if (!mapped_ && !data_.isDetached()) return;
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const auto start = quintptr(data_.constData());
    // The start is rounded up and the end down, so a page only partly passed stays. With pages of
    // 4096, data_ at 8208 and pos_ 10000, the range is 12288 to 16384; releasedTo_ becomes 8176
    // and the next call goes on from 16384.
    const quintptr from = (start + quintptr(releasedTo_) + page - 1) / page * page;
    const quintptr to = (start + quintptr(pos_)) / page * page;
    if (to <= from) return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    releasedTo_ = qint64(to - start);
}

void TIOStream::ReadBuffer(void* buffer, qint64 count)
{
    // All or nothing, unlike Read: too few bytes throw before anything is copied.
    need(count, "ReadBuffer");
    Read(buffer, count);
}

void TIOStream::Write(const void* buffer, qint64 count)
{
    if (count <= 0) return;
    const qint64 end = pos_ + count;
    // Bytes already there are overwritten and only the excess lengthens the stream: 4 bytes
    // written at 8 of 10 make it 12. The source must not lie in data_, which may move here.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, size_t(count));
    pos_ = end;
}

// Makes room at the end, wherever the position was, and returns where the gap begins so that it
// can be filled later. The new bytes are undefined until written.
qint64 TIOStream::Skip(qint64 count)
{
    pos_ = data_.size();
    const qint64 start = pos_;
    if (count > 0) {
        data_.resize(start + count);
        pos_ = start + count;
    }
    return start;
}

bool TIOStream::LoadFromFile(const QString& path, QString* errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText) *errorText = file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (errorText) *errorText = file.errorString();
        return false;
    }
    // Cleared only once the whole file has been read, so a failed load leaves the old content in
    // place.
    Clear();
    data_ = std::move(bytes);
    return true;
}

bool TIOStream::MapFile(const QString& path)
{
    // Cleared first, so a failed mapping leaves an empty stream. An empty file also answers false,
    // as there is nothing to map.
    Clear();
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) return false;
    // Taken from the file opened, not its name: the name may meanwhile be
    // given to another file.
    struct stat st;
    if (::fstat(file->handle(), &st) != 0) return false;
    const qint64 size = file->size();
    uchar* bytes = size > 0 ? file->map(0, size, QFileDevice::MapPrivateOption) : nullptr;
    if (!bytes) return false;
    // Read from start to end: the system may read ahead.
    madvise(bytes, size_t(size), MADV_SEQUENTIAL);
    // Pages rather than huge pages: the reading gives back what it passed a
    // little at a time, and several readers each hold a place of their own.
    madvise(bytes, size_t(size), MADV_NOHUGEPAGE);
    // Nothing is copied: data_ points into the mapping, so mapped_ must hold the file open as long
    // as the bytes are used.
    data_ = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), size);
    mapped_ = std::move(file);
    mappedIdentity_ = identityOf(st);
    return true;
}

bool TIOStream::SaveToFile(const QString& path, QString* errorText) const
{
    // Written through a temporary file and renamed, so an existing file is
    // either replaced whole or left as it was.
    WholeFileWriter file(path);
    // The commit is reached only after every byte was written; a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(data_) != data_.size() || !file.commit()) {
        if (errorText) *errorText = file.errorString();
        return false;
    }
    return true;
}

quint8 TIOStream::ReadUInt8()
{
    need(1, "ReadUInt8");
    return quint8(data_.constData()[pos_++]);
}

void TIOStream::WriteUInt8(quint8 value)
{
    Write(&value, 1);
}

// Has no token to be missed by, so unlike the tagged values a zero is written too.
void TIOStream::WriteInt32(qint32 value)
{
    char b[4];
    putLE(b, quint32(value), 4);
    Write(b, 4);
}

void TIOStream::WriteInt64(qint64 value)
{
    char b[8];
    putLE(b, quint64(value), 8);
    Write(b, 8);
}

void TIOStream::WriteToken(Token token)
{
    WriteUInt8(token);
}

void TIOStream::WriteBooleanValue(Token token, bool flag)
{
    // The token's presence is the value: true takes two bytes without content, and false takes
    // none.
    if (!flag) return;
    const char b[2] = {char(token), char(ValueTag::Boolean)};
    Write(b, 2);
}

void TIOStream::WriteByteValue(Token token, quint8 value)
{
    if (value == 0) return;
    const char b[3] = {char(token), char(ValueTag::Byte), char(value)};
    Write(b, 3);
}

void TIOStream::WriteLongIntValue(Token token, qint32 value)
{
    // A missing token stands for zero. Token 42 with 300 gives 42, the tag, then 2C 01 00 00.
    if (value == 0) return;
    char b[6] = {char(token), char(ValueTag::LongInt)};
    putLE(b + 2, quint32(value), 4);
    Write(b, 6);
}

void TIOStream::WriteDateValue(Token token, Date value)
{
    if (value == 0) return;
    char b[6] = {char(token), char(ValueTag::Date)};
    putLE(b + 2, quint32(value), 4);
    Write(b, 6);
}

void TIOStream::WriteMoneyValue(Token token, Money value)
{
    if (value == 0) return;
    char b[10] = {char(token), char(ValueTag::Money)};
    putLE(b + 2, quint64(value), 8);
    Write(b, 10);
}

void TIOStream::WriteShortStringValue(Token token, QByteArrayView text)
{
    // The length has one byte, so a text is cut at 255. An empty one is left out, and the reader
    // refuses a zero length.
    const qsizetype len = qMin<qsizetype>(text.size(), 255);
    if (len == 0) return;
    const char b[3] = {char(token), char(ValueTag::ShortString), char(len)};
    Write(b, 3);
    Write(text.data(), len);
}

void TIOStream::WriteAnsiStringValue(Token token, QByteArrayView text)
{
    if (text.size() < 1) return;
    char b[6] = {char(token), char(ValueTag::AnsiString)};
    putLE(b + 2, quint32(text.size()), 4);
    Write(b, 6);
    Write(text.data(), text.size());
}

void TIOStream::WriteBLongIntValue(Token token, quint8 index, qint32 value)
{
    // As zeros are left out, the index byte has to tell the reader which value this is.
    if (value == 0) return;
    char b[7] = {char(token), char(ValueTag::BLongInt), char(index)};
    putLE(b + 3, quint32(value), 4);
    Write(b, 7);
}

void TIOStream::wrongTag(quint8 tag, const char* readerName) const
{
    throw EIOStreamError(streamError(readerName, QStringLiteral("Unexpected op code %1").arg(tag)));
}

void TIOStream::ReadShortStringValue(QByteArray& text)
{
    text = ReadShortStringBytes().toByteArray();
}

// The result points into data_ and holds only until the window moves or the stream changes;
// ReadShortStringValue makes a copy for longer use.
QByteArrayView TIOStream::ReadShortStringBytes()
{
    CheckValueTag(ValueTag::ShortString, "ReadShortStringValue");
    need(1, "ReadShortStringValue");
    const int len = quint8(data_.constData()[pos_++]);
    if (len == 0)
        throw EIOStreamError(
            streamError("ReadShortStringValue", QStringLiteral("ShortString length byte is zero")));
    need(len, "ReadShortStringValue");
    // Taken only after need, which may have loaded another window and changed both data_ and pos_.
    const QByteArrayView bytes(data_.constData() + pos_, len);
    pos_ += len;
    return bytes;
}

void TIOStream::ReadAnsiStringValue(RecordText& text)
{
    // Emptied first, so a read that throws leaves no earlier text behind.
    text.clear();
    CheckValueTag(ValueTag::AnsiString, "ReadAnsiStringValue");
    need(4, "ReadAnsiStringValue");
    const qint32 len = ReadInt32();
    if (len == 0)
        throw EIOStreamError(streamError("ReadAnsiStringValue", QStringLiteral("AnsiString length is zero")));
    // A damaged file must not make us allocate what is not there.
    if (len < 0)
        throw EIOStreamError(
            streamError("ReadAnsiStringValue", QStringLiteral("AnsiString length %1 is invalid").arg(len)));
    if (len > Remaining())
        throw EIOStreamError(
            streamError("ReadAnsiStringValue",
                        QStringLiteral("AnsiString length %1 is beyond the end of the stream").arg(len)));
    need(len, "ReadAnsiStringValue");
    const QByteArrayView bytes(data_.constData() + pos_, len);
    pos_ += len;
    // One slot per hash: a text seen again while its slot still holds it is
    // shared, anything else is copied and takes the slot.
    constexpr int SlotBits = 12;
    if (recentTexts_.empty()) recentTexts_.resize(size_t(1) << SlotBits);
    RecordText& recent = recentTexts_[recentTextSlot(bytes, SlotBits)];
    // The bytes themselves are compared, so two texts falling into one slot cost a copy but are
    // never mixed up.
    if (recent.view() != bytes) recent = bytes;
    text = recent;
}

qint32 TIOStream::ReadBLongIntValue(quint8& index)
{
    CheckValueTag(ValueTag::BLongInt, "ReadBLongIntValue");
    // One check covers the index byte and the four bytes of the value.
    need(5, "ReadBLongIntValue");
    index = quint8(data_.constData()[pos_++]);
    return ReadInt32();
}

} // namespace qm
