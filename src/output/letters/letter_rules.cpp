/*
 * Turns a letter with merge fields into finished letters for customers and records the ones that
 * went out. LetterFieldId turns a field's name into a number, LetterFieldValue turns that number
 * into text, and MergeLetter puts the text into a clone of the letter. MergeLetterRun merges for
 * every customer first, hands the joined document to the caller's output function, and goes on to
 * RecordLetter only when that function answers true. The number is an index shared by the name
 * table, the aliases and the value switches, so these have to change together.
 */
#include "output/letters/letter_rules.h"

#include "core/day_dates.h"
#include "core/exception.h"
#include "output/richtext/merge_field_object.h"
#include "output/richtext/page_renderer.h"
#include "output/richtext/rtf_writer.h"
#include "platform/clock.h"
#include "settings/dir_manager.h"
#include "store/customer_list.h"
#include "store/ledger_list.h"
#include "store/record_io.h"
#include "store/tollis_system.h"

#include <QFile>
#include <QLocale>
#include <QSet>

namespace qm {

// The order is part of the logic: entries 0 to 14 are read from the customer and 15 to 35 from the
// company, and the case labels and the LetterField constants name single positions. A name
// inserted in the middle would give the fields after it their neighbours' values.
const char* const LetterMergeFields[kLetterFieldCount] = {
    "Customer_Mailing_Address",    "Customer_Street_Address",     "Customer_Code",
    "Customer_Name",               "Customer_Mailing_Address_L1", "Customer_Mailing_Address_L2",
    "Customer_Mailing_Address_L3", "Customer_Street_Address_L1",  "Customer_Street_Address_L2",
    "Customer_Street_Address_L3",  "Customer_Address_L4",         "Customer_Address_L5",
    "Customer_Contact_First_Name", "Customer_Contact_Surname",    "Customer_Salutation",
    "Session_Date",                "Todays_Date",                 "Company_Mailing_Address",
    "Company_Street_Address",      "Company_Name",                "Company_Mailing_Address_L1",
    "Company_Mailing_Address_L2",  "Company_Mailing_Address_L3",  "Company_Street_Address_L1",
    "Company_Street_Address_L2",   "Company_Street_Address_L3",   "Company_Address_L4",
    "Company_Country",             "Company_Contact_Name",        "Company_Telephone",
    "Company_Fax",                 "Company_Email",               "Company_Website",
    "Company_GST_Number",          "Company_ABN_Number",          "Company_ACN_Number",
};

// The numbers are positions in LetterMergeFields: Company_Address_L1 leads to 20 and so prints the
// same text as Company_Mailing_Address_L1.
const LetterFieldAlias LetterMergeFieldAliases[kLetterAliasCount] = {
    {"Company_Full_Address", 17}, {"Company_Address_L1", 20},  {"Company_Address_L2", 21},
    {"Company_Address_L3", 22},   {"Customer_Full_Address", 0}, {"Customer_Address_L1", 4},
    {"Customer_Address_L2", 5},   {"Customer_Address_L3", 6},
};

// Leaves out numbers and keeps the rest in table order: country 0 gets 35 fields, country 1 gets
// 34, and another value gets all 36.
QList<int> VisibleLetterFields(quint8 country)
{
    QList<int> ids;
    for (int id = 0; id < kLetterFieldCount; ++id) {
        if (country == 0 && id == LetterField::CompanyGSTNumber)
            continue;
        if (country == 1 && (id == LetterField::CompanyABNNumber || id == LetterField::CompanyACNNumber))
            continue;
        ids << id;
    }
    return ids;
}

int LetterFieldId(const QString& name)
{
    // Blanks around the name don't count, so " customer_name " still finds field 3.
    const QString key = name.trimmed();
    for (int id = 0; id < kLetterFieldCount; ++id)
        if (key.compare(QLatin1String(LetterMergeFields[id]), Qt::CaseInsensitive) == 0)
            return id;
    for (const LetterFieldAlias& alias : LetterMergeFieldAliases)
        if (key.compare(QLatin1String(alias.name), Qt::CaseInsensitive) == 0)
            return alias.id;
    return -1;
}

QString LetterLongDate(const QDate& date, quint8 country)
{
    if (!date.isValid())
        return {};
    // English month and day names whatever the desktop's language: the
    // letter goes to an English-speaking customer.
    if (country == 2)
        return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(date, QStringLiteral("dd MMMM yyyy"));
    // A country other than 1 and 2 is written the Australian way. The locale supplies the day and
    // month names, the pattern below the order of the parts.
    const QLocale locale(QLocale::English, country == 1 ? QLocale::NewZealand : QLocale::Australia);
    return locale.toString(date, QStringLiteral("dddd, d MMMM yyyy"));
}

namespace {

// A part of blanks only is dropped, but a part that is kept isn't trimmed: "PO Box 5", " ",
// "Perth" gives "PO Box 5\nPerth". All parts blank gives an empty text, which callers use as the
// test for a missing address.
QString letterJoinFilled(const QStringList& parts)
{
    QStringList filled;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            filled << part;
    return filled.join(u'\n');
}

QString letterCountryName(quint8 country)
{
    switch (country) {
    case 0:
        return QStringLiteral("Australia");
    case 1:
        return QStringLiteral("New Zealand");
    case 2:
        return QStringLiteral("United Kingdom");
    default:
        return {};
    }
}

QString letterCustomerValue(const Customer_Rec& c, int id)
{
    switch (id) {
    case 0:
        return CustomerAddressText(c, QStringLiteral("\n"));
    case 1:
        if (letterJoinFilled({c.Address_Street1.text(), c.Address_Street2.text(), c.Address_Street3.text()}).isEmpty())
            return CustomerAddressText(c, QStringLiteral("\n"));
        return letterJoinFilled({c.Address_Street1.text(), c.Address_Street2.text(), c.Address_Street3.text(),
                           c.Address_Common4.text(), c.Address_Common5.text()});
    case 2:
        return c.Code.text();
    case 3:
        return c.Name.text();
    case 4:
        return c.Address_Mailing1.text();
    case 5:
        return c.Address_Mailing2.text();
    case 6:
        return c.Address_Mailing3.text();
    case 7:
        return c.Address_Street1.text();
    case 8:
        return c.Address_Street2.text();
    case 9:
        return c.Address_Street3.text();
    case 10:
        return c.Address_Common4.text();
    case 11:
        return c.Address_Common5.text();
    case 12:
        return c.Contact_First_Name.text();
    case 13:
        return c.Contact_Surname.text();
    case 14:
        return c.Salutation.text();
    default:
        return {};
    }
}

} // namespace

QString LetterFieldValue(const Company_Rec& co, const Customer_Rec* customer, int id)
{
    // LetterFieldId answers -1 for an unknown name, and such a number ends here as an empty text.
    if (id < 0 || id >= kLetterFieldCount)
        return {};
    // The customer may be null only because of this test; the company's fields below need no
    // customer.
    if (id <= 14)
        return customer ? letterCustomerValue(*customer, id) : QString();
    switch (id) {
    case 15:
        return LetterLongDate(DateToQDate(co.Current_Processing_Date), co.Country);
    case 16:
        return LetterLongDate(Today(), co.Country);
    case 17:
        return letterJoinFilled({co.Address_Mail_1.text(), co.Address_Mail_2.text(), co.Address_Mail_3.text(),
                           co.Address_L4.text()});
    case 18: {
        QStringList lines{co.Address_Street_1.text(), co.Address_Street_2.text(), co.Address_Street_3.text()};
        // The test comes before Address_L4 is added. Were that line included, a company with only
        // Address_L4 filled would seem to have a street address and would lose its mailing lines.
        if (letterJoinFilled(lines).isEmpty())
            lines = {co.Address_Mail_1.text(), co.Address_Mail_2.text(), co.Address_Mail_3.text()};
        lines << co.Address_L4.text();
        return letterJoinFilled(lines);
    }
    case 19:
        return co.Company_Name.text();
    case 20:
        return co.Address_Mail_1.text();
    case 21:
        return co.Address_Mail_2.text();
    case 22:
        return co.Address_Mail_3.text();
    case 23:
        return co.Address_Street_1.text();
    case 24:
        return co.Address_Street_2.text();
    case 25:
        return co.Address_Street_3.text();
    case 26:
        return co.Address_L4.text();
    case 27:
        return letterCountryName(co.Country);
    case 28:
        return co.Contact_Name.text();
    case 29:
        return co.Telephone_No.text();
    case 30:
        return co.Fax_No.text();
    case 31:
        return co.Email_Address.text();
    case 32:
        return co.Web_Site_Address.text();
    case 33:
        return co.GST_Number.text();
    case 34:
        return co.ABN_Number.text();
    case 35:
        return co.ACN_Number.text();
    default:
        return {};
    }
}

RichDocument MergeLetter(const RichDocument& letter, const Company_Rec& company, const Customer_Rec& customer,
                         QStringList* unknown)
{
    // Working on a clone leaves the fields in the letter itself, so the same letter can be merged
    // again for the next customer.
    RichDocument merged = letter.clone();
    const auto valueOf = [&](const MergeFieldInfo& field) -> std::optional<QString> {
        const int id = LetterFieldId(field.name);
        if (id < 0) {
            // MergeLetterRun passes one list through all its merges, so this test keeps a name
            // from being listed again for every customer. The comparison heeds case: "Foo" and
            // "foo" are two entries.
            if (unknown && !unknown->contains(field.name))
                unknown->append(field.name);
            return QString();
        }
        return LetterFieldValue(company, &customer, id);
    };
    // Headers and footers hold fields too, and any of the five stories may be null.
    for (QTextDocument* story : {merged.body(), merged.header(), merged.footer(), merged.firstHeader(),
                                 merged.firstFooter()})
        if (story)
            ReplaceMergeFields(story, valueOf);
    return merged;
}

QStringList UnknownLetterFields(const QTextDocument* doc)
{
    QStringList names;
    if (!doc)
        return names;
    for (const MergeFieldInfo& field : MergeFieldsOf(doc))
        if (LetterFieldId(field.name) < 0 && !names.contains(field.name))
            names << field.name;
    return names;
}

bool HasLetterMergeFields(const QTextDocument* doc, quint8 country)
{
    if (!doc)
        return false;
    // Names are compared with the offered fields only, not through LetterFieldId:
    // Company_GST_Number is a known field, yet for country 0 it doesn't make this function answer
    // true.
    const QList<int> visible = VisibleLetterFields(country);
    for (const MergeFieldInfo& field : MergeFieldsOf(doc))
        for (int id : visible)
            if (field.name.compare(QLatin1String(LetterMergeFields[id]), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

RecordedLetter RecordLetter(TTollisSystem& system, TCustomer& customer, const RichDocument& merged)
{
    Company_Rec& co = system.Company();
    RecordedLetter letter;
    // The number is only taken here, not yet used up: with the counter at 41 the letter becomes
    // 42, and a failure below leaves 41 in place, so the next letter gets 42 again.
    letter.number = co.Last_Refce[lrLetterNo] + 1;
    letter.pdfFile = GetDirManager().GetCustomerDocumentFileName(customer.Rec.LRN, letter.number);
    if (letter.pdfFile.isEmpty())
        throw Exception(QStringLiteral("Error saving the letter: no company is open"));
    // Dropping four characters takes off the ".pdf" ending, so both files share one name. A
    // document file name with an ending of another length would be cut wrongly.
    letter.rtfFile = letter.pdfFile.chopped(4) + QStringLiteral(".rtf");

    QString error;
    const PageRenderer renderer(merged);
    if (!renderer.writePdf(letter.pdfFile, &error, QStringLiteral("Letter")))
        throw Exception(QStringLiteral("Error saving %1").arg(letter.pdfFile) + QStringLiteral("\r\r") + error);
    if (!WriteRtfFile(letter.rtfFile, merged, &error)) {
        // Half an archive would name a letter the ledger never lists.
        QFile::remove(letter.pdfFile);
        throw Exception(QStringLiteral("Error saving %1").arg(letter.rtfFile) + QStringLiteral("\r\r") + error);
    }

    // From here on nothing reports a failure by an exception of this function, so the counter and
    // the ledger entry go together.
    co.Last_Refce[lrLetterNo] = letter.number;
    auto entry = NewRecord<Ledger_Rec>();
    entry->Customer = customer.Rec.LRN;
    entry->Date = co.Current_Processing_Date;
    entry->Document_Type = ldLetter;
    entry->Document_ID = letter.number;
    // The plain pointer has to be taken before the move, which leaves entry empty. The ledger owns
    // the record afterwards, and RecordedLetter only refers to it.
    letter.entry = entry.get();
    system.Ledger().Add(std::move(entry));
    system.BroadcastMessage(WM_LEDGER_CHANGED, ckAdded, letter.entry);
    return letter;
}

LetterMergeResult MergeLetterRun(TTollisSystem& system, const RichDocument& letter, const TCustomerView& customers,
                                 bool envelopes, bool labels, const LetterMergeOutput& output)
{
    LetterMergeResult result;
    // Entry i belongs to customer i of the view. The second loop relies on this, so the view must
    // keep its members and order while output runs.
    std::vector<RichDocument> merged;
    RichDocument combined;
    combined.page = letter.page;
    for (int i = 0; i < customers.Count(); ++i) {
        const TCustomer* customer = customers.Customer_At(i);
        merged.push_back(MergeLetter(letter, system.Company(), customer->Rec, &result.unknownFields));
        AppendDocument(combined, merged.back(), true);
    }
    // No customers, an empty function or a false answer all end here, with result.output still
    // false and no customer marked.
    if (merged.empty() || !output || !output(combined))
        return result;
    result.output = true;
    for (int i = 0; i < customers.Count(); ++i) {
        TCustomer* customer = customers.Customer_At(i);
        // One failure doesn't stop the run, and it uses no number: with the counter at 10 and the
        // second of three letters failing, the first gets 11 and the third 12.
        try {
            result.letters << RecordLetter(system, *customer, merged[size_t(i)]);
        } catch (const Exception& e) {
            result.notRecorded << customer->Rec.Name.text().trimmed() + QStringLiteral(": ") + e.message();
        }
        // Set outside the try, so a customer whose letter couldn't be recorded is marked as well.
        // False clears a mark left from earlier.
        customer->Rec.Envelope_Required = envelopes;
        customer->Rec.Label_Required = labels;
    }
    return result;
}

QString LetterMergeNotRecordedText(const LetterMergeResult& result)
{
    if (result.notRecorded.isEmpty())
        return {};
    // Each printed letter is in exactly one of the two lists: 2 recorded and 1 not gives "All 3
    // letters were printed, but 1 of them". The reasons are added after the arg calls, so a "%1"
    // in a customer's name stays as it is.
    const qsizetype printed = result.letters.size() + result.notRecorded.size();
    return QStringLiteral("All %1 letters were printed, but %2 of them could not be recorded in the customers' "
                          "ledgers:\r\r")
               .arg(printed)
               .arg(result.notRecorded.size())
        + result.notRecorded.join(QStringLiteral("\r\r"));
}

} // namespace qm
