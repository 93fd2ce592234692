/*
 * Turns the text of a comma-separated file into a preview of customers, items or chart entries,
 * and changes nothing in the company data while doing so. Raw bytes become text, the text becomes
 * records, and ParseImportLines feeds the records one by one to ImportParser, which pulls fields
 * from a CsvLineReader. That reader only moves forward, so the order of the reads is the column
 * order of the file. Splitting and reading follow the same quote rules and must be changed
 * together. The remaining functions word the titles, questions and refusals shown for a finished
 * preview.
 */
#include "masterdata/csv_import_rules.h"

#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "store/company_records.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace qm {

namespace {

bool importIsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool importIsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// A file made by hand often carries a blank before the comma; it is no part
// of a code or a number.
QString importTrimmedRight(const QString& text)
{
    // Everything up to and including the blank, U+0020, counts as trailing space, so tabs and
    // control characters go too. A no-break space stays.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() < u'!')
        --end;
    return text.left(end);
}

// A max of zero or less means no limit. The flag is written either way, so a caller may pass an
// uninitialised or reused one.
QString importCutTo(const QString& text, int max, bool& cut)
{
    cut = max > 0 && text.size() > max;
    return cut ? text.left(max) : text;
}

// The preview of one file, built line by line.
class ImportParser
{
public:
    ImportParser(CsvImportType type, const TTollisSystem& system)
        : system_(system), australian_(system.Country() == 0),
          withChart_(system.Company().Use_Chart_of_Accounts)
    {
        preview_.type = type;
        preview_.titles = ImportColumnTitles(type, system.Company());
        // Without a cash-sale customer the code stays empty, and parseLine tests for that before
        // it compares.
        const qint32 cashLRN = system.Company().Cash_Sales_Customer_LRN;
        if (const TCustomer* cash = cashLRN ? system.Customers().FindByLRN(cashLRN) : nullptr)
            cashSaleCode_ = cash->Rec.Code.text().toUpper();
    }

    void parseLine(const CsvImportLine& record);
    void refuse(const QString& reason) { preview_.refusal = reason; }
    // Moves the preview out, so the parser is finished after this call.
    CsvImportPreview take() { return std::move(preview_); }

private:
    CsvImportType type() const { return preview_.type; }
    // Keeps the total in step with the rows. The total also takes in the lines left out, which
    // parseLine counts itself.
    void warn(CsvImportRow& row, const QString& warning)
    {
        row.warnings << warning;
        ++preview_.warnings;
    }
    // The next field into the next column: cut to max with the column's
    // warning when longer.
    QString readCell(CsvImportRow& row, CsvLineReader& reader, int max)
    {
        bool cut = false;
        const QString value = reader.NextField(max, &cut);
        // The number of cells already in the row is the index of the column being read. The title
        // is therefore right only while the caller has not yet appended this cell.
        if (cut)
            warn(row, preview_.titles.value(row.cells.size()) + QStringLiteral(" truncated"));
        return value;
    }
    // For values already read and altered before the cut. Like readCell, it must run before the
    // cell is appended, or the warning names the next column.
    void cutCell(CsvImportRow& row, QString& value, int max)
    {
        bool cut = false;
        value = importCutTo(value, max, cut);
        if (cut)
            warn(row, preview_.titles.value(row.cells.size()) + QStringLiteral(" truncated"));
    }
    // An amount or a price: empty when the cell is; nullopt with the
    // column's warning when no number could be read.
    std::optional<Money> readNumber(CsvImportRow& row, const QString& field, bool& present);

    void fillCustomer(CsvImportRow& row, CsvLineReader& reader, const QString& name);
    void fillItem(CsvImportRow& row, CsvLineReader& reader, const QString& description);
    void fillChart(CsvImportRow& row, const QString& description, const QString& second);

