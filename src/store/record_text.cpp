/*
 * Makes and frees the blocks behind record texts, each a single allocation of header, bytes and
 * closing zero.
 */
#include "store/record_text.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace qm {

RecordText::Block* RecordText::make(QByteArrayView bytes)
{
    if (bytes.isEmpty()) return nullptr;
    // The data file gives a text's length four bytes.
    if (bytes.size() > std::numeric_limits<qint32>::max())
        throw std::length_error("a record text is too long");
    void* memory = ::operator new(sizeof(Block) + size_t(bytes.size()) + 1);
    // The count starts at 1 for the constructing RecordText, which therefore calls no retain.
    Block* block = new (memory) Block{{1}, qint32(bytes.size())};
    char* out = reinterpret_cast<char*>(block + 1);
    std::memcpy(out, bytes.data(), size_t(bytes.size()));
    out[bytes.size()] = '\0';
    return block;
}

void RecordText::destroy(Block* block) noexcept
{
    // Placement new built the block in raw memory, so destruction and freeing are separate.
    block->~Block();
    ::operator delete(block);
}

} // namespace qm
