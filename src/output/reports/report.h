#pragma once

// The report engine. A report is a TReport built completely in its
// constructor: it adds header lines and columns, prints the page heading,
// then fills rows cell by cell (Put...) and ends each with EndLine, with free
// paragraphs and total lines between. The engine lays the rows out on A4
// pages as a display list (ReportPages) and keeps every cell's value in its
// column's row store (the printed lines). Beside the printed lines it keeps
// the report's records, one per EndLine, with typed cells (text, money in
// cents, date, number): the CSV and spreadsheet exports are written from
// these, so a file gets one record per row and none of the lines that only
// the printed layout needs (wrapped continuations, name rows).
//
// All measures are in inches. Text is laid out against the fixed reference
// device of TextMeasure, so line breaks and page counts do not depend on the
// screen or printer.

#include "core/day_dates.h"
#include "core/money.h"
#include "output/reports/report_columns.h"
#include "output/reports/report_pages.h"
#include "output/pages/text_measure.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace qm {

class TReportSettings;
class TTollisSystem;

// What a report needs from the program besides its data: the company's name
// as the company list holds it, where report settings live, the moment of
// printing and the installed printers.
struct ReportContext
{
    TTollisSystem* system = nullptr;
    QString companyName;
    QString reportsFolder; // ends in "/"
    QDateTime printedAt;
    QStringList printers;
    QString defaultPrinter;
};

// The context of the running program (from the installed services). It asks
// the printers, so it is built with the screens (report_preview.cpp).
ReportContext CurrentReportContext();

// Style bits of header lines and free paragraphs.
enum : quint16 {
    rsCentre = 0x2,
    rsRight = 0x4, // wins over rsCentre
    rsUnderline = 0x10,
    rsBold = 0x20,
    rsItalic = 0x40,
    rsStandardFont = 0x80,
    rsHeadingFont = 0x100, // also when no font bit is set
    rsPageHeaderFont = 0x200,
    rsPlain = 0x1,         // left, in the heading font
};

// One line at the top of every page.
struct THeader
{
    QString Text;
    quint16 Style = 0;
};

// What PutMoney takes as "no amount": the cell stays blank and no total changes.
inline constexpr Money NoAmount = std::numeric_limits<Money>::max();

class TReport
{
public:
    TReport(const ReportContext& context, const QString& title, int currencyStyle);
    virtual ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // Building.
    void BeginReport();
    void EndReport();
    void AddHeader(const QString& text, quint16 style);
    TColumn* AddColumn(quint8 kind, const QString& caption, double width, bool totals, bool wrap, bool headingRule);
    void SetWrapCells(bool on) { wrapCells_ = on; }
    bool WrapCells() const { return wrapCells_; }
    void PrintPageHeading();

    // One call per cell, left to right; each moves the cursor on. A wrong
    // kind raises before anything changes.
    void PutString(const QString& text);
    void PutMoney(bool addToTotals, Money amount);
    void PutInteger(qint32 value);
    void PutQuantity(bool addToTotals, qint64 quantity);
    // A date in a text column ("dd/mm/yy"; empty for 0).
    void PutDate(Date date);
    // A cell of any kind with nothing in it: its blank text in print, empty
    // in the record.
    void PutEmpty();
    // The record holds this text in the column (0-based) for the row being
    // filled, whatever the printed line shows; after the cell's Put.
    void SetRecordText(int column, const QString& text);
    TColumn* GetColumn();
    // Prints the row and keeps it as a record.
    void EndLine();
    // Prints the row only: a line that continues the record above or is
    // there for the reader (a name row), not data of its own.
    void EndPrintedLine();

    void PrintText(const QString& text, quint16 style);
    void PrintSubTotals();
    void PrintGrandTotals();
    void Skip(double inches) { y_ += inches; }
    void HalfLine() { Skip(lineHeight_ / 2); }
    void BlankLine() { Skip(lineHeight_); }
    void NewPage();

    // Helpers for the report classes; widths in inches, in the current font.
    QStringList WrapText(const QString& text, double width) const;
    void AddWrappedLines(QStringList& list, const QString& text, double width) const;
    double TextWidth(const QString& text) const;
    double TextHeightIn(const QString& text, double width) const;
    double PageBottom() const;
    void RuleTotalColumns();

    void SelectFont(const OutputFont& font);
    void PushFont();
    void PopFont();
    const OutputFont& CurrentFont() const { return font_; }

