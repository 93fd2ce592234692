/*
 * Lays a report out on pages as its rows are put, and keeps the cells of each recorded row beside
 * the printed form. The constructor loads the settings and opens the first page; the derived
 * report then adds headers and columns, calls PrintPageHeading and fills rows with the Put
 * methods, which move cursor_ from column to column until EndLine or EndPrintedLine prints the row
 * and starts the next. y_ is the shared print position: drawing moves it down, and NewPage puts it
 * back to the top and repeats the headings. Headers and columns therefore have to be in place
 * before the first heading is printed.
 */
#include "output/reports/report.h"

#include "core/exception.h"
#include "core/money.h"
#include "output/reports/report_export.h"
#include "output/reports/report_settings.h"

#include <QLocale>

#include <algorithm>

namespace qm {

namespace {

// Wrapping leaves this much of a column free (4/75 inch), so that a line
// never touches the next column.
constexpr double WrapAllowance = 4.0 / 75.0;
// PushFont throws at this depth, so a push without its pop in a loop shows up soon instead of
// growing the stack.
constexpr int FontStackSize = 10;
// The rules under captions and above and below totals: thin enough that the
// two lines of a double rule stay apart.
constexpr double RuleWidth = 0.012;

// A text with a break can be narrow enough for its column and still need several lines, so width
// alone doesn't settle it.
bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

// Headers are only registered here and nothing is drawn yet, which lets the derived constructor
// add its own under the company name and title. The settings are loaded first because the printer
// and the fonts come from them.
TReport::TReport(const ReportContext& context, const QString& title, int currencyStyle)
    : context_(context), title_(title), currencyStyle_(currencyStyle)
{
    TReportSettings& settings = ReportSettings();
    settings.Load(title, context.reportsFolder);
    stopwatch_.start();

    // The printer of the settings stays while it is installed.
    if (settings.PrinterName.isEmpty() || !context.printers.contains(settings.PrinterName)) {
        // The default printer is taken next, then the first one installed; with neither, the name
        // stays empty.
        settings.PrinterName = context.defaultPrinter;
        if (settings.PrinterName.isEmpty() && !context.printers.isEmpty())
            settings.PrinterName = context.printers.constFirst();
    }

    pages_.setMargins(QMarginsF(0.5, 0.5, 0.5, 1.0));
    // The first column starts at the left margin, and AddColumn moves this on for each column
    // after it.
    nextColumnX_ = pages_.margins().left();
    pages_.addPage();

    AddHeader(context.companyName, rsPageHeaderFont | rsBold | rsCentre);
    AddHeader(title, rsPageHeaderFont | rsBold | rsCentre);

    PageFooter footer;
    footer.shown = true;
    footer.lineAbove = true;
    const QLocale c = QLocale::c();
    footer.left = QStringLiteral("Printed on ") + FormatJulDate(QDateToDate(context.printedAt.date()), u"dd nnn yyyy")
                  + QStringLiteral(" at ") + c.toString(context.printedAt.time(), QStringLiteral("hh:mm AP"));
    // The place markers stay in the text because the number of pages isn't known while the report
    // is still being laid out.
    footer.right = QStringLiteral("Page {PAGE} of {NUMPAGES}");
    footer.font = OutputFont{QStringLiteral("Arial"), 8, false, false};
    pages_.setFooter(footer);

    ApplySettingsFonts();
    y_ = pages_.margins().top();
}

TReport::~TReport() = default;

// Heading and header fonts are read from here each time they are printed, but a changed standard
// font reaches font_ and lineHeight_ only through ApplySettingsFonts.
TReportSettings& TReport::Settings() const
{
    return ReportSettings();
}

// lineHeight_ is the unit for gaps and for the room kept at the page's foot. It stays at the
// standard font's height while SelectFont changes font_ for headings.
void TReport::ApplySettingsFonts()
{
    SelectFont(ReportSettings().StandardFont.toOutputFont());
    lineHeight_ = TextMeasure::lineHeight(font_);
}

void TReport::BeginReport()
{
    ++updateDepth_;
}

// Calls may be nested, so each BeginReport needs its own EndReport. A surplus call is ignored and
// the depth never drops below zero.
void TReport::EndReport()
{
    if (updateDepth_ > 0)
        --updateDepth_;
}

// Kept in the list rather than printed, since every new page prints the headers again in the order
// they were added.
void TReport::AddHeader(const QString& text, quint16 style)
{
    headers_.append(THeader{text, style});
}

// Columns run from left to right: one of width 1.0 at x = 0.5 puts the next at 1.5 plus the gap.
// The number given to the column counts from 1, whereas cursor_ counts from 0. The report owns the
// column, and the returned pointer stays good as more are added because the vector holds pointers.
// Add all columns before the first row, as the stored records rely on a fixed column count.
TColumn* TReport::AddColumn(quint8 kind, const QString& caption, double width, bool totals, bool wrap,
                            bool headingRule)
{
    columns_.push_back(std::make_unique<TColumn>(int(columns_.size()) + 1, nextColumnX_, width, kind, caption, totals,
                                                 wrap, headingRule, currencyStyle_));
    nextColumnX_ += width + columnGap_;
    return columns_.back().get();
}

// font_ is what texts are measured with and fontIndex_ what they are drawn with. Both have to
// change together, or wrapping and alignment would be worked out for another font than the one on
// the page.
void TReport::SelectFont(const OutputFont& font)
{
    font_ = font;
    fontIndex_ = pages_.fontIndex(font);
}

// Saves the current font without changing it; the caller selects the new one afterwards.
void TReport::PushFont()
{
    if (fontStack_.size() >= FontStackSize)
        throw EAssertionFailed(QStringLiteral("tReport.PushFont error: the font stack is full"));
    fontStack_.append(font_);
}

void TReport::PopFont()
{
    if (fontStack_.isEmpty())
        throw EAssertionFailed(QStringLiteral("tReport.PopFont error: the font stack is empty"));
    // Goes through SelectFont so that the page's font index returns along with the font.
    SelectFont(fontStack_.takeLast());
}

double TReport::TextWidth(const QString& text) const
{
    return TextMeasure::width(font_, text);
}

// Breaks at line breaks first, then at the last blank that fits, and inside a word if there is no
// such blank. The result has at least one entry, an empty one for an empty text, which the height
// sums and endRow rely on. Widths are those of the current font, so it must be selected before the
// call.
QStringList TReport::WrapText(const QString& source, double width) const
{
    // Most texts hold no tab or line break and fit: they are their own line,
    // without a copy to mend.
    const bool plain = std::none_of(source.cbegin(), source.cend(), [](QChar c) { return c.unicode() < 32; });
    if (plain && TextMeasure::width(font_, source) <= width - WrapAllowance)
        return QStringList{source};

    QString text = source;
    text.replace(QLatin1Char('\t'), QStringLiteral("  "));
    // The pair has to be turned into one break before single returns are, or each pair would count
    // as two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Trailing breaks are dropped so that they don't add empty lines under the text.
    while (!text.isEmpty() && text.back().unicode() < 32)
        text.chop(1);

    const double limit = width - WrapAllowance;
    // Most texts fit: no walk needed.
    if (!text.contains(QLatin1Char('\n')) && TextMeasure::width(font_, text) <= limit)
        return QStringList{text};

    // The width of text[start..i] is widths[i + 1] - widths[start]: the walk
    // measures every character once.
    std::vector<double> widths;
    TextMeasure::prefixWidths(font_, text, widths);
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    // The last blank in the current line where it may be broken, or -1. It is reset with each new
    // line, as an older position would lie before start.
    qsizetype candidate = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            // Two breaks in a row give an empty line here, so blank lines inside a text are kept.
            lines.append(text.mid(start, i - start));
            start = i + 1;
            candidate = -1;
            continue;
        }
        // A blank among the first four characters is no place to break.
        if (c == QLatin1Char(' ') && i >= 4)
            candidate = i;
        // i is tested after it may have become the candidate, which is how a blank that itself
        // runs over is told apart below.
        if (widths[size_t(i) + 1] - widths[size_t(start)] <= limit)
            continue;
        if (candidate >= start && candidate < i) {
            // The blank is left out of both lines. The characters after it up to i have been
            // walked already and simply belong to the new line.
            lines.append(text.mid(start, candidate - start));
            start = candidate + 1;
        } else if (candidate == i) {
            // The blank itself ran over: the line ends before it (a line of
            // nothing but the blank is no line).
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        } else if (i == start) {
            // One character wider than the column stands on a line of its own.
            lines.append(text.mid(start, 1));
            start = i + 1;
        } else {
            // No blank to break at: the word is broken, keeping the character
            // before the one that ran over for the next line, and every line
            // gets at least one character so that the walk always moves on.
            const qsizetype cut = std::max(i - 1, start + 1);
            // If the seventh character (i = 6) of a word starting at 0 runs over, cut is 5: five
            // characters stay and the sixth and seventh open the next line. With i = 1 cut is
            // max(0, 1) = 1, so one character is still taken.
            lines.append(text.mid(start, cut - start));
            start = cut;
        }
        candidate = -1;
    }
    // What is left after the last break; the second test covers a text that became empty when its
    // control characters were removed.
    if (start < n || lines.isEmpty())
        lines.append(text.mid(start));
    return lines;
}