    const TTollisSystem& system_;
    // Decides whether an ABN column is expected; ImportColumnTitles makes the same test on the
    // country, and the two must agree or the cells shift against their titles.
    const bool australian_;
    const bool withChart_;
    // In upper case, because parseLine compares it with a cleaned code, which is upper case as
    // well.
    QString cashSaleCode_;
    CsvImportPreview preview_;
};

QString importQuoted(const QString& field)
{
    return QLatin1Char('"') + field.trimmed() + QLatin1Char('"');
}

// The separator of a line: the one of comma, semicolon and tab that stands
// most often outside double quotes; none when none does.
QChar importSeparatorOf(const QString& line)
{
    // Separators inside double quotes are skipped, and a doubled quote flips the state twice and
    // so changes nothing. Comma wins every tie and semicolon wins a tie with tab: "a;b;c,d" has
    // two semicolons to one comma and gives a semicolon, while "a,b;c" gives a comma.
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    if (semicolons > commas && semicolons >= tabs)
        return QLatin1Char(';');
    if (tabs > commas && tabs > semicolons)
        return QLatin1Char('\t');
    return commas ? QLatin1Char(',') : QChar();
}

// Compares the whole field, not a part of it, so "ITEM" is skipped and "ITEM1" is not. Such a line
// leaves no trace in the preview.
bool importIsHeaderOrCashSale(const QString& field)
{
    static const QStringList skipped = {QStringLiteral("ITEM"),         QStringLiteral("CODE"),
                                        QStringLiteral("CHART CODE"),   QStringLiteral("ACCOUNT"),
                                        QStringLiteral("ACCOUNT CODE"), QStringLiteral("CASHSALE")};
    return skipped.contains(field, Qt::CaseInsensitive);
}

// Takes one record through the checks on its code first, and builds a row only when all of them
// pass. Each early return therefore leaves the rows and the counts of adds and updates untouched.
void ImportParser::parseLine(const CsvImportLine& record)
{
    const int lineNumber = record.line;
    bool replaced = false;
    // Replacing comes before any field is read, so that lengths, duplicates and lookups work on
    // the text that would be kept.
    const QString line = ImportKeepableText(record.text, replaced);
    CsvLineReader reader(line);
    // In upper case from here on, so the plain comparisons below need not care about case.
    const QString first = importTrimmedRight(reader.NextField()).toUpper();
    const auto leaveOut = [&](const QString& reason) {
        // A line of nothing but separators and blanks is no record.
        if (QString(line).remove(QLatin1Char(',')).trimmed().isEmpty())
            return;
        // A line left out counts as one warning, though it has no row to carry it.
        preview_.leftOut.append({lineNumber, reason});
        ++preview_.warnings;
    };
    if (first.isEmpty()) {
        leaveOut(QStringLiteral("No code: the line is left out"));
        return;
    }
    const QString cashSaleLeftOut = QStringLiteral("The cash-sale customer is the program's own: the line is left out");
    // Must stand before the header test: CASHSALE is in that list too and would be skipped there
    // without a reason being given.
    if (first == QLatin1String("CASHSALE")) {
        leaveOut(type() == itCustomers ? cashSaleLeftOut
                                       : QStringLiteral("The code CASHSALE is not imported: the line is left out"));
        return;
    }
    if (importIsHeaderOrCashSale(first))
        return;
    // A code can be non-empty and still clean to nothing: "***" loses every character.
    const CleanedCode code = CleanImportCode(first, type());
    if (code.code.isEmpty()) {
        leaveOut(QStringLiteral("No usable character in the code: the line is left out"));
        return;
    }
    // The cash-sale customer always exists and belongs to the program; "CASH
    // SALE" or "cash/sale" in a file is the same code once cleaned.
    if (type() == itCustomers
        && (code.code == QLatin1String("CASHSALE") || (!cashSaleCode_.isEmpty() && code.code == cashSaleCode_))) {
        leaveOut(cashSaleLeftOut);
        return;
    }

    // The second field is the name or description for all three types, and the reader cannot go
    // back, so it is taken here and handed on.
    QString name = reader.NextField();
    QString second;
    if (type() == itChart)
        second = reader.NextField();

    // The first line with a code is the one imported; a later one is told
    // where it is, as it is the line that goes missing.
    for (const CsvImportRow& earlier : preview_.rows) {
        if (earlier.code.compare(code.code, Qt::CaseInsensitive) == 0) {
            leaveOut(QStringLiteral("Duplicate code of line %1: the line is left out").arg(earlier.line));
            return;
        }
    }

    CsvImportRow row;
    row.line = lineNumber;
    row.code = code.code;
    // The code is cell 0. From here each cell is appended in the order of the titles, which the
    // warnings rely on.
    row.cells << code.code;
    if (code.changed)
        warn(row, QStringLiteral("Code changed"));
    if (replaced)
        warn(row, QStringLiteral("Characters the company file cannot hold became \"?\""));
    if (record.joined)
        warn(row, QStringLiteral("A line break inside a quoted field became a blank"));
    switch (type()) {
    case itCustomers:
        fillCustomer(row, reader, name);
        break;
    case itItems:
        fillItem(row, reader, name);
        break;
    case itChart:
        fillChart(row, name, second);
        break;
    }
    // Asked only after the fields are read, because the reader notices an open quote when it
    // reaches that field.
    if (reader.UnclosedQuote())
        warn(row, QStringLiteral("A quote is not closed: the rest of the line became one field"));
    // fillCustomer stops early when there is no usable date and leaves the aged columns out;
    // blanks fill the row up to the number of titles.
    while (row.cells.size() < preview_.titles.size())
        row.cells << QString();
    // fillCustomer and fillItem have set this by looking the cleaned code up in the company data.
    if (row.update)
        ++preview_.updates;
    else
        ++preview_.adds;
    preview_.rows << row;
}

// Three outcomes: an empty cell gives present false and no warning; unreadable text gives present
// true, nullopt and a warning; a number gives present true and the cents. The caller must append
// its cell afterwards, since the title comes from the cell count.
std::optional<Money> ImportParser::readNumber(CsvImportRow& row, const QString& field, bool& present)
{
    const QString title = preview_.titles.value(row.cells.size());
    present = !field.trimmed().isEmpty();
    if (!present)
        return std::nullopt;
    const CleanedNumber number = CleanImportNumber(field);
    std::optional<Money> cents;
    // Cleaning accepts some text that the conversion still turns down, such as "5e", an exponent
    // without digits. That is why the warning below has a wording of its own for an empty refusal.
    if (number.refusal.isEmpty())
        cents = DecimalTextToCents(number.text);
    if (!cents)
        warn(row, title + QStringLiteral(" rejected: ")
                      + (number.refusal.isEmpty() ? importQuoted(field) + QStringLiteral(" is not an amount")
                                                  : number.refusal));
    return cents;
}

// Reads the rest of a customer line: the table of text fields, the opening date, then the aged
// amounts. A bad field is emptied with a warning, and the row itself is still taken.
void ImportParser::fillCustomer(CsvImportRow& row, CsvLineReader& reader, const QString& name)
{
    row.update = system_.Customers().FindByCode(row.code) != nullptr;

    QString value = name;
    if (importTrimmedRight(value).isEmpty()) {
        // An existing customer keeps the name it has.
        value.clear();
        // A new customer needs a name, so the code stands in for it.
        if (!row.update) {
            value = row.code;
            warn(row, QStringLiteral("Name was blank"));
        }
    } else {
        cutCell(row, value, 60);
    }
    row.texts[ctName] = value;
    row.cells << value;

    struct Field
    {
        CustomerImportText text;
        int max;
    };
    // The order here is the column order of the file and must match the customer titles in
    // ImportColumnTitles. A field moved in one place only would put values under the wrong
    // heading.
    static const Field fields[] = {
        {ctMailing1, 60}, {ctMailing2, 60},  {ctMailing3, 60},   {ctStreet1, 60}, {ctStreet2, 60}, {ctStreet3, 60},
        {ctAddress4, 60}, {ctAddress5, 60},  {ctSurname, 60},    {ctFirstName, 60}, {ctSalutation, 60},
        {ctPhone, 60},    {ctFax, 60},       {ctMobile, 60},     {ctEmail, 60},   {ctWebsite, 60}, {ctABN, 30},
        {ctBank, 20},     {ctBranch, 20},    {ctAccount, 30},
    };
    for (const Field& f : fields) {
        // Outside Australia the file has no ABN column. Nothing may be read for it, or each later
        // field would move by one.
        if (f.text == ctABN && !australian_)
            continue;
        if (f.text == ctWebsite) {
            value = reader.NextField().toLower();
            // The prefix goes before the cut, so its seven characters do not count: an address of
            // 65 characters with the prefix has 58 left and is not truncated.
            if (value.startsWith(QLatin1String("http://")))
                value.remove(0, 7);
            cutCell(row, value, f.max);
        } else {
            value = readCell(row, reader, f.max);
        }
        if (f.text == ctEmail) {
            value = value.toLower();
            // Empty must be tested first, as an empty address fails the check and would bring a
            // warning for a blank cell.
            if (!value.isEmpty() && !IsImportEmailValid(value)) {
                warn(row, QStringLiteral("EMail rejected"));
                value.clear();
            }
        } else if (f.text == ctABN && !value.isEmpty() && !IsValidABN(value)) {
            warn(row, QStringLiteral("ABN rejected"));
            value.clear();
        }
        row.texts[f.text] = value;
        row.cells << value;
    }

    Date date = 0;
    const ImportDateStatus status = ParseOpeningDate(reader.NextField(), date);
    // This warning already says the amounts are skipped, so the one further down is for a missing
    // date only.
    if (status == ImportDateStatus::Invalid)
        warn(row, QStringLiteral("Not a valid opening balance date, amounts skipped"));
    if (status != ImportDateStatus::Valid) {
        // No date to age them by: amounts in the line are not imported, and
        // the line says so rather than losing them without a word.
        bool amounts = false;
        for (int k = 0; k < 4; ++k)
            amounts = !reader.NextField().trimmed().isEmpty() || amounts;
        if (status == ImportDateStatus::Empty && amounts)
            warn(row, QStringLiteral("No opening balance date, amounts skipped"));
        row.cells << QString();
        return;
    }
    row.openingDate = date;
    row.cells << FormatJulDate(date, u"dd/nnn/yyyy");
    // Writes straight into the row's amounts. A cell that is empty, unreadable or out of range
    // leaves its amount as it was and shows blank.
    for (Money& amount : row.aged) {
        const QString title = preview_.titles.value(row.cells.size());
        bool present = false;
        const std::optional<Money> cents = readNumber(row, reader.NextField(), present);
        QString cell;
        if (present && cents) {
            // The limit itself is already out of range, on both sides.
            if (*cents >= ImportAmountLimit)
                warn(row, title + QStringLiteral(" too high"));
            else if (*cents <= -ImportAmountLimit)
                warn(row, title + QStringLiteral(" too low"));
            else {
                amount = *cents;
                cell = ImportAmountText(amount);
            }
        }
        row.cells << cell;
    }
}

// The file gives description, price, unit, tax category and chart code, but the preview shows the
// chart code second. The cells are therefore not appended in quite the order of the reads.
void ImportParser::fillItem(CsvImportRow& row, CsvLineReader& reader, const QString& description)
{
    row.update = system_.Items().FindByCode(row.code) != nullptr;
    // Keeps index 1 taken, so that the cell count still points at the right title for the price,
    // unit and tax warnings.
    row.cells << QString(); // the chart code, read last

    QString value = description;
    if (importTrimmedRight(value).isEmpty()) {
        value.clear();
        if (!row.update) {
            value = row.code;
            warn(row, QStringLiteral("Name was blank"));
        }
    }
    row.description = value;
    row.cells << value;

    bool present = false;
    const std::optional<Money> price = readNumber(row, reader.NextField(), present);
    QString cell;
    if (present && price) {
        // Zero is a valid price. Only a price that passes is stored, so a blank or rejected cell
        // stays distinct from 0.00.
        if (*price < 0)
            warn(row, QStringLiteral("Negative price"));
        else if (*price >= ImportAmountLimit)
            warn(row, QStringLiteral("Price too high"));
        else {
            row.price = price;
            cell = ImportAmountText(*price);
        }
    }
    row.cells << cell;

    // The item holds five characters of its unit; the preview says so.
    row.unitOfSale = readCell(row, reader, 5);
    row.cells << row.unitOfSale;

    // Cut to two characters before the lookup: "gst" brings a truncation warning and is then
    // looked up as "GS".
    value = readCell(row, reader, 2).toUpper();
    if (!value.isEmpty()) {
        if (const Tax_Rec* tax = system_.TaxCategories().FindByCode(value)) {
            row.taxCategory = tax->LRN;
        } else {
            warn(row, QStringLiteral("Tax category rejected"));
            value.clear();
        }
    }
    row.cells << value;

    if (withChart_) {
        // Looked up as it stands in the file, without the cleaning the item's own code gets. The
        // state is only recorded here; ItemImportRefusal decides later whether it stops the
        // import.
        row.chartCode = reader.NextField();
        row.chartCodeState = system_.Chart().Exists(row.chartCode) ? ChartCodeState::Known : ChartCodeState::Unknown;
        row.cells[1] = row.chartCode;
    }
}

// The file has the description before the account field and the preview has them the other way
// round, so the second value is appended first.
void ImportParser::fillChart(CsvImportRow& row, const QString& description, const QString& second)
{
    bool cut = false;
    // The flag is dropped without a warning, as nothing of this field is kept beyond the cell.
    row.cells << importCutTo(second, 60, cut); // shown nowhere and not stored
    QString value = description;
    cutCell(row, value, 60);
    if (value.trimmed().isEmpty()) {
        value = row.code;
        warn(row, QStringLiteral("Name was blank"));
    }
    row.accountDescription = value;
    row.cells << value;
}

// A template because invoices, quotes and credit notes have header types of their own with the
// same line members. It follows the chain with plain pointers, and the lines stay owned by their
// header.
template <class Header> void importCollectLineCodes(const Header* header, QSet<QString>& codes)
{
    for (auto* line = header->First_Line.get(); line; line = line->Next.get())
        if (!line->Account_Code.isEmpty())
            codes.insert(line->Account_Code.text());
}

} // namespace

