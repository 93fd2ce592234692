#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <atomic>
#include <utility>

namespace qm {

// A free-length text field of a record (notes, descriptions): Windows-1252
// bytes kept exactly as they are stored in the data file. A company holds such
// fields by the hundred thousand, most of them empty and many repeating one
// another (a line's description is its item's), so the field is one pointer:
// null for an empty text, otherwise a block holding the size and the bytes
// that never changes once made. A copy shares the block, on any thread;
// giving the field another text puts another block in its place.
class RecordText
{
  public:
    RecordText() noexcept = default;
    RecordText(QByteArrayView bytes) : block_(make(bytes)) {}
    RecordText(const QByteArray& bytes) : block_(make(QByteArrayView(bytes))) {}
    RecordText(const char* text) : block_(make(QByteArrayView(text))) {} // up to its zero
    RecordText(const RecordText& other) noexcept : block_(other.block_) { retain(block_); }
    RecordText(RecordText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    ~RecordText() { release(block_); }

    RecordText& operator=(const RecordText& other) noexcept
    {
        RecordText(other).swap(*this);
        return *this;
    }
    RecordText& operator=(RecordText&& other) noexcept
    {
        RecordText(std::move(other)).swap(*this);
        return *this;
    }
    RecordText& operator=(QByteArrayView bytes) { return *this = RecordText(bytes); }
    RecordText& operator=(const QByteArray& bytes) { return *this = RecordText(bytes); }
    RecordText& operator=(const char* text) { return *this = RecordText(text); }

    void swap(RecordText& other) noexcept { std::swap(block_, other.block_); }
    void clear() noexcept { RecordText().swap(*this); }

    bool isEmpty() const noexcept { return !block_; }
    qsizetype size() const noexcept { return block_ ? block_->size : 0; }
    // The bytes, followed by a zero; an empty text gives an empty C string.
    const char* constData() const noexcept { return block_ ? bytesOf(block_) : ""; }
    const char* data() const noexcept { return constData(); }
    const char* begin() const noexcept { return constData(); }
    const char* end() const noexcept { return constData() + size(); }
    QByteArrayView view() const noexcept { return QByteArrayView(constData(), size()); }
    // A copy of the bytes, for callers that keep or change them.
    QByteArray toByteArray() const { return view().toByteArray(); }

    friend bool operator==(const RecordText& a, const RecordText& b) noexcept
    {
        return a.block_ == b.block_ || a.view() == b.view();
    }
    friend bool operator==(const RecordText& a, QByteArrayView b) noexcept { return a.view() == b; }
    friend bool operator==(const RecordText& a, const QByteArray& b) noexcept { return a.view() == b; }
    friend bool operator==(const RecordText& a, const char* b) noexcept
    {
        return a.view() == QByteArrayView(b);
    }

  private:
    struct Block
    {
        std::atomic<qint32> refs;
        qint32 size;
    };

    static const char* bytesOf(const Block* block) noexcept
    {
        return reinterpret_cast<const char*>(block + 1);
    }
    static Block* make(QByteArrayView bytes);
    static void retain(Block* block) noexcept
    {
        if (block) block->refs.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(Block* block) noexcept
    {
        if (block && block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(block);
    }
    static void destroy(Block* block) noexcept;

    Block* block_ = nullptr;
};
static_assert(sizeof(RecordText) == sizeof(void*));

} // namespace qm