void TReport::AddWrappedLines(QStringList& list, const QString& text, double width) const
{
    list.append(WrapText(text, width));
}

double TReport::TextHeightIn(const QString& text, double width) const
{
    return WrapText(text, width).size() * TextMeasure::lineHeight(font_);
}

// The lowest point a line's bottom edge may reach: above the margin and the footer, with one more
// standard line kept free. Callers start a new page when y_ plus the height they need lies below
// it.
double TReport::PageBottom() const
{
    return pages_.pageSize().height() - pages_.margins().bottom() - pages_.footer().height - lineHeight_;
}

void TReport::addText(double x, double y, double width, double height, const QString& text, TextAlign align)
{
    if (text.isEmpty())
        return;
    pages_.addText(QRectF(x, y, width, height), text, fontIndex_, align);
}

// Moves y_ past each line but starts no page, so the caller must have made sure of the room.
void TReport::drawLines(const QStringList& lines, double x, double width, TextAlign align)
{
    const double h = TextMeasure::lineHeight(font_);
    for (const QString& line : lines) {
        addText(x, y_, width, h, line, align);
        y_ += h;
    }
}

// Compares with the full width, while WrapText keeps WrapAllowance free. In a column of 1.0 a text
// 0.97 wide stays on one line here, although WrapText, with its limit of about 0.947, would break
// it.
bool TReport::fitsOneLine(const QString& text, double width) const
{
    return !hasLineBreak(text) && TextMeasure::width(font_, text) <= width;
}