// Tries UTF-8 for the whole file and falls back to Windows-1252 for the whole file, never a
// mixture. "é" stored as the single byte E9 is no complete UTF-8 sequence, so a file that has it
// takes the second way.
QString DecodeImportText(const QByteArray& bytes)
{
    QByteArrayView data(bytes);
    // The byte order mark goes before either decoding; otherwise the fallback would turn it into
    // three characters in front of the first code.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    // Stateless makes a sequence broken off at the end of the data count as an error instead of
    // being held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so hasError means something only after this
    // line.
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return FromWin1252(data);
}

// Cuts the text into records, normally one per line, and joins lines only where a quoted field
// really runs over a break. Blank lines give empty records, which keeps the line numbers true to
// the file. A break at the very end adds no record, and empty text gives none.
QList<CsvImportLine> SplitImportLines(const QString& text)
{
    QList<CsvImportLine> records;
    const qsizetype n = text.size();
    const auto isBreak = [&](qsizetype i) { return text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n'); };
    // The position after the line break at i.
    const auto pastBreak = [&](qsizetype i) {
        return text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n') ? i + 2 : i + 1;
    };
    qsizetype i = 0;
    int line = 1;
    while (i < n) {
        // Fields are found as CsvLineReader finds them, so that a quote the
        // reader takes as text never holds two lines together.
        CsvImportLine record;
        // The number of the first line of the record; breaks inside a joined field are added to
        // the counter only later.
        record.line = line;
        qsizetype lineEnd = i;
        while (lineEnd < n && !isBreak(lineEnd))
            ++lineEnd;
        bool fieldStart = true;
        while (i < n && !isBreak(i)) {
            const QChar c = text.at(i);
            // Blanks before a field do not end its start, just as NextField skips them before it
            // looks for a quote. They are copied unchanged.
            if (fieldStart && c.unicode() < u'!') {
                record.text += c;
                ++i;
                continue;
            }
            if (fieldStart && c == QLatin1Char('"')) {
                fieldStart = false;
                QString inner;
                int breaks = 0;
                qsizetype j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (text.at(j) == QLatin1Char('"')) {
                        if (j + 1 < n && text.at(j + 1) == QLatin1Char('"')) {
                            // The pair is kept doubled, because NextField will read this text
                            // again and turn the pair into one quote.
                            inner += QStringLiteral("\"\"");
                            j += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (isBreak(j)) {
                        // One break becomes one blank, whether CR, LF or both: a cell with "Unit
                        // 4" and "Dock Road" on two lines reads "Unit 4 Dock Road".
                        inner += QLatin1Char(' ');
                        j = pastBreak(j);
                        ++breaks;
                        continue;
                    }
                    inner += text.at(j);
                    ++j;
                }
                if (closed && breaks > 0) {
                    // A spreadsheet closes a cell of two lines right before
                    // the comma or the end of the line. A quote that closes
                    // anywhere else is an open quote meeting a later field's
                    // own: the lines between are records of their own.
                    qsizetype k = j + 1;
                    while (k < n && (text.at(k) == QLatin1Char(' ') || text.at(k) == QLatin1Char('\t')))
                        ++k;
                    // Take A1,"5 inch pipe,2 followed by a line B2,"Valve",3. The quote opened on
                    // the first line meets the one before Valve, a V follows, and so it does not
                    // count as closed: both lines stay separate records.
                    closed = k == n || text.at(k) == QLatin1Char(',') || isBreak(k);
                }
                if (!closed) {
                    // Never closed: the rest of this line is the field.
                    record.text += text.mid(i, lineEnd - i);
                    // Going back to the end of the line where the quote opened lets the following
                    // lines be split afresh. The line counter has not yet taken in the breaks
                    // scanned over, so it needs no correction.
                    i = lineEnd;
                    break;
                }
                record.text += QLatin1Char('"') + inner + QLatin1Char('"');
                record.joined = record.joined || breaks > 0;
                // Counted only once the join is accepted, so that the next record gets its real
                // line number.
                line += breaks;
                i = j + 1;
                // The scan may have moved on to a later line, and the unclosed and single-quote
                // branches both rely on this being the end of the current one.
                lineEnd = i;
                while (lineEnd < n && !isBreak(lineEnd))
                    ++lineEnd;
                continue;
            }
            if (fieldStart && c == QLatin1Char('\'')) {
                // Single quotes hold commas but never a line break.
                fieldStart = false;
                const qsizetype close = text.indexOf(QLatin1Char('\''), i + 1);
                // A closing quote missing or found beyond this line means the rest of the line
                // belongs to the field, as NextField will also decide.
                const qsizetype end = close < 0 || close >= lineEnd ? lineEnd : close + 1;
                record.text += text.mid(i, end - i);
                i = end;
                continue;
            }
            // Only a comma starts a new field, so a quote in the middle of one, as in 3" pipe, is
            // plain text.
            fieldStart = c == QLatin1Char(',');
            record.text += c;
            ++i;
        }
        records << record;
        ++line;
        if (i < n)
            i = pastBreak(i);
    }
    return records;
}

// Returns the next field and moves past its comma. Leading blanks are skipped, trailing blanks of
// an unquoted field are kept. An empty result means either an empty field or the end of the line,
// so callers may go on asking for columns a short line does not have.
QString CsvLineReader::NextField(int max, bool* cut)
{
    if (cut)
        *cut = false;
    if (end_)
        return {};
    const qsizetype n = line_.size();
    while (pos_ < n && line_.at(pos_).unicode() < u'!')
        ++pos_;
    if (pos_ >= n) {
        end_ = true;
        return {};
    }

    QString field;
    const QChar quote = line_.at(pos_);
    if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
        qsizetype i = pos_ + 1;
        bool closed = false;
        while (i < n) {
            const QChar c = line_.at(i);
            if (c == quote) {
                // Doubling works for double quotes only. A single quote closes at once: 'it''s'
                // gives "it", and the rest up to the comma is dropped.
                if (quote == QLatin1Char('"') && i + 1 < n && line_.at(i + 1) == quote) {
                    field += quote;
                    i += 2;
                    continue;
                }
                closed = true;
                break;
            }
            field += c;
            ++i;
        }
        if (!closed) {
            // The text is taken from the opening quote itself, commas included, so nothing of the
            // line is lost. The flag lets parseLine warn about it.
            field = line_.mid(pos_);
            end_ = true;
            unclosedQuote_ = true;
        } else {
            // Whatever stands between the closing quote and the comma is no
            // field of its own.
            const qsizetype comma = line_.indexOf(QLatin1Char(','), i + 1);
            if (comma < 0)
                end_ = true;
            else
                pos_ = comma + 1;
        }
    } else {
        const qsizetype comma = line_.indexOf(QLatin1Char(','), pos_);
        if (comma < 0) {
            field = line_.mid(pos_);
            end_ = true;
        } else {
            field = line_.mid(pos_, comma - pos_);
            pos_ = comma + 1;
        }
    }
    // The position is already past the whole field, so shortening it does not disturb the next
    // one.
    if (max > 0 && field.size() > max) {
        field.truncate(max);
        if (cut)
            *cut = true;
    }
    return field;
}

// Makes a code in upper case without the characters a code may not have. Chart codes may keep
// blanks and both slashes: "ab/1 2" stays "AB/1 2" for the chart and becomes "AB12" for a customer
// or an item. A change of case alone does not count as changed.
CleanedCode CleanImportCode(const QString& field, CsvImportType type)
{
    const bool chart = type == itChart;
    const QString dropped = chart ? QStringLiteral("\"*,:<>?|") : QStringLiteral(" \"*,/:<>?\\|");
    const int longest = chart ? ImportChartCodeLength : ImportCodeLength;
    CleanedCode result;
    const QString text = importTrimmedRight(field).toUpper();
    for (const QChar c : text) {
        // Tested before the length, so dropped characters use up none of the room.
        if (c.unicode() < 32 || dropped.contains(c)) {
            result.changed = true;
            continue;
        }
        // Reached only when a further usable character follows, so a code of exactly the full
        // length is not reported as changed.
        if (result.code.size() == longest) {
            result.changed = true;
            break;
        }
        result.code += c;
    }
    return result;
}

// Brings an amount written by hand into the plain form DecimalTextToCents reads: a minus or
// nothing, digits, a point, an exponent. "($1,234.50)" loses its brackets, symbol and comma and
// comes out as "-1234.50". Anything ambiguous is refused with a reason, never guessed, and either
// the text or the refusal is filled.
CleanedNumber CleanImportNumber(const QString& field)
{
    CleanedNumber result;
    const QString quoted = importQuoted(field);
    const auto refuse = [&](const QString& why) {
        result.text.clear();
        result.refusal = quoted + why;
        return result;
    };
    QStringView t = QStringView(field).trimmed();
    bool bracketed = false;
    // Brackets round an amount mean a negative one, so a single bracket leaves the sign in doubt
    // and is refused.
    if (t.startsWith(QLatin1Char('(')) || t.endsWith(QLatin1Char(')'))) {
        if (t.size() < 2 || !t.startsWith(QLatin1Char('(')) || !t.endsWith(QLatin1Char(')')))
            return refuse(QStringLiteral(" has a bracket without its partner"));
        bracketed = true;
        t = t.sliced(1, t.size() - 2).trimmed();
    }
    // A sign and a currency symbol, in either order: "-$5" and "$-5".
    bool negative = false;
    bool signed_ = false;
    const auto takeSign = [&] {
        // One sign at most over both calls. In "-$-5" the second minus stays in the text and is
        // refused further down.
        if (!signed_ && (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))) {
            negative = t.front() == QLatin1Char('-');
            signed_ = true;
            t = t.sliced(1).trimmed();
        }
    };
    takeSign();
    static const QString symbols = QStringLiteral("$\u00a3\u20ac");
    if (!t.isEmpty() && symbols.contains(t.front()))
        t = t.sliced(1).trimmed();
    takeSign();
    if (bracketed && signed_)
        return refuse(QStringLiteral(" has both brackets and a sign"));

    // What is left: digits with thousands commas, a point and decimals, an
    // exponent.
    static const QString numberCharacters = QStringLiteral("0123456789,.eE+-");
    // Foreign characters are looked for first, so "12 abc" is called no amount, while "1 000" gets
    // the more helpful message about the blank.
    if (std::any_of(t.cbegin(), t.cend(), [](QChar c) { return !c.isSpace() && !numberCharacters.contains(c); }))
        return refuse(QStringLiteral(" is not an amount"));
    qsizetype point = -1;
    // The length of the text stands for "no exponent", which lets the same value serve as the end
    // of the digits below.
    qsizetype exponent = t.size();
    for (qsizetype k = 0; k < t.size(); ++k) {
        const QChar c = t.at(k);
        if (c.isSpace())
            return refuse(QStringLiteral(" has a blank inside the number"));
        if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && exponent == t.size()) {
            exponent = k;
        } else if (c == QLatin1Char('.') && point < 0 && exponent == t.size()) {
            point = k;
        } else if (!importIsAsciiDigit(c) && c != QLatin1Char(',')
                   && !(k == exponent + 1 && (c == QLatin1Char('-') || c == QLatin1Char('+')))) {
            return refuse(QStringLiteral(" is not an amount"));
        }
    }
    // The part before the point, or before the exponent when there is no point: "1234.5e2" splits
    // into "1234" and ".5e2". Commas are allowed in the first part only.
    const QStringView whole = t.first(point < 0 ? exponent : point);
    const QStringView rest = t.sliced(whole.size());
    if (rest.contains(QLatin1Char(',')))
        return refuse(point >= 0 ? QStringLiteral(" has a comma after the decimal point")
                                 : QStringLiteral(" is not an amount"));
    if (whole.contains(QLatin1Char(','))) {
        const QList<QStringView> groups = whole.split(QLatin1Char(','));
        // One to three digits, then groups of exactly three: "1,234,567" passes, "1234,567" and
        // ",500" do not.
        bool thousands = !groups.constFirst().isEmpty() && groups.constFirst().size() <= 3;
        for (qsizetype g = 1; g < groups.size(); ++g)
            thousands = thousands && groups.at(g).size() == 3;
        if (!thousands) {
            // "12,50": a comma where the decimal point belongs. The amount is
            // not guessed either way.
            if (point < 0 && groups.size() == 2 && groups.constLast().size() <= 2)
                return refuse(QStringLiteral(" has a decimal comma; amounts are written with a decimal point"));
            return refuse(QStringLiteral(" has commas that do not separate thousands"));
        }
    }
    // Catches what the checks so far let through without a digit: a lone symbol, "." or ".e5".
    if (!std::any_of(t.cbegin(), t.cbegin() + exponent, importIsAsciiDigit))
        return refuse(QStringLiteral(" is not an amount"));
    result.text = (negative || bracketed ? QStringLiteral("-") : QString()) + whole.toString().remove(QLatin1Char(','))
                  + rest.toString();
    return result;
}

