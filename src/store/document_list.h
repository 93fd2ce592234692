#pragma once

// What the four document lists (invoices, receipts, quotes, credit notes)
// share: order by record number, binary look-up by it, a header's lines
// written after it, and the chain of lines each header owns.

#include "store/record_list.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace qm {

// Appends a line at the end of a chain and returns it.
template <class Line> Line* AppendToChain(LinePtr<Line>& first, Line*& last, std::unique_ptr<Line> line)
{
    IsARecord(line.get());
    Line* raw = line.release();
    raw->Next.reset();
    if (!first)
        first.reset(raw);
    else
        last->Next.reset(raw);
    last = raw;
    return raw;
}

// Disposes of every line and leaves both chain pointers empty.
template <class Line> void FreeChainLines(LinePtr<Line>& first, Line*& last)
{
    first.reset();
    last = nullptr;
}

// Unlinks one line (mending the first and last pointers) and disposes of it.
// A line that is not in the chain is left alone.
template <class Line> void RemoveFromChain(LinePtr<Line>& first, Line*& last, Line* line)
{
    Line* previous = nullptr;
    for (Line* l = first.get(); l; previous = l, l = l->Next.get()) {
        if (l != line) continue;
        LinePtr<Line> rest = std::move(l->Next);
        LinePtr<Line>& link = previous ? previous->Next : first;
        link = std::move(rest); // frees the line alone: its Next was moved out
        if (last == line) last = previous;
        return;
    }
}

// The lines of one document (or the details of one ledger entry) in chain
// order, owned by their header.
template <class Line> class TLineSnapshot : public TExtCollectionView<Line>
{
  public:
    explicit TLineSnapshot(const Line* first)
    {
        for (const Line* l = first; l; l = l->Next.get())
            this->Insert(const_cast<Line*>(l));
    }

    Line* LineAt(int index) const { return this->At(index); }

    Money TotalAmount() const
    {
        WideMoney total = 0;
        for (const Line* l : *this)
            total += l->Amount;
        return ClampMoney(total);
    }
};

template <class Header, class Line> class TDocumentHeaderList : public TRecordList<Header>
{
  public:
    static int CompareRecords(const Header& key, const Header& item) { return CompareInt(key.LRN, item.LRN); }
    int Compare(const Header& key, const Header& item) const override { return CompareRecords(key, item); }

    // Null for -1 or when absent. Documents are numbered one after another
    // and seldom taken out, so the slot the number has when no number
    // between it and the last is missing holds it mostly: that one is read
    // first, and only a list with a gap there is searched by halving. A post
    // looks up every document it pays this way, and a search reads a
    // document at each step, more of them the larger the company.
    Header* FindByLRN(qint32 lrn) const
    {
        if (lrn == -1) return nullptr;
        if (const int count = this->Count(); count > 0) {
            const qint64 slot = qint64(count - 1) - (qint64(this->At(count - 1)->LRN) - lrn);
            if (slot >= 0 && slot < count) {
                Header* candidate = this->At(int(slot));
                if (candidate->LRN == lrn) return candidate;
            }
        }
        Header key;
        key.LRN = lrn;
        int index = 0;
        return this->Search(key, index) ? this->At(index) : nullptr;
    }

    // On the printed number: the first document of the list (by record
    // number) that carries it, null when none does. A post asks this of every
    // document it numbers, so the list keeps its documents by number (see
    // FirstFreeNumberAfter) rather than walk them.
    Header* FindByReference(qint32 reference) const { return byNumber(reference); }

    // As TRecordList::Add; the documents by number follow.
    qint32 Add(std::unique_ptr<Header> rec)
    {
        const bool kept = numbersAt_ == this->Changes();
        Header* added = rec.get();
        const qint32 lrn = TRecordList<Header>::Add(std::move(rec));
        if (kept) {
            keepNumber(added);
            numbersAt_ = this->Changes();
        }
        return lrn;
    }

    // The first number after last that no document of the list carries. The
    // documents by number are kept between calls, so a document posted costs
    // what it changes rather than a pass over the list: they follow Add, are
    // gathered again after any other change of the list, and whoever numbers
    // a document already in the list says so with NoteNumber.
    qint32 FirstFreeNumberAfter(qint32 last) const
    {
        qint32 number = last + 1;
        while (byNumber(number))
            ++number;
        return number;
    }
    void NoteNumber(const Header* header) const
    {
        if (header && numbersAt_ == this->Changes()) keepNumber(const_cast<Header*>(header));
    }

    void LoadFromStream(TIOStream& stream)
    {
        RecordBatch<Header> read;
        ReadRecords(stream, NoStop, read, unitName());
        for (auto& header : read)
            this->Add(std::move(header));
    }

    // Headers with their lines, up to the section's end (true) or up to the
    // first header at or after stopAt (false). A line token before the first
    // header has no header to join and is refused as unknown.
    // spans, when given, hears where each header with its lines stands.
    static bool ReadRecords(TIOStream& stream, qint64 stopAt, RecordBatch<Header>& into, const char* unit,
                            RecordSpans* spans = nullptr)
    {
        Header* current = nullptr;
        for (;;) {
            const qint64 at = stream.Position();
            const Token token = stream.ReadToken();
            if (token == EndSectionToken) {
                if (spans) spans->end(at);
                return true;
            }
            if (token == Header::BeginToken) {
                if (at >= stopAt) {
                    if (spans) spans->end(at);
                    stream.SetPosition(at);
                    return false;
                }
                if (spans) spans->begin(at);
                auto header = NewRecord<Header>();
                ReadNewRecord(*header, stream);
                if (spans) spans->mix(*header);
                current = header.get();
                into.push_back(std::move(header));
            } else if (token == Line::BeginToken && current) {
                auto line = NewRecord<Line>();
                ReadNewRecord(*line, stream);
                if (spans) spans->mix(*line);
                AppendToChain(current->First_Line, current->Last_Line, std::move(line));
            } else {
                RaiseUnknownListToken(unit, token);
            }
        }
    }

  protected:
    virtual const char* unitName() const = 0;

  private:
    // The document of a number: the first of the list that carries it. A
    // document numbered in place (a draft taking its number) still stands
    // under its old number as well, so what is found is checked first.
    Header* byNumber(qint32 number) const
    {
        if (numbersAt_ != this->Changes()) gatherNumbers();
        Header* found = numbers_.value(number, nullptr);
        if (found && found->Reference_No != number) {
            gatherNumbers();
            found = numbers_.value(number, nullptr);
        }
        return found;
    }
    void gatherNumbers() const
    {
        numbers_.clear();
        numbers_.reserve(this->Count());
        for (Header* h : *this)
            keepNumber(h);
        numbersAt_ = this->Changes();
    }
    // The list is in record order, so a document added after another of its
    // number comes later unless it has the lower record number.
    void keepNumber(Header* header) const
    {
        Header*& slot = numbers_[header->Reference_No];
        if (!slot) {
            slot = header;
            return;
        }
        if (slot == header) return;
        if (slot->Reference_No != header->Reference_No || header->LRN < slot->LRN) slot = header;
    }

    mutable QHash<qint32, Header*> numbers_;
    mutable quint64 numbersAt_ = ~quint64(0);

  protected:
    void writeRecord(const Header* header, TIOStream& stream) const override
    {
        WriteRecord(header, stream);
        for (const Line* l = header->First_Line.get(); l; l = l->Next.get())
            WriteRecord(l, stream);
    }
};

} // namespace qm