QStringList TReport::cellLines(const QString& text, double width) const
{
    if (fitsOneLine(text, width))
        return QStringList{text};
    return WrapText(text, width);
}

// Works in two passes: all captions are wrapped and the tallest found, then they are drawn from
// the same top. y_ moves by the tallest, so the rule under the captions clears every column.
void TReport::printCaptions()
{
    PushFont();
    SelectFont(ReportSettings().HeadingFont.toOutputFont());
    const double h = TextMeasure::lineHeight(font_);
    double band = 0;
    std::vector<QStringList> captions;
    // Captions break like the cells under them.
    for (const auto& column : columns_) {
        // An empty caption still adds an entry, because the second pass finds captions by column
        // index.
        captions.push_back(column->Caption.isEmpty() ? QStringList() : cellLines(column->Caption, column->Width));
        band = std::max(band, captions.back().size() * h);
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        const TColumn& column = *columns_[i];
        double top = y_;
        for (const QString& line : captions[i]) {
            addText(column.X, top, column.Width, h, line, column.Alignment);
            top += h;
        }
    }
    y_ += band + 0.1 * lineHeight_;
    PopFont();
}

// Called once by the report for its first page and by NewPage for the others. Headers go through
// PrintText, which may itself start a page, so headers and captions together must leave room on
// one page.
void TReport::PrintPageHeading()
{
    y_ = pages_.margins().top();
    for (const THeader& header : std::as_const(headers_))
        PrintText(header.Text, header.Style);
    y_ += 0.5 * lineHeight_;
    printCaptions();
    y_ += lineHeight_;
    for (const auto& column : columns_)
        if (headingRules_ && column->HeadingRule)
            pages_.addRule(QLineF(column->X, y_, column->X + column->Width, y_), RuleWidth);
    y_ += 0.1 * lineHeight_;
    y_ += lineHeight_;
}