// Works on the digits as text and in whole numbers, so no binary fraction can shift a cent.
// "12.345" has digits 12345 and three decimals, so shift is 3 and scaled is 12345000, that is
// 1234.5 cents in ten-thousandths. RoundFourDecimals then makes whole cents of it. Text that is
// not a number from end to end gives nullopt.
std::optional<Money> DecimalTextToCents(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    QString digits;
    int fractionDigits = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (importIsAsciiDigit(c)) {
            anyDigit = true;
            // Leading zeros are left out of the digits but still count as decimals: "0.05" gives
            // digits "5" with two decimals, shift 4 and scaled 50000, which is 5 cents.
            if (!digits.isEmpty() || c != QLatin1Char('0'))
                digits += c;
            if (point)
                ++fractionDigits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            ++i;
        }
        const qsizetype first = i;
        // Capped at each step, so an exponent of any length cannot overflow.
        for (; i < n && importIsAsciiDigit(text[i]); ++i)
            exponent = std::min<qint64>(exponent * 10 + (text[i].unicode() - u'0'), 100000);
        if (i == first)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    // Zero with any exponent is zero. Without this, "0e30" would reach the size test below and
    // come out as the huge amount.
    if (digits.isEmpty())
        return Money(0);

    // The value is digits x 10^shift in millionths (ten-thousandths of a cent).
    const qint64 shift = exponent - fractionDigits + 6;
    constexpr Money huge = 1000000000000000; // 10^15 cents
    qint64 scaled = 0;
    if (shift >= 0) {
        // Eighteen digits always fit a qint64. Anything longer is not calculated but returned as
        // the fixed huge amount with its sign.
        if (digits.size() + shift > 18)
            return negative ? -huge : huge;
        scaled = digits.toLongLong();
        for (qint64 k = 0; k < shift; ++k)
            scaled *= 10;
    } else {
        const qint64 dropped = -shift;
        // Even the first digit then lies below a tenth of a millionth, too little to round up.
        if (dropped > digits.size())
            return Money(0);
        const QString whole = digits.left(digits.size() - dropped);
        const QString rest = digits.right(dropped);
        if (whole.size() > 18)
            return negative ? -huge : huge;
        scaled = whole.isEmpty() ? 0 : whole.toLongLong();
        const QChar lead = rest.at(0);
        const bool restBeyondHalf =
            std::any_of(rest.cbegin() + 1, rest.cend(), [](QChar c) { return c != QLatin1Char('0'); });
        // Rounds half to even: "1.0000005" is exactly half above the even 1000000 and stays,
        // "1.0000015" is half above 1000001 and becomes 1000002. Any further digit other than zero
        // tips a half upwards.
        if (lead > QLatin1Char('5') || (lead == QLatin1Char('5') && (restBeyondHalf || scaled % 2 != 0)))
            ++scaled;
    }
    const Money cents = RoundFourDecimals(scaled);
    // The sign is put on last, so negative amounts round as the mirror of positive ones.
    return negative ? -cents : cents;
}

