#pragma once

#include "store/collections.h"
#include "store/customer.h"
#include "store/record_list.h"
#include "store/token_stream.h"

#include <QHash>
#include <QString>

#include <memory>

namespace qm {

// The postal address lines when any is filled, else the street lines; then
// the two shared lines. Empty lines are left out; the separator stands only
// between two filled parts.
QString CustomerAddressText(const Customer_Rec& customer, const QString& separator);

// The company's customers, by code. Adding a customer whose code is taken
// makes its code unique first.
class TCustomers : public TExtdSortedCollection<TCustomer>
{
  public:
    int Compare(const TCustomer& key, const TCustomer& item) const override;

    // Every insertion goes through Add.
    int Insert(std::unique_ptr<TCustomer> item) override;

    // Numbers the customer as the other lists do, then, while its code is
    // taken, appends "A" to a code shorter than 8 characters or raises the
    // eighth character by one. An eighth character of "Z" or above that is
    // still taken refuses the customer with "Trying to add duplicate key".
    qint32 Add(std::unique_ptr<TCustomer> customer);

    TCustomer* Customer_At(int index) const;
    // The code is cut to 8 characters; an empty code is searched like any other.
    TCustomer* FindByCode(const QString& code) const;
    // Through the customers by record number, which the list keeps: gathered
    // again after a change of the list other than Add, so that a post looking
    // up its customer does not walk every customer.
    TCustomer* FindByLRN(qint32 lrn) const;

    QString AddressText(const TCustomer& customer, const QString& separator) const
    {
        return CustomerAddressText(customer.Rec, separator);
    }
    int EnvelopeCount() const;
    int LabelCount() const;

    qint32 LastLRN() const { return lastLRN_; }
    void SetLastLRN(qint32 lrn) { lastLRN_ = std::max(lastLRN_, lrn); }

    void LoadFromStream(TIOStream& stream);
    // Customers up to the section's end (true) or up to the first customer
    // at or after stopAt (false).
    // spans, when given, hears where each record stands in the stream.
    static bool ReadRecords(TIOStream& stream, qint64 stopAt, RecordBatch<TCustomer>& into,
                            RecordSpans* spans = nullptr);
    void SaveToStream(TIOStream& stream) const;
    // One customer as SaveToStream writes it.
    static void WriteOne(const TCustomer* customer, TIOStream& stream);

  private:
    void gatherLRNs() const;

    qint32 lastLRN_ = 0;
    mutable QHash<qint32, TCustomer*> byLRN_;
    mutable quint64 byLRNAt_ = ~quint64(0);
};

// Customers chosen by a screen, by code. It neither numbers nor renames a
// customer; a customer listed twice is refused as a duplicate.
class TCustomerView : public TExtdSortedView<TCustomer>
{
  public:
    int Compare(const TCustomer& key, const TCustomer& item) const override;

    void Add(TCustomer* customer) { Insert(customer); }
    TCustomer* Customer_At(int index) const { return At(index); }
    TCustomer* FindByCode(const QString& code) const;
    TCustomer* FindByLRN(qint32 lrn) const;

    QString AddressText(const TCustomer& customer, const QString& separator) const
    {
        return CustomerAddressText(customer.Rec, separator);
    }
    int EnvelopeCount() const;
    int LabelCount() const;
};

} // namespace qm