// Keeps the caller's font, since it can be called in the middle of a row or a heading. The print
// position does change: a caller holding its own copy of y_ must read it again.
void TReport::NewPage()
{
    PushFont();
    pages_.addPage();
    y_ = pages_.margins().top();
    PrintPageHeading();
    PopFont();
}

// cursor_ is the column the next put will fill. A put beyond the last column throws instead of
// running on into the next row.
TColumn* TReport::GetColumn()
{
    if (cursor_ < 0 || cursor_ >= int(columns_.size()))
        throw Exception(QStringLiteral("%1 error: Column %2 is out of range").arg(QStringLiteral("tReport.GetColumn")).arg(cursor_));
    return columns_[size_t(cursor_)].get();
}

// Checks before the caller changes anything, so a put of the wrong kind leaves the column, the
// totals and the cursor as they were.
TColumn* TReport::columnOfKind(const char* operation, const char* kindName, std::initializer_list<quint8> kinds)
{
    TColumn* column = GetColumn();
    if (std::find(kinds.begin(), kinds.end(), column->Kind) == kinds.end())
        throw Exception(QStringLiteral("%1 error: Column %2 is not a %3 column")
                            .arg(QLatin1String(operation))
                            .arg(cursor_)
                            .arg(QLatin1String(kindName)));
    return column;
}

void TReport::PutString(const QString& text)
{
    TColumn* column = columnOfKind("tReport.PutString", "String", {ckText});
    column->Text = text;
    column->DateValue = 0;
    // Text is for the printed row and Cell for the record; SetRecordText can later replace the
    // second without touching the first.
    column->Cell = text.isEmpty() ? ReportCell() : ReportCell{ctText, 0, text};
    ++cursor_;
}

void TReport::PutDate(Date date)
{
    // A date goes into a text column, hence the same check as PutString. Print shows the short
    // form, while the record keeps the date itself; a date of 0 or less leaves the record's cell
    // empty.
    TColumn* column = columnOfKind("tReport.PutString", "String", {ckText});
    column->Text = JulToStr(date, u"dd/mm/yy");
    column->DateValue = date > 0 ? date : 0;
    column->Cell = date > 0 ? ReportCell{ctDate, date, QString()} : ReportCell();
    ++cursor_;
}

// NoAmount passes over the column: it adds nothing to the totals and leaves the record's cell
// empty, which differs from an amount of 0.
void TReport::PutMoney(bool addToTotals, Money amount)
{
    TColumn* column = columnOfKind("tReport.PutMoney", "Money", {ckMoney});
    if (amount != NoAmount && addToTotals) {
        // Both totals are worked out before anything is kept, so a refused
        // amount leaves the row as it was.
        const Money sub = AddMoney(column->SubTotal, amount);
        const Money grand = AddMoney(column->GrandTotal, amount);
        column->SubTotal = sub;
        column->GrandTotal = grand;
    }
    column->Cell = ReportCell();
    if (amount != NoAmount) {
        column->Value = amount;
        column->Cell = ReportCell{ctMoney, amount, QString()};
    }
    ++cursor_;
}

// Has no switch for totals: each value counts in both the subtotal and the grand total.
void TReport::PutInteger(qint32 value)
{
    TColumn* column = columnOfKind("tReport.PutInteger", "Numeric", {ckInteger, ckNumber});
    column->Value = value;
    column->Cell = ReportCell{ctNumber, value, QString()};
    column->SubTotal += value;
    column->GrandTotal += value;
    ++cursor_;
}