// Reads day, month, year, or year, month, day when the first number has four digits: "5/3/1998",
// "5 Mar 1998" and "1998-03-05" are the same date. Separators do not matter, and text after the
// last number read is ignored, such as a time of day. The date stays 0 unless the result is Valid.
ImportDateStatus ParseOpeningDate(QStringView text, Date& date)
{
    date = 0;
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return ImportDateStatus::Empty;
    const qsizetype n = t.size();
    qsizetype i = 0;
    auto skipToDigit = [&] {
        while (i < n && !importIsAsciiDigit(t[i]))
            ++i;
    };
    auto digitRun = [&] {
        const qsizetype start = i;
        while (i < n && importIsAsciiDigit(t[i]))
            ++i;
        return t.mid(start, i - start);
    };
    // The month: one or two digits, or a name by its first letters.
    auto readMonth = [&](int& month) {
        static const QString monthLetters = QStringLiteral("ADFJMNOS");
        // The letters are the first letters of the English month names; anything else before the
        // month is passed over as a separator.
        while (i < n && !importIsAsciiDigit(t[i]) && !monthLetters.contains(t[i].toUpper()))
            ++i;
        if (i >= n)
            return false;
        if (importIsAsciiDigit(t[i])) {
            const QStringView run = digitRun();
            // Three or more digits in a run cannot be a month, so dates with the separators
            // missing are refused.
            if (run.size() > 2)
                return false;
            month = run.toInt();
            return true;
        }
        // Past the end of the text this gives a null character, so short names such as "Ma" need
        // no length checks.
        auto letter = [&](qsizetype k) { return i + k < n ? t[i + k].toUpper() : QChar(); };
        switch (letter(0).unicode()) {
        case u'A':
            month = letter(1) == QLatin1Char('P') ? 4 : 8;
            break;
        case u'D':
            month = 12;
            break;
        case u'F':
            month = 2;
            break;
        case u'J':
            // Second letter A is January; otherwise a third letter N is June, and anything else is
            // July.
            month = letter(1) == QLatin1Char('A') ? 1 : (letter(2) == QLatin1Char('N') ? 6 : 7);
            break;
        case u'M':
            month = letter(1) == QLatin1Char('A') && letter(2) == QLatin1Char('R') ? 3 : 5;
            break;
        case u'N':
            month = 11;
            break;
        case u'O':
            month = 10;
            break;
        // Only S is left here, as the loop above stops at a digit or one of the eight letters.
        default:
            month = 9;
            break;
        }
        while (i < n && importIsAsciiLetter(t[i]))
            ++i;
        return true;
    };

    skipToDigit();
    const QStringView first = digitRun();
    int day = 0;
    int month = 0;
    int year = 0;
    if (first.size() == 4) {
        year = first.toInt();
        if (!readMonth(month))
            return ImportDateStatus::Invalid;
        skipToDigit();
        const QStringView run = digitRun();
        if (run.isEmpty() || run.size() > 2)
            return ImportDateStatus::Invalid;
        day = run.toInt();
    } else if (!first.isEmpty() && first.size() <= 2) {
        day = first.toInt();
        if (!readMonth(month))
            return ImportDateStatus::Invalid;
        skipToDigit();
        const QStringView run = digitRun();
        if (run.size() == 1 || run.size() == 2) {
            // Puts one or two digits into the hundred years from CenturyWindowStart. Were that
            // 1950, 98 would give 1998, and 5 would give 1905, which lies before the start and so
            // becomes 2005.
            year = run.toInt() + CenturyWindowStart / 100 * 100;
            if (year < CenturyWindowStart)
                year += 100;
        } else if (run.size() == 4) {
            year = run.toInt();
        } else {
            return ImportDateStatus::Invalid;
        }
    } else {
        return ImportDateStatus::Invalid;
    }
    // readMonth accepts a number such as 13, and days are not checked at all before this point.
    if (!ValidDate(day, month, year))
        return ImportDateStatus::Invalid;
    const Date found = DMYToDate(day, month, year);
    if (found < MinValidDate || found > MaxValidDate)
        return ImportDateStatus::Invalid;
    // Set only after the last check, so a caller never sees a date that was refused.
    date = found;
    return ImportDateStatus::Valid;
}

