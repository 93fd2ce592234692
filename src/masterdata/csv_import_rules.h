#pragma once

// Reading a customer, item or chart-of-accounts file for the CSV import: the
// field reader, code cleaning, numbers and dates, the checks, and the rows
// they make. Every row carries the values the commit stores, already
// checked, beside the texts the preview shows; nothing is read back from the
// grid. No widget here.

#include "core/day_dates.h"
#include "core/money.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace qm {

class TTollisSystem;
struct Company_Rec;

enum CsvImportType : int { itCustomers = 0, itItems = 1, itChart = 2 };

// The text of an import file: a UTF-8 byte-order mark is dropped; the rest is
// UTF-8 when it is valid UTF-8 throughout, else Windows-1252 (what older
// spreadsheet programs write).
QString DecodeImportText(const QByteArray& bytes);
// One record of the file and the line of the file it starts on (from 1).
// A spreadsheet writes a cell of two lines as a double-quoted field with the
// line break inside; such a record spans two lines of the file, and each line
// break inside the quotes is a blank in its text (joined is then set), as no
// field of the company file holds one.
struct CsvImportLine
{
    int line = 0;
    QString text;
    bool joined = false;
};
// The records of the text, split at CR LF, LF or CR outside double quotes. A
// double quote that opens a field holds lines together only when a later
// line closes it right before a comma or the end of that line; otherwise it
// stays within its own line, as CsvLineReader reads an open quote.
QList<CsvImportLine> SplitImportLines(const QString& text);

// The fields of one line, left to right. Blanks and control characters
// before a field are skipped. A field that starts with a double or a single
// quote runs to the matching closing quote and may hold commas; inside a
// double-quoted field two double quotes stand for one (as spreadsheet
// programs write them). A field without its closing quote is the rest of the
// line, the opening quote included. Any other field runs to the next comma.
class CsvLineReader
{
public:
    explicit CsvLineReader(QString line) : line_(std::move(line)) {}

    // The next field; empty once the line is used up. With max above 0 a
    // longer field is cut to max characters and *cut is set.
    QString NextField(int max = 0, bool* cut = nullptr);
    bool AtEnd() const { return end_; }
    // A field opened a quote that the line never closed.
    bool UnclosedQuote() const { return unclosedQuote_; }

private:
    QString line_;
    qsizetype pos_ = 0;
    bool end_ = false;
    bool unclosedQuote_ = false;
};

// The line with every character the company file cannot hold (it keeps its
// texts in Windows-1252) made "?", one "?" per character, as the file would
// store it; replaced is set when there was one.
QString ImportKeepableText(const QString& line, bool& replaced);

// A code as the import stores it: upper-cased, without the characters a code
// may not hold (blank, double quote, * , / : < > ? \ | and control
// characters; chart codes keep blanks, / and \), at most 8 characters (20 for
// chart codes). changed is set when anything was dropped or cut.
struct CleanedCode
{
    QString code;
    bool changed = false;
};
CleanedCode CleanImportCode(const QString& field, CsvImportType type);
inline constexpr int ImportCodeLength = 8;
inline constexpr int ImportChartCodeLength = 20;

// The number in a field, read exactly as written or not at all: blanks
// around it, a leading "$", "\u00a3" or "\u20ac", a sign before or after the
// symbol, brackets for a negative amount ("(40.00)") and commas between
// groups of three digits before the point ("1,234.50") are read. Anything
// else is refused with the reason, never guessed: a decimal comma ("12,50"),
// a blank inside the number ("1 234,50"), text around it.
struct CleanedNumber
{
    QString text;    // a plain number ("-1234.50") for DecimalTextToCents; empty when refused
    QString refusal; // why the field is not an amount; empty when it is
};
CleanedNumber CleanImportNumber(const QString& field);

// A decimal number (sign, digits with one optional point, an optional
// exponent) in cents, worked out exactly: rounded to a ten-thousandth of a
// cent (halves to even), then to the cent (halves away from zero). nullopt
// when the text is not a number. Magnitudes far beyond any amount the import
// accepts are held at +-10^15 cents.
std::optional<Money> DecimalTextToCents(QStringView text);

// Amounts the import accepts lie strictly between these (10,000,000.00).
inline constexpr Money ImportAmountLimit = 1000000000;