void TReport::PutQuantity(bool addToTotals, qint64 quantity)
{
    TColumn* column = columnOfKind("tReport.PutQuantity", "Quantity", {ckQuantity});
    if (addToTotals) {
        // Both sums come before either is stored, as in PutMoney, so a sum that is refused changes
        // neither total.
        const qint64 sub = AddMoney(column->SubTotal, quantity);
        const qint64 grand = AddMoney(column->GrandTotal, quantity);
        column->SubTotal = sub;
        column->GrandTotal = grand;
    }
    column->Value = quantity;
    column->Cell = ReportCell{ctQuantity, quantity, QString()};
    ++cursor_;
}

// Takes a column of any kind, so a row can skip a cell without knowing what the column holds.
void TReport::PutEmpty()
{
    TColumn* column = GetColumn();
    column->Value = 0;
    column->Text.clear();
    column->DateValue = 0;
    column->Cell = ReportCell();
    ++cursor_;
}

// The column is given by its index from 0, independent of cursor_, and has to be filled already,
// since a later put replaces the cell.
void TReport::SetRecordText(int column, const QString& text)
{
    if (column < 0 || column >= int(columns_.size()))
        throw Exception(QStringLiteral("%1 error: Column %2 is out of range").arg(QStringLiteral("tReport.SetRecordText")).arg(column));
    columns_[size_t(column)]->Cell = text.isEmpty() ? ReportCell() : ReportCell{ctText, 0, text};
}


void TReport::EndLine()
{
    endRow(true);
}

// For rows that repeat or sum up what other records hold: printed like the rest, but not added to
// the records.
void TReport::EndPrintedLine()
{
    endRow(false);
}

// Takes the cells' texts, stores the record if wanted, measures the row, finds room for it and
// draws it, then clears the columns. The record is stored before any page break, so it doesn't
// depend on the layout.
void TReport::endRow(bool record)
{
    SelectFont(ReportSettings().StandardFont.toOutputFont());
    const double lh = TextMeasure::lineHeight(font_);

    const size_t n = columns_.size();
    // These two are kept between rows so that their storage is used again for each row.
    rowTexts_.resize(n);
    rowLines_.resize(n);
    if (record && size_t(recordCount_) % RecordsPerChunk == 0) {
        recordChunks_.emplace_back();
        // Cells lie one after another, n to a record, so record r starts at (r % RecordsPerChunk)
        // * n in its chunk. A full chunk is reserved ahead so that adding to it moves no cells.
        recordChunks_.back().reserve(RecordsPerChunk * n);
    }
    for (size_t i = 0; i < n; ++i) {
        TColumn& column = *columns_[i];
        column.StoreRow();
        rowTexts_[i] = column.CellText();
        if (record)
            recordChunks_.back().push_back(std::move(column.Cell));
    }
    if (record)
        ++recordCount_;

    // Each cell's lines: a text too wide for its column is wrapped and the
    // row grows to its tallest cell, so a long name is read whole rather
    // than cut off; in wrap mode the wrap columns always wrap. A cell of one
    // line keeps it in rowTexts_, rowLines_ only holds cells of several.
    double h = lh;
    for (size_t i = 0; i < n; ++i) {
        const TColumn& column = *columns_[i];
        QStringList& lines = rowLines_[i];
        lines.clear();
        const QString& text = rowTexts_[i];
        if (text.isEmpty())
            continue;
        if (!(wrapCells_ && column.Wrap) && fitsOneLine(text, column.Width))
            continue;
        lines = WrapText(text, column.Width);
        if (lines.size() == 1) {
            // WrapText may return one line that differs from the cell's text, for example with a
            // trailing break removed, so that version is the one to draw.
            rowTexts_[i] = lines.constFirst();
            lines.clear();
            continue;
        }
        h = std::max(h, lines.size() * lh);
    }

    if (PageBottom() < y_ + h) {
        NewPage();
        // A row taller than a whole page is cut to the space there is; its long cells go on over
        // further pages in the drawing loop.
        if (PageBottom() < y_ + h)
            h = PageBottom() - y_;
    }

    double rowBottom = y_;
    for (size_t i = 0; i < n; ++i) {
        const TColumn& column = *columns_[i];
        const QStringList& lines = rowLines_[i];
        if (lines.isEmpty()) {
            if (rowTexts_[i].isEmpty())
                continue;
            addText(column.X, y_, column.Width, lh, rowTexts_[i], column.Alignment);
            rowBottom = std::max(rowBottom, y_ + (wrapCells_ ? h : lh));
            continue;
        }
        // A cell of several lines, one under the other; a line that would
        // pass the page's bottom starts a new page.
        double top = y_;
        for (const QString& line : lines) {
            if (PageBottom() < top + lh) {
                NewPage();
                top = y_;
                // The bottom reached so far belongs to the page just left, so it starts again from
                // the new page's position.
                rowBottom = y_;
            }
            addText(column.X, top, column.Width, lh, line, column.Alignment);
            top += lh;
        }
        rowBottom = std::max(rowBottom, top);
    }
    y_ = rowBottom + 0.1 * lineHeight_;

    // Clears the values but not the totals, so a cell the next row leaves unfilled doesn't show
    // this row's figure.
    for (auto& column : columns_) {
        column->Value = 0;
        column->Text.clear();
        column->DateValue = 0;
        column->Cell = ReportCell();
    }
    cursor_ = 0;
}

