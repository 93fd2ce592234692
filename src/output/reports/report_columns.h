#pragma once

#include "core/day_dates.h"
#include "output/reports/report_pages.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace qm {

// Column kinds of a report.
enum TColumnKind : quint8 {
    ckText = 0,     // a text
    ckMoney = 1,    // cents
    ckInteger = 4,  // a whole number with thousands separators
    ckNumber = 5,   // a whole number without separators (document numbers)
    ckQuantity = 6, // ten-thousandths
};

// One cell of a report's records, the data the exports write: what was put
// in the cell with its type, not how the printed line shows it. A cell that
// was given nothing (or "no amount") is empty, so no 0 or 0.00 appears in a
// file where the printed report shows a dash for layout only.
enum ReportCellType : quint8 { ctEmpty, ctText, ctMoney, ctDate, ctNumber, ctQuantity };

struct ReportCell
{
    ReportCellType type = ctEmpty;
    qint64 value = 0; // cents, day number, whole number or ten-thousandths
    QString text;
};

// Every finished row's value of a numeric column.
class tMoneyList
{
public:
    void Add(qint64 value) { values_.push_back(value); }
    qint64 At(int row) const { return values_[size_t(row)]; }
    int Count() const { return int(values_.size()); }
    void reserve(int n) { values_.reserve(size_t(n)); }

private:
    std::vector<qint64> values_;
};

// The number texts of the report columns. Separators are "," and "." in every
// locale: the program's countries all write numbers that way, and a report
// reads the same on every workstation.
QString GroupedNumber(qint64 value);             // "-1,234,567"
QString MoneyNumber(qint64 cents);               // "-1,234.56"
QString QuantityNumber(qint64 tenThousandths);   // "1,234.5" (trailing zeros and "." dropped)
QString PlainQuantity(qint64 tenThousandths);    // "1234.5", no separators

// One column of a report: where it stands, what kind of value it shows, the
// value of the row being filled, its totals and every finished row's value.
class TColumn
{
public:
    TColumn(int number, double x, double width, quint8 kind, const QString& caption, bool totals, bool wrap,
            bool headingRule, int currencyStyle);
    virtual ~TColumn() = default;

    // The text of the current value, the blank text when it is zero.
    virtual QString CellText() const;
    // With the currency sign for money; empty for text columns and for
    // columns without totals.
    virtual QString SubTotalText() const;
    virtual QString GrandTotalText() const;

    void SetAlignment(TextAlign alignment) { Alignment = alignment; }
    // The column's cells are dates (PutDate): the text shows them as
    // "dd/mm/yy", the spreadsheet export keeps them as dates.
    void SetDates(bool on) { dates_ = on; }
    bool HoldsDates() const { return dates_; }

    // The text of a value of this column as a cell shows it.
    QString ValueText(qint64 value) const;
    // The blank text of the kind: "-  " money, "-" whole numbers, "-   "
    // quantities, empty for text.
    static QString DefaultBlankText(quint8 kind);

    // Appends the current value (or text) to the row store.
    void StoreRow();
    int RowCount() const;
    const QStringList& Strings() const { return strings_; }
    const tMoneyList& Values() const { return values_; }
    // The day number of a date cell; 0 when the cell is empty or not a date.
    Date DateAt(int row) const { return dates_ ? rowDates_[size_t(row)] : 0; }

    int Number;
    double X;
    double Width;
    quint8 Kind;
    QString Caption;
    qint64 Value = 0;
    QString Text;
    Date DateValue = 0;
    // The record's cell of the row being filled.
    ReportCell Cell;
    QString BlankText;
    qint64 SubTotal = 0;
    qint64 GrandTotal = 0;
    bool Totals;
    bool HeadingRule;
    bool Wrap;
    TextAlign Alignment;
    int CurrencyStyle;

private:
    QString totalText(qint64 total) const;

    bool dates_ = false;
    QStringList strings_;
    tMoneyList values_;
    std::vector<Date> rowDates_;
};

} // namespace qm
