#pragma once

// The rules of letters apart from their screen: the merge fields a letter
// may hold and their values, the merged copy of a letter for one customer,
// and the recording of a letter that went out (its number, its PDF and RTF
// archive in the customer's folder, its ledger entry).

#include "output/richtext/rich_document.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qm {

class TCustomer;
class TCustomerView;
class TTollisSystem;
struct Company_Rec;
struct Customer_Rec;
struct Ledger_Rec;

inline constexpr int kLetterFieldCount = 36;

// The letter merge fields; a field's number is its index.
extern const char* const LetterMergeFields[kLetterFieldCount];

namespace LetterField {
inline constexpr int CustomerMailingAddress = 0;
inline constexpr int CustomerName = 3;
inline constexpr int SessionDate = 15;
inline constexpr int TodaysDate = 16;
inline constexpr int CompanyName = 19;
inline constexpr int CompanyGSTNumber = 33;
inline constexpr int CompanyABNNumber = 34;
inline constexpr int CompanyACNNumber = 35;
} // namespace LetterField

// Older names that letters written before still hold.
struct LetterFieldAlias
{
    const char* name;
    int id;
};
inline constexpr int kLetterAliasCount = 8;
extern const LetterFieldAlias LetterMergeFieldAliases[kLetterAliasCount];

// The fields offered for a company of the country (0 Australia, 1 New
// Zealand, 2 United Kingdom), in number order: Australia has no GST number,
// New Zealand no ABN and ACN.
QList<int> VisibleLetterFields(quint8 country);

// The number of a field name, looked up in the whole table and then among
// the aliases, without regard to case; -1 for a name in neither. A letter
// written for one country keeps working for another: the field names of the
// table are known whatever the Fields list offers.
int LetterFieldId(const QString& name);

// The date as the company's country writes it in full: "Tuesday, 2 April
// 2024" in Australia and New Zealand, "02 April 2024" in the United Kingdom.
QString LetterLongDate(const QDate& date, quint8 country);

// The text of a field for the customer (none: the customer's fields are
// empty); lines of addresses are joined by "\n", empty lines left out.
QString LetterFieldValue(const Company_Rec& company, const Customer_Rec* customer, int id);

// A copy of the letter with every merge field replaced by its text for the
// customer. A name that is no letter field gets an empty text (never its
// raw name on the customer's paper) and is listed in unknown.
RichDocument MergeLetter(const RichDocument& letter, const Company_Rec& company, const Customer_Rec& customer,
                         QStringList* unknown = nullptr);

// The names of the document's merge fields that are no letter field, each
// once.
QStringList UnknownLetterFields(const QTextDocument* doc);

// Whether the document holds a field offered for the company's country (the
// print question offers a merge print for such a letter).
bool HasLetterMergeFields(const QTextDocument* doc, quint8 country);

// The files of a recorded letter.
struct RecordedLetter
{
    qint32 number = 0;
    Ledger_Rec* entry = nullptr;
    QString pdfFile;
    QString rtfFile;
};

// Records a letter that went out to the customer: number n is the company's
// letter counter plus one; the merged letter is written as a PDF named after
// n in the customer's document folder, and as RTF beside it; only once both
// are on disk is the counter set to n and a letter entry (the session date,
// number n) added to the ledger and announced. A file that cannot be written
// raises the program's exception and leaves the counter and the ledger as
// they were. The company is not saved.
RecordedLetter RecordLetter(TTollisSystem& system, TCustomer& customer, const RichDocument& merged);

// A merge of one letter for many customers. Every letter is merged first and
// joined into one document, each letter starting on a new page; output gets
// that document and answers whether it really went out (printed, or printed
// from the preview). Only then is each letter recorded, in the customers'
// order (consecutive numbers), and each customer marked for an envelope and
// a label as asked. A letter that cannot be recorded (its archive cannot be
// written) is named with the reason in notRecorded, and the others are
// recorded all the same: every one of them went out. A merge that was not
// output records nothing.
struct LetterMergeResult
{
    bool output = false;
    QList<RecordedLetter> letters;
    QStringList unknownFields;
    QStringList notRecorded; // "<customer name>: <reason>", one per letter
};
// What the user is told after a merge that went out when some of its
// letters could not be recorded; empty when every letter was.
QString LetterMergeNotRecordedText(const LetterMergeResult& result);
using LetterMergeOutput = std::function<bool(const RichDocument& combined)>;
LetterMergeResult MergeLetterRun(TTollisSystem& system, const RichDocument& letter, const TCustomerView& customers,
                                 bool envelopes, bool labels, const LetterMergeOutput& output);

} // namespace qm