// The first font bit found wins, in the order standard, heading, page header; without one the
// heading font is used. Bold and italic are added to the chosen font and never taken away from it.
void TReport::selectFontForStyle(quint16 style)
{
    const TReportSettings& settings = ReportSettings();
    OutputFont font;
    if (style & rsStandardFont)
        font = settings.StandardFont.toOutputFont();
    else if (style & rsHeadingFont)
        font = settings.HeadingFont.toOutputFont();
    else if (style & rsPageHeaderFont)
        font = settings.PageHeaderFont.toOutputFont();
    else
        font = settings.HeadingFont.toOutputFont();
    if (style & rsBold)
        font.bold = true;
    if (style & rsItalic)
        font.italic = true;
    SelectFont(font);
}

void TReport::PrintText(const QString& text, quint16 style)
{
    PushFont();
    selectFontForStyle(style);
    const double h = TextMeasure::lineHeight(font_);
    // Asks for two lines of room before the first line, so the text doesn't start at the very foot
    // of a page. Later lines ask for their own height only.
    if (PageBottom() < y_ + 2 * h)
        NewPage();
    const QMarginsF m = pages_.margins();
    const double left = m.left();
    const double width = pages_.pageSize().width() - m.left() - m.right();
    const TextAlign align = (style & rsRight) ? TextAlign::Right : (style & rsCentre) ? TextAlign::Centre : TextAlign::Left;
    for (const QString& line : WrapText(text, width)) {
        if (PageBottom() < y_ + h)
            NewPage();
        addText(left, y_, width, h, line, align);
        if (style & rsUnderline) {
            // The rule is as wide as the text, not the page, so its start has to be worked out
            // again for each alignment.
            const double w = TextWidth(line);
            const double x = align == TextAlign::Right ? left + width - w
                             : align == TextAlign::Centre ? left + (width - w) / 2
                                                          : left;
            const double at = y_ + h + 0.1 * h;
            pages_.addRule(QLineF(x, at, x + w, at), RuleWidth);
        }
        y_ += h + 0.1 * h;
    }
    y_ += 0.5 * h;
    PopFont();
}

double TReport::wrappedHeight(const QString& text, double width) const
{
    if (text.isEmpty())
        return TextMeasure::lineHeight(font_);
    return WrapText(text, width).size() * TextMeasure::lineHeight(font_);
}

void TReport::RuleTotalColumns()
{
    y_ += 0.1 * lineHeight_;
    for (const auto& column : columns_)
        if (column->Totals)
            pages_.addRule(QLineF(column->X, y_, column->X + column->Width, y_), RuleWidth);
    y_ += 0.1 * lineHeight_;
}