// The opening-balance date: day, month and year in that order (the month as
// digits or as a name, "5 Mar 2009", "05/03/09", "5-May-2009"), or year,
// month and day when the text starts with four digits ("2009-03-05").
// Two-digit years fall in the hundred years from 1970. Valid means a real day
// of its month within the dates the data file accepts.
enum class ImportDateStatus { Empty, Valid, Invalid };
ImportDateStatus ParseOpeningDate(QStringView text, Date& date);

// An address of letters, digits and & ' * + - . / = ? @ ^ _ { } ~ only, with
// exactly one "@" and at least one ".".
bool IsImportEmailValid(QStringView address);

// The text fields of a customer row, in file order after the name.
enum CustomerImportText : int {
    ctName,
    ctMailing1,
    ctMailing2,
    ctMailing3,
    ctStreet1,
    ctStreet2,
    ctStreet3,
    ctAddress4,
    ctAddress5,
    ctSurname,
    ctFirstName,
    ctSalutation,
    ctPhone,
    ctFax,
    ctMobile,
    ctEmail,
    ctWebsite,
    ctABN, // Australian companies only
    ctBank,
    ctBranch,
    ctAccount,
    ctTextCount
};

enum class ChartCodeState { NotRead, Known, Unknown };

// One accepted line of the file.
struct CsvImportRow
{
    int line = 0; // the line of the file, from 1
    QString code;
    bool update = false; // an existing record is changed
    QStringList cells;   // the import columns as the preview shows them, Code first
    QStringList warnings;

    // Customers. An empty text leaves the stored field as it is; a new
    // customer starts empty. The opening balance (all five fields) changes
    // only when openingDate is set.
    std::array<QString, ctTextCount> texts;
    Date openingDate = 0;
    std::array<Money, 4> aged{};

    // Items. Empty or unset values leave an existing item's field as it is;
    // a new item gets an empty field, price 0 and no tax category.
    QString description;
    std::optional<Money> price;
    QString unitOfSale;
    std::optional<qint32> taxCategory; // the category's record number
    QString chartCode;
    ChartCodeState chartCodeState = ChartCodeState::NotRead;

    // Chart entries.
    QString accountDescription;
};

// A line of the file that holds data but gives no row, and why.
struct CsvLeftOutLine
{
    int line = 0; // from 1
    QString reason;
};

// What a file gave: the rows and the counters of the preview.
struct CsvImportPreview
{
    CsvImportType type = itCustomers;
    // Why the file as a whole was not read (it separates its fields with
    // another character than the comma); nothing else is set then.
    QString refusal;
    QStringList titles; // the import columns, "_" shown as blanks
    QList<CsvImportRow> rows;
    int adds = 0;
    int updates = 0;
    int warnings = 0; // the rows' warnings and the lines left out
    QList<CsvLeftOutLine> leftOut;

    bool CanImport() const { return adds + updates > 0; }
};

// The column titles of the type for the company (the ABN column only for an
// Australian company, the tax word in the items' tax column).
QStringList ImportColumnTitles(CsvImportType type, const Company_Rec& company);
// The fields a line of the file holds, in their order, for the user: the
// items' file order differs from the preview's columns.
QString ImportFileFieldsText(CsvImportType type, const Company_Rec& company);

// Reads every record against the open company, which it does not change.
// Headers ("Code", "Item", "Account"...) and empty lines are passed over.
// Every other line that gives no row is listed in leftOut with its own line
// and the reason: no usable code, a code an earlier line has (that line is
// named), the cash-sale customer. A file whose first line with a separator
// separates by semicolons or tabs rather than commas is refused as a whole.
CsvImportPreview ParseImportLines(CsvImportType type, const TTollisSystem& system,
                                  const QList<CsvImportLine>& lines);

// The question before the commit: what will be added, updated or replaced,
// how many warnings there were, and for the chart the codes in use that the
// file does not hold.
QString ImportQuestion(const CsvImportPreview& preview, const QStringList& missingCodes);
QString ImportCaption(CsvImportType type); // "Import Customers", "Import Items", "Import Chart"

// Account codes that items, tax categories or document lines use and that
// the file's chart does not hold, in code order.
QStringList ChartCodesMissingFromImport(const TTollisSystem& system, const CsvImportPreview& preview);

// Why an item import cannot go ahead (a company with a chart of accounts
// needs an existing chart code on every item); empty when it can.
QString ItemImportRefusal(const Company_Rec& company, const CsvImportPreview& preview);

// The money text of the preview: two decimals, no separators ("-12.50").
QString ImportAmountText(Money cents);

} // namespace qm