// A rough check on form: permitted characters, exactly one "@" and a point anywhere, so "a.b@c"
// passes. An empty address does not.
bool IsImportEmailValid(QStringView address)
{
    static const QString others = QStringLiteral("&'*+-./=?@^_{}~");
    for (const QChar c : address)
        if (!importIsAsciiLetter(c) && !importIsAsciiDigit(c) && !others.contains(c))
            return false;
    return address.count(QLatin1Char('@')) == 1 && address.contains(QLatin1Char('.'));
}

// Gives the headings in the order of a row's cells. Rows are padded to this count and warnings
// find their column by index, so a change here needs the same change in the fill methods.
// Underscores stand for blanks.
QStringList ImportColumnTitles(CsvImportType type, const Company_Rec& company)
{
    QString titles;
    switch (type) {
    case itCustomers:
        titles = QStringLiteral("Code,Name,Mailing_1,Mailing_2,Mailing_3,Street_1,Street_2,Street_3,Address_4,"
                                "Address_5,Surname,First_name,Salutation,Phone,Fax,Mobile,Email,Website,");
        if (company.Country == 0)
            titles += QStringLiteral("ABN,");
        titles += QStringLiteral("Bank,Branch,Account,Opening_date,Opening_Balance_Aged_1,Aged_2,Aged_3,Aged_4");
        break;
    case itItems:
        titles = QStringLiteral("Code,Chart_Code,Description,Price,Unit_of_sale,") + TaxName(company)
                 + QStringLiteral("_category");
        break;
    case itChart:
        titles = QStringLiteral("Code, Account, Description");
        break;
    }
    QStringList list = titles.split(QLatin1Char(','));
    for (QString& title : list)
        title = title.trimmed().replace(QLatin1Char('_'), QLatin1Char(' '));
    return list;
}