// Measures the totals before drawing, so that a page break falls ahead of the rule and the rule
// stays with its figures. The totals row is not added to the records.
void TReport::printTotals(bool grand)
{
    SelectFont(ReportSettings().StandardFont.toOutputFont());
    const double lh = TextMeasure::lineHeight(font_);
    std::vector<QString> texts;
    double band = lh;
    for (const auto& column : columns_) {
        texts.push_back(grand ? column->GrandTotalText() : column->SubTotalText());
        band = std::max(band, wrappedHeight(texts.back(), column->Width));
    }
    if (PageBottom() < y_ + band)
        NewPage();
    RuleTotalColumns();
    for (size_t i = 0; i < columns_.size(); ++i) {
        const TColumn& column = *columns_[i];
        double top = y_;
        const QStringList lines = texts[i].isEmpty() ? QStringList() : WrapText(texts[i], column.Width);
        for (const QString& line : lines) {
            addText(column.X, top, column.Width, lh, line, column.Alignment);
            top += lh;
        }
    }
    y_ += band + 0.1 * lineHeight_;
    if (grand) {
        // The two thin lines, 0.1 and 0.3 of a line below the figures, make the double rule under
        // grand totals.
        for (const double at : {0.1, 0.3})
            for (const auto& column : columns_)
                if (column->Totals)
                    pages_.addRule(QLineF(column->X, y_ + at * lineHeight_, column->X + column->Width,
                                          y_ + at * lineHeight_),
                                   RuleWidth);
        y_ += 0.5 * lineHeight_;
    }
    // Subtotals start again after either kind of totals row, grand totals only after their own.
    // Puts feed both sums directly, so printing subtotals takes nothing from the grand total.
    for (auto& column : columns_) {
        column->Value = 0;
        column->SubTotal = 0;
        column->Text.clear();
        column->DateValue = 0;
        column->Cell = ReportCell();
        if (grand)
            column->GrandTotal = 0;
    }
    cursor_ = 0;
}

void TReport::PrintSubTotals()
{
    printTotals(false);
}

void TReport::PrintGrandTotals()
{
    printTotals(true);
}

void TReport::StartCustomer(const QString& code, const QString& name)
{
    customerCode_ = code;
    customerName_ = name;
    customerRows_ = 0;
}

// Gives the code on a customer's first row, the name on the second and nothing after that. Each
// call counts as a row, so call it once per row.
QString TReport::CustomerCell()
{
    const int row = customerRows_++;
    return row == 0 ? customerCode_ : row == 1 ? customerName_ : QString();
}

void TReport::PutCustomerCell()
{
    // Remembered because PutString moves the cursor on. The record gets code and name on every
    // row, while print shows them only once.
    const int column = cursor_;
    PutString(CustomerCell());
    SetRecordText(column, customerCode_ + QStringLiteral(" - ") + customerName_);
}

// Prints the name on a line of its own when the customer had exactly one row, which showed only
// the code. With no rows there is nothing to finish, and with two or more the name has been
// printed. The cursor must be at the first column, which has to be a text column.
void TReport::FinishCustomer()
{
    if (customerRows_ != 1)
        return;
    // The columns' blank texts are set aside for this one line, so that the name stands alone, and
    // are put back below.
    std::vector<QString> blanks;
    for (auto& column : columns_) {
        blanks.push_back(column->BlankText);
        column->BlankText.clear();
    }
    PutString(customerName_);
    ++customerRows_;
    // The name is in the customer's record already.
    EndPrintedLine();
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i]->BlankText = blanks[i];
}

void TReport::Delivered()
{
    // The handler is taken out before it runs, so it runs at most once, however often the report
    // is printed or exported.
    if (auto handler = std::exchange(onDelivered_, {}))
        handler();
}

bool TReport::ExportCsv(const QString& fileName, QString* error) const
{
    return WriteReportCsv(*this, fileName, error);
}

bool TReport::ExportXls(const QString& fileName, QString* error) const
{
    return WriteReportXlsx(*this, fileName, error);
}

// Writes the pages as laid out, whereas the two exports above are given the report itself.
bool TReport::ExportPdf(const QString& fileName, QString* error) const
{
    return WriteReportPdf(pages_, fileName, title_, error);
}

} // namespace qm
