/*
 * Keeps the company's customers sorted by code, gives them record numbers and unique codes as they
 * are added, and moves them to and from a stream. Loading goes through Add, so customers from a
 * file get the same treatment as new ones. Lookup by number uses a hash stamped with the
 * collection's change count; a stamp that no longer matches makes FindByLRN gather it again. The
 * screen views share the code search and the counting helpers, but keep no hash.
 */
#include "store/customer_list.h"

#include "core/text_helpers.h"
#include "store/record_list.h"

namespace qm {

QString CustomerAddressText(const Customer_Rec& c, const QString& separator)
{
    // One filled postal line selects all three, so postal and street lines are not mixed: with
    // only Address_Mailing2 filled, the street lines are ignored.
    const bool postal =
        !c.Address_Mailing1.isEmpty() || !c.Address_Mailing2.isEmpty() || !c.Address_Mailing3.isEmpty();
    const QString lines[] = {
        postal ? c.Address_Mailing1.text() : c.Address_Street1.text(),
        postal ? c.Address_Mailing2.text() : c.Address_Street2.text(),
        postal ? c.Address_Mailing3.text() : c.Address_Street3.text(),
        c.Address_Common4.text(),
        c.Address_Common5.text(),
    };
    QString text;
    for (const QString& line : lines)
        text = AppendWithSeparator(text, separator, line);
    return text;
}

namespace {

int compareCodes(const TCustomer& a, const TCustomer& b)
{
    return CompareShortStr(a.Rec.Code, b.Rec.Code);
}

template <class List> TCustomer* findByCode(const List& list, const QString& code)
{
    // Search compares whole customers, so a temporary one with just its code set serves as the
    // key.
    TCustomer key;
    key.Rec.Code.setText(code);
    int index = 0;
    return list.Search(key, index) ? list.At(index) : nullptr;
}

template <class List> TCustomer* findByLRN(const List& list, qint32 lrn)
{
    for (TCustomer* c : list)
        if (c->Rec.LRN == lrn) return c;
    return nullptr;
}

template <class List, class Pred> int countIf(const List& list, Pred pred)
{
    int n = 0;
    for (const TCustomer* c : list)
        if (pred(c->Rec)) ++n;
    return n;
}

} // namespace

int TCustomers::Compare(const TCustomer& key, const TCustomer& item) const
{
    return compareCodes(key, item);
}

int TCustomers::Insert(std::unique_ptr<TCustomer> item)
{
    // Blocks the inherited way in, which would bypass the numbering and the code adjustment in
    // Add.
    throw Exception(QStringLiteral("Error: TCustomers.Insert called directly!"));
}

qint32 TCustomers::Add(std::unique_ptr<TCustomer> customer)
{
    if (!customer) CollectionError(coNilPointer, 0);
    Customer_Rec& rec = customer->Rec;
    IsARecord(&rec);
    // Number 0 means not numbered yet. With lastLRN_ at 7, such a customer becomes 8, while one
    // arriving with 12 keeps it and makes the next new number 13.
    if (rec.LRN == 0) rec.LRN = lastLRN_ + 1;
    lastLRN_ = std::max(lastLRN_, rec.LRN);

    int index = 0;
    // Each pass changes the code and searches again, which also finds the new sort position. A
    // taken SMITH becomes SMITHA, SMITHAA, then SMITHAAA; from there the last character climbs to
    // SMITHAAZ, and if that is taken too the customer is refused.
    while (Search(*customer, index)) {
        QByteArray code = rec.Code.bytes();
        if (code.size() < 8) {
            code.append('A');
        } else if (uchar(code[7]) >= uchar('Z')) {
            CollectionError(coDuplicateKey, 0);
        } else {
            code[7] = char(uchar(code[7]) + 1);
        }
        rec.Code.assign(code);
    }
    const qint32 lrn = rec.LRN;
    // Tested before AtInsert changes the list: the hash may be extended in place only if it was
    // current until now. Otherwise it stays out of date, so a bulk load does not maintain it for
    // each customer.
    const bool kept = byLRNAt_ == Changes();
    TCustomer* added = customer.get();
    AtInsert(index, std::move(customer));
    if (kept) {
        // The first customer of a number stands for it, as a walk finds it.
        if (TCustomer*& slot = byLRN_[lrn]; !slot || index < IndexOf(slot)) slot = added;
        byLRNAt_ = Changes();
    }
    return lrn;
}

TCustomer* TCustomers::Customer_At(int index) const
{
    TCustomer* c = At(index);
    IsARecord(&c->Rec);
    return c;
}

TCustomer* TCustomers::FindByCode(const QString& code) const
{
    return findByCode(*this, code);
}

TCustomer* TCustomers::FindByLRN(qint32 lrn) const
{
    if (byLRNAt_ != Changes()) gatherLRNs();
    TCustomer* found = byLRN_.value(lrn, nullptr);
    // A customer whose record was replaced in place may carry another number.
    if (found && found->Rec.LRN != lrn) {
        gatherLRNs();
        found = byLRN_.value(lrn, nullptr);
    }
    return found;
}

void TCustomers::gatherLRNs() const
{
    byLRN_.clear();
    byLRN_.reserve(Count());
    // When two customers share a number the lower index wins, the same rule Add follows.
    for (TCustomer* c : *this)
        if (!byLRN_.contains(c->Rec.LRN)) byLRN_.insert(c->Rec.LRN, c);
    byLRNAt_ = Changes();
}

int TCustomers::EnvelopeCount() const
{
    return countIf(*this, [](const Customer_Rec& r) { return r.Envelope_Required; });
}

int TCustomers::LabelCount() const
{
    return countIf(*this, [](const Customer_Rec& r) { return r.Label_Required; });
}

void TCustomers::LoadFromStream(TIOStream& stream)
{
    RecordBatch<TCustomer> read;
    // Nothing is added until the reading has finished, so an exception while reading leaves the
    // list as it was.
    ReadRecords(stream, NoStop, read);
    for (auto& customer : read)
        Add(std::move(customer));
}

bool TCustomers::ReadRecords(TIOStream& stream, qint64 stopAt, RecordBatch<TCustomer>& into, RecordSpans* spans)
{
    for (;;) {
        // Taken before the token is read, so that a stop can put the stream back to where this
        // record begins.
        const qint64 at = stream.Position();
        const Token token = stream.ReadToken();
        if (token == EndSectionToken) {
            if (spans) spans->end(at);
            return true;
        }
        if (token != Customer_Rec::BeginToken) RaiseUnknownListToken("cuList", token);
        // Only the start of a record is held against stopAt; one that begins before it is read in
        // full, even if it ends beyond.
        if (at >= stopAt) {
            if (spans) spans->end(at);
            stream.SetPosition(at);
            return false;
        }
        if (spans) spans->begin(at);
        auto customer = std::make_unique<TCustomer>();
        ReadNewRecord(customer->Rec, stream);
        if (spans) spans->mix(customer->Rec);
        into.push_back(std::move(customer));
    }
}

void TCustomers::SaveToStream(TIOStream& stream) const
{
    // An empty list writes nothing, not even the end token.
    if (isEmpty()) return;
    stream.WriteToken(Customer_Rec::BeginToken);
    for (const TCustomer* c : *this)
        WriteOne(c, stream);
    stream.WriteToken(EndSectionToken);
}

void TCustomers::WriteOne(const TCustomer* customer, TIOStream& stream)
{
    WriteRecord(&customer->Rec, stream);
}

int TCustomerView::Compare(const TCustomer& key, const TCustomer& item) const
{
    return compareCodes(key, item);
}

TCustomer* TCustomerView::FindByCode(const QString& code) const
{
    return findByCode(*this, code);
}

TCustomer* TCustomerView::FindByLRN(qint32 lrn) const
{
    // Walks the chosen customers and returns the first match, or null.
    return findByLRN(*this, lrn);
}

int TCustomerView::EnvelopeCount() const
{
    return countIf(*this, [](const Customer_Rec& r) { return r.Envelope_Required; });
}

int TCustomerView::LabelCount() const
{
    return countIf(*this, [](const Customer_Rec& r) { return r.Label_Required; });
}

} // namespace qm