// Settles the separator first and then parses each line in order, as duplicates are judged against
// earlier lines. A file with no separator at all is read, as it may be a plain list of codes.
CsvImportPreview ParseImportLines(CsvImportType type, const TTollisSystem& system,
                                  const QList<CsvImportLine>& lines)
{
    ImportParser parser(type, system);
    // The first line with a separator shows which one the file uses; a file
    // of another separator would give one long code per line.
    QChar separator;
    for (const CsvImportLine& line : lines) {
        separator = importSeparatorOf(line.text);
        if (!separator.isNull())
            break;
    }
    // Refused before any line is parsed, so the preview returned has a reason and no rows.
    if (!separator.isNull() && separator != QLatin1Char(',')) {
        const QString found = separator == QLatin1Char(';') ? QStringLiteral("semicolons (;)")
                                                            : QStringLiteral("tabs");
        parser.refuse(QStringLiteral("The fields of this file are separated by %1, not by commas.\r\n"
                                     "Nothing was read. Save the file with commas between its fields "
                                     "(comma-separated values) and open it again.")
                          .arg(found));
        return parser.take();
    }
    for (const CsvImportLine& line : lines)
        parser.parseLine(line);
    return parser.take();
}

// Puts "?" for each character Windows-1252 has no place for. In a code that mark is then dropped
// by CleanImportCode, so the row carries both warnings, the one for the replacement and the one
// for the changed code.
QString ImportKeepableText(const QString& line, bool& replaced)
{
    replaced = false;
    QString kept;
    kept.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Two code units make one character here, so they become one "?" and count once against
        // the length of the field.
        if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            ++i;
            kept += QLatin1Char('?');
            replaced = true;
        } else if (c != QLatin1Char('?') && UnicodeToWin1252(c.unicode()) == '?') {
            kept += QLatin1Char('?');
            replaced = true;
        } else {
            kept += c;
        }
    }
    return kept;
}