    // The result.
    const QString& Title() const { return title_; }
    int CurrencyStyle() const { return currencyStyle_; }
    const QList<THeader>& Headers() const { return headers_; }
    int ColumnCount() const { return int(columns_.size()); }
    const TColumn& Column(int index) const { return *columns_[size_t(index)]; }
    // Printed rows in the row store: the first column's count.
    int RowCount() const { return columns_.empty() ? 0 : columns_.front()->RowCount(); }
    // The records the exports write, one cell per column.
    int RecordCount() const { return recordCount_; }
    std::span<const ReportCell> Record(int index) const
    {
        const size_t at = size_t(index) % RecordsPerChunk * columns_.size();
        return std::span<const ReportCell>(recordChunks_[size_t(index) / RecordsPerChunk]).subspan(at, columns_.size());
    }
    const ReportPages& Pages() const { return pages_; }
    double LineHeight() const { return lineHeight_; }
    double CurrentY() const { return y_; }
    qint64 BuildMilliseconds() const { return buildMs_; }

    // The exports of the preview. False with the reason in error when the
    // file could not be written; a file of that name is replaced only by a
    // complete new one.
    [[nodiscard]] bool ExportCsv(const QString& fileName, QString* error = nullptr) const;
    // An Excel workbook (.xlsx).
    [[nodiscard]] bool ExportXls(const QString& fileName, QString* error = nullptr) const;
    [[nodiscard]] bool ExportPdf(const QString& fileName, QString* error = nullptr) const;

    // Shows the report in the preview, modally, and saves its settings
    // (with the printer chosen there) afterwards.
    void ShowPreview();

    // What must happen once the report has reached paper or a file, and only
    // then (the preview calls Delivered after a print, an export or the file
    // of an e-mail).
    void SetOnDelivered(std::function<void()> handler) { onDelivered_ = std::move(handler); }
    void Delivered();

protected:
    // After a report class changed the sizes of the settings' fonts: the
    // standard font and the line height follow them.
    void ApplySettingsFonts();
    // Rows that belong to one customer: the code in the first row, the name in
    // the second, nothing after; a customer with a single row gets a further
    // row with the name alone and no dashes (FinishCustomer).
    void StartCustomer(const QString& code, const QString& name);
    QString CustomerCell();
    // PutString(CustomerCell()), the record holding the customer's code and
    // name on every row.
    void PutCustomerCell();
    int CustomerRows() const { return customerRows_; }
    void FinishCustomer();

    const ReportContext& Context() const { return context_; }
    TTollisSystem& System() const { return *context_.system; }
    TReportSettings& Settings() const;

private:
    void endRow(bool record);
    // A cell's lines in a column: the text as it is when it fits, else wrapped.
    QStringList cellLines(const QString& text, double width) const;
    bool fitsOneLine(const QString& text, double width) const;
    void printCaptions();
    void drawLines(const QStringList& lines, double x, double width, TextAlign align);
    double wrappedHeight(const QString& text, double width) const;
    void printTotals(bool grand);
    void selectFontForStyle(quint16 style);
    TColumn* columnOfKind(const char* operation, const char* kindName, std::initializer_list<quint8> kinds);
    void addText(double x, double y, double width, double height, const QString& text, TextAlign align);

    ReportContext context_;
    QString title_;
    int currencyStyle_;
    QList<THeader> headers_;
    std::vector<std::unique_ptr<TColumn>> columns_;
    // The records one after the other, a cell per column each, in chunks of
    // a fixed number of records: a report of any size never moves the
    // records it holds to grow.
    static constexpr size_t RecordsPerChunk = 2048;
    std::vector<std::vector<ReportCell>> recordChunks_;
    int recordCount_ = 0;
    // Kept between rows so that a row allocates nothing of its own.
    std::vector<QString> rowTexts_;
    std::vector<QStringList> rowLines_;
    double nextColumnX_ = 0;
    double columnGap_ = 0.1;
    int cursor_ = 0;
    double y_ = 0;
    double lineHeight_ = 0;
    bool wrapCells_ = false;
    bool headingRules_ = true;
    OutputFont font_;
    quint16 fontIndex_ = 0;
    QList<OutputFont> fontStack_;
    ReportPages pages_;
    QElapsedTimer stopwatch_;
    qint64 buildMs_ = 0;
    int updateDepth_ = 0;
    QString customerName_;
    QString customerCode_;
    int customerRows_ = 0;
    std::function<void()> onDelivered_;
};

// BeginReport for the length of a block, EndReport however it ends.
class [[nodiscard]] ReportBuild
{
public:
    explicit ReportBuild(TReport& report) : report_(report) { report_.BeginReport(); }
    ~ReportBuild() { report_.EndReport(); }
    ReportBuild(const ReportBuild&) = delete;
    ReportBuild& operator=(const ReportBuild&) = delete;

private:
    TReport& report_;
};

} // namespace qm