// Describes the order in the file, not in the preview: the chart code of an item comes last and
// the chart's description comes before its account. It must follow the reads in fillItem and
// parseLine.
QString ImportFileFieldsText(CsvImportType type, const Company_Rec& company)
{
    QStringList fields;
    if (type == itItems) {
        fields = {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Price"),
                  QStringLiteral("Unit of sale"), TaxName(company) + QStringLiteral(" category code")};
        if (company.Use_Chart_of_Accounts)
            fields << QStringLiteral("Chart code");
    } else {
        fields = ImportColumnTitles(type, company);
        if (type == itChart)
            fields = {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Account")};
    }
    return QStringLiteral("Each line of the file: ") + fields.join(QStringLiteral(", "));
}

QString ImportCaption(CsvImportType type)
{
    switch (type) {
    case itCustomers:
        return QStringLiteral("Import Customers");
    case itItems:
        return QStringLiteral("Import Items");
    case itChart:
        break;
    }
    return QStringLiteral("Import Chart");
}

// A chart import replaces everything, so its question counts entries and lists the codes still in
// use; for customers and items missingCodes is ignored. Three adds, two updates and four warnings
// read "add 3 and update 2 customers with 4 warnings."
QString ImportQuestion(const CsvImportPreview& preview, const QStringList& missingCodes)
{
    const QString warnings =
        preview.warnings ? QStringLiteral(" with %1 warnings").arg(preview.warnings) : QString();
    if (preview.type == itChart) {
        const int entries = int(preview.rows.size());
        QString text = QStringLiteral("You are about to\r\nreplace the whole chart of accounts with %1 %2")
                           .arg(entries)
                           .arg(entries == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                       + warnings + QStringLiteral(".");
        if (!missingCodes.isEmpty())
            text += QStringLiteral("\r\n\r\nThese account codes are in use but are not in the file:\r\n")
                    + missingCodes.join(QStringLiteral(", "));
        return text;
    }
    QString what;
    if (preview.adds && preview.updates)
        what = QStringLiteral("add %1 and update %2").arg(preview.adds).arg(preview.updates);
    else if (preview.adds)
        what = QStringLiteral("add %1").arg(preview.adds);
    else
        what = QStringLiteral("update %1").arg(preview.updates);
    const QString kind = preview.type == itCustomers ? QStringLiteral(" customers") : QStringLiteral(" items");
    return QStringLiteral("You are about to\r\n") + what + kind + warnings + QStringLiteral(".");
}

// Collects the account codes used by items, tax categories and the lines of invoices, quotes and
// credit notes, then takes away those the file brings. The set removes repeats but has no order,
// so the list is sorted to read the same each time.
QStringList ChartCodesMissingFromImport(const TTollisSystem& system, const CsvImportPreview& preview)
{
    QSet<QString> used;
    for (const Item_Rec* item : system.Items())
        if (!item->Account_Code.isEmpty())
            used.insert(item->Account_Code.text());
    for (const Tax_Rec* tax : system.TaxCategories())
        if (!tax->Account_Code.isEmpty())
            used.insert(tax->Account_Code.text());
    for (const Invoice_Header_Rec* h : system.Invoices())
        importCollectLineCodes(h, used);
    for (const Quote_Header_Rec* h : system.Quotes())
        importCollectLineCodes(h, used);
    for (const Credit_Note_Header_Rec* h : system.CreditNotes())
        importCollectLineCodes(h, used);
    for (const CsvImportRow& row : preview.rows)
        used.remove(row.code);
    QStringList missing(used.cbegin(), used.cend());
    std::sort(missing.begin(), missing.end());
    return missing;
}

// The first offending row refuses the whole import, and an empty result means it may go on. Relies
// on the state fillItem records, which it does only when the company uses a chart of accounts.
QString ItemImportRefusal(const Company_Rec& company, const CsvImportPreview& preview)
{
    if (preview.type != itItems || !company.Use_Chart_of_Accounts)
        return {};
    for (const CsvImportRow& row : preview.rows) {
        if (row.chartCode.isEmpty())
            return QStringLiteral("You cannot import items with empty chart codes");
        if (row.chartCodeState != ChartCodeState::Known)
            return QStringLiteral("You cannot import items with invalid chart codes");
    }
    return {};
}

QString ImportAmountText(Money cents)
{
    const Money whole = cents / 100;
    // Division cuts towards zero and the remainder takes the sign of the amount, so it is turned
    // positive: -1250 gives -12 and 50, shown as "-12.50".
    const Money part = cents < 0 ? -(cents % 100) : cents % 100;
    // A whole part of zero has lost the sign, so -50 needs it added to read "-0.50".
    const QString sign = cents < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') + QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
}

} // namespace qm
