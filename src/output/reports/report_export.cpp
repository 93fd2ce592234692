/*
 * Writes a finished report as CSV, as an Excel workbook or as PDF. The first two walk the report's
 * header lines, columns and stored cells, while the PDF draws pages that are already laid out.
 * Each writer returns false on failure and puts the reason in error if the caller passed one. CSV
 * and PDF go into a WholeFileWriter whose commit decides the outcome; the workbook library wants a
 * path of its own, so its result goes to a partial file first and is copied from there.
 */
#include "output/reports/report_export.h"

#include "core/day_dates.h"
#include "output/reports/report.h"
#include "output/reports/report_pages.h"
#include "platform/system_info.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <cstdio>

namespace qm {

namespace {

// A null error means the caller wants no reason, only the false result.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Money stands unquoted in CSV, where a grouping comma would be read as a field separator:
// 1,234.56 has to become 1234.56.
QString plainMoney(qint64 cents)
{
    return MoneyNumber(cents).remove(QLatin1Char(','));
}

QString lineBreaksAsCrLf(const QString& text)
{
    // Every kind of break becomes a line feed before any is expanded. Replacing line feeds
    // straight away would turn an existing CR LF into CR CR LF.
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return out;
}

// A name beside the target that no other file has, for writing the new file
// before it replaces the target.
QString partialName(const QString& fileName)
{
    // For out.xlsx this gives a name like .out.xlsx.0000002a.part: a random 32-bit number as eight
    // hex digits, drawn again while a file of that name exists. Staying in the target's directory
    // keeps it on the same volume.
    const QFileInfo info(fileName);
    for (;;) {
        const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName()
                             + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

QString CsvField(const QString& text)
{
    QString quoted = lineBreaksAsCrLf(text);
    // The inner quotes are doubled before the outer ones are added, so 5" pipe becomes "5"" pipe"
    // and an empty text becomes "".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TrimBlankLines(const QString& text)
{
    // With both other break forms turned into line feeds, one split finds every line: "a", CR LF,
    // CR LF, " b " gives "a", line feed, "b". A text of blanks alone gives an empty string, which
    // the workbook export relies on to skip the cell.
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : normal.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(QLatin1Char('\n'));
}

bool WriteReportCsv(const TReport& report, const QString& fileName, QString* error)
{
    WholeFileWriter file(fileName);
    if (!file.open()) {
        setError(error, QStringLiteral("Could not create ") + fileName + QStringLiteral(": ") + file.errorString());
        return false;
    }
    const int columns = report.ColumnCount();
    // Without columns nothing is written, but the commit below still runs, so the export succeeds
    // with an empty file.
    if (columns > 0) {
        QString out;
        const QString crlf = QStringLiteral("\r\n");
        for (const THeader& header : report.Headers())
            out += CsvField(header.Text.trimmed()) + crlf;
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += QLatin1Char(',');
            out += CsvField(report.Column(c).Caption);
        }
        out += crlf;
        const int rows = report.RecordCount();
        for (int r = 0; r < rows; ++r) {
            const std::span<const ReportCell> record = report.Record(r);
            for (int c = 0; c < columns; ++c) {
                // The comma depends on the column alone, not on whether the cell holds anything,
                // so later values keep their places: text A, an empty cell and the number 5 give
                // "A",,5.
                if (c > 0)
                    out += QLatin1Char(',');
                const ReportCell& cell = record[size_t(c)];
                switch (cell.type) {
                case ctEmpty:
                    break;
                case ctText:
                    // Only the ends of the whole text are trimmed here; line breaks and blank
                    // lines inside it stay, within the quotes.
                    out += CsvField(cell.text.trimmed());
                    break;
                case ctDate:
                    out += CsvField(JulToStr(Date(cell.value), u"dd/mm/yy"));
                    break;
                case ctMoney:
                    out += plainMoney(cell.value);
                    break;
                case ctQuantity:
                    out += PlainQuantity(cell.value);
                    break;
                case ctNumber:
                    out += QString::number(cell.value);
                    break;
                }
            }
            out += crlf;
            // Sending the text on in pieces keeps memory bounded for long reports. The test stands
            // after a finished row, so a piece ends with CR LF and the UTF-8 conversion cannot cut
            // a surrogate pair in two.
            if (out.size() > 65536) {
                file.write(out.toUtf8());
                out.clear();
            }
        }
        file.write(out.toUtf8());
    }
    // The single writes above are not tested; the result of commit decides whether the export
    // counts as done.
    if (!file.commit()) {
        setError(error, QStringLiteral("Could not write ") + fileName + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

namespace {

// Characters Excel refuses in a sheet name, and its length limit.
QString sheetName(const QString& title)
{
    QString name;
    for (const QChar c : title)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            name += c;
    // Trimmed before it is cut, so leading blanks use up none of the 31 characters. "Sales 01/02"
    // becomes "Sales 0102", and a title with nothing left falls back to "Report" because a sheet
    // name may not be empty.
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

lxw_datetime excelDate(Date date)
{
    // DateToDMY fills day, month, year, while lxw_datetime starts with the year; the time stays at
    // midnight so that the cell holds a whole day.
    int d = 0, m = 0, y = 0;
    DateToDMY(date, d, m, y);
    return lxw_datetime{y, m, d, 0, 0, 0};
}

// How wide a column must be for its longest text, in characters; texts
// wider than a screenful wrap in their cell instead.
double fittedWidth(const TReport& report, int c)
{
    constexpr qsizetype WidestText = 60;
    const TColumn& column = report.Column(c);
    qsizetype longest = 0;
    // Captions wrap at blanks, so only their longest word counts: "Balance Outstanding" asks for
    // 11 characters, not 19.
    for (const QString& line : column.Caption.split(QLatin1Char(' ')))
        longest = std::max(longest, line.size());
    const auto consider = [&](const QString& text) { longest = std::max(longest, text.size()); };
    for (int r = 0; r < report.RecordCount(); ++r) {
        const ReportCell& cell = report.Record(r)[size_t(c)];
        switch (cell.type) {
        case ctEmpty:
            break;
        case ctText:
            // Measured after the same trimming the cell's text gets when written, line by line. A
            // line counts for at most 60 characters, so texts alone never make a column wider than
            // 62.
            for (const QString& line : TrimBlankLines(cell.text).split(QLatin1Char('\n')))
                consider(line.left(WidestText));
            break;
        case ctDate:
            consider(QStringLiteral("00/00/00"));
            break;
        case ctMoney:
            // The money format shows negatives in parentheses. The extra character makes up for
            // the closing one: "-1,234.56" has 9 characters, "(1,234.56)" has 10.
            consider(MoneyNumber(cell.value) + QLatin1Char(')'));
            break;
        case ctQuantity:
            consider(QuantityNumber(cell.value));
            break;
        case ctNumber:
            // Follows the choice of number format at writing: ckInteger columns show grouping
            // commas, which need room, and other numbers do not.
            consider(column.Kind == ckInteger ? GroupedNumber(cell.value) : QString::number(cell.value));
            break;
        }
    }
    return double(longest) + 2;
}

} // namespace

bool WriteReportXlsx(const TReport& report, const QString& fileName, QString* error)
{
    // The workbook writer formats its numbers (cells, widths) with the C
    // library's printf, which follows the locale.
    const PointForNumbersScope pointForNumbers;
    const QString partial = partialName(fileName);
    // The encoded names are kept in variables because the library is given raw pointers into them;
    // a temporary would be gone after its statement.
    const QByteArray partialPath = QFile::encodeName(partial);
    const QByteArray tmpDir = QFile::encodeName(QFileInfo(fileName).absolutePath());
    lxw_workbook_options options{};
    // In this mode the library holds only the current row in memory and moves it to a temporary
    // file once a later row begins. Rows must therefore be written from top to bottom; going back
    // to an earlier one would lose the cell. The temporary files go to the target's directory.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* workbook = workbook_new_opt(partialPath.constData(), &options);
    if (!workbook) {
        setError(error, QStringLiteral("Could not create ") + fileName);
        return false;
    }
    const QByteArray sheet = sheetName(report.Title()).toUtf8();
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.constData());
    // Formats and the worksheet belong to the workbook, which frees them on closing, so none is
    // released here.
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* caption = workbook_add_format(workbook);
    format_set_bold(caption);
    format_set_text_wrap(caption);
    format_set_align(caption, LXW_ALIGN_VERTICAL_TOP);
    lxw_format* captionRight = workbook_add_format(workbook);
    format_set_bold(captionRight);
    format_set_text_wrap(captionRight);
    format_set_align(captionRight, LXW_ALIGN_RIGHT);
    format_set_align(captionRight, LXW_ALIGN_VERTICAL_TOP);
    lxw_format* money = workbook_add_format(workbook);
    format_set_num_format(money, "#,##0.00;(#,##0.00)");
    lxw_format* grouped = workbook_add_format(workbook);
    format_set_num_format(grouped, "#,##0");
    lxw_format* plain = workbook_add_format(workbook);
    format_set_num_format(plain, "0");
    lxw_format* quantity = workbook_add_format(workbook);
    format_set_num_format(quantity, "General");
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yy");
    lxw_format* wrapped = workbook_add_format(workbook);
    format_set_text_wrap(wrapped);

    const int columns = report.ColumnCount();
    const int rows = report.RecordCount();
    // Every column as wide as its longest value (a whole name stays
    // readable), captions wrapping at blanks like the printed ones.
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(worksheet, lxw_col_t(c), lxw_col_t(c), fittedWidth(report, c), nullptr);

    // One counter runs through header lines, captions and records. With two header lines the
    // captions land in row 2 and the first record in row 3, counted from 0.
    lxw_row_t row = 0;
    if (columns > 0) {
        for (const THeader& header : report.Headers())
            worksheet_write_string(worksheet, row++, 0, header.Text.trimmed().toUtf8().constData(), bold);
        for (int c = 0; c < columns; ++c) {
            // Captions of columns other than text are right-aligned, to stand above numbers and
            // dates, which Excel sets to the right by default.
            const TColumn& column = report.Column(c);
            worksheet_write_string(worksheet, row, lxw_col_t(c), column.Caption.toUtf8().constData(),
                                   column.Kind == ckText ? caption : captionRight);
        }
        ++row;
        for (int r = 0; r < rows; ++r, ++row) {
            const std::span<const ReportCell> record = report.Record(r);
            for (int c = 0; c < columns; ++c) {
                const ReportCell& cell = record[size_t(c)];
                const lxw_col_t col = lxw_col_t(c);
                switch (cell.type) {
                case ctEmpty:
                    break;
                case ctText: {
                    const QString text = TrimBlankLines(cell.text);
                    // Excel shows a line feed as a break only in a cell with wrapping on, so texts
                    // of several lines get that format and single lines keep the default.
                    if (!text.isEmpty())
                        worksheet_write_string(worksheet, row, col, text.toUtf8().constData(),
                                               text.contains(QLatin1Char('\n')) ? wrapped : nullptr);
                    break;
                }
                case ctDate: {
                    lxw_datetime when = excelDate(Date(cell.value));
                    worksheet_write_datetime(worksheet, row, col, &when, date);
                    break;
                }
                case ctMoney:
                    // Stored in cents: 123456 is written as 1234.56, a real number that Excel can
                    // add up.
                    worksheet_write_number(worksheet, row, col, double(cell.value) / 100.0, money);
                    break;
                case ctQuantity:
                    // Stored in ten-thousandths: 25000 is written as 2.5, and the General format
                    // shows just the decimals the value has.
                    worksheet_write_number(worksheet, row, col, double(cell.value) / 10000.0, quantity);
                    break;
                case ctNumber:
                    worksheet_write_number(worksheet, row, col, double(cell.value),
                                           report.Column(c).Kind == ckInteger ? grouped : plain);
                    break;
                }
            }
        }
    }
    // Closing puts the workbook file together and frees the workbook even when it fails, so the
    // worksheet and format pointers are dead from here on.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        // A failed close can leave a piece of the file behind.
        QFile::remove(partial);
        setError(error, QStringLiteral("Could not write ") + fileName + QStringLiteral(": ")
                            + QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    // The library writes a file of its own; its bytes then go to the target
    // whole and flushed, with the target's mode, like every other export.
    QFile made(partial);
    const bool read = made.open(QIODevice::ReadOnly);
    const QByteArray bytes = read ? made.readAll() : QByteArray();
    // Error text and state are taken before close, which resets them. The state matters because
    // readAll returns whatever it got, so a read that broke off looks like a shorter file.
    const QString readError = made.errorString();
    const bool readOk = read && made.error() == QFileDevice::NoError;
    made.close();
    // Removed before either outcome is tested, so that no return below leaves the partial file
    // behind.
    QFile::remove(partial);
    if (!readOk) {
        setError(error, QStringLiteral("Could not write ") + fileName + QStringLiteral(": ") + readError);
        return false;
    }
    const WholeFileResult written = writeFileWhole(fileName, bytes);
    if (!written) {
        setError(error, QStringLiteral("Could not write ") + fileName + QStringLiteral(": ") + written.reason);
        return false;
    }
    return true;
}

bool WriteReportPdf(const ReportPages& pages, const QString& fileName, const QString& title, QString* error)
{
    WholeFileWriter file(fileName);
    if (!file.open()) {
        setError(error, QStringLiteral("Could not create ") + fileName + QStringLiteral(": ") + file.errorString());
        return false;
    }
    {
        // Painter and writer live in an inner block so that both are finished, and the end of the
        // PDF has gone into the file, before commit is called.
        QPdfWriter writer(&file);
        // At this resolution one writer dot is one reference dot, so the sheet below makes
        // PaintReportPage draw at scale 1.
        writer.setResolution(TextMeasure::ReferenceDpi);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quillmark"));
        // The margins are zero because page positions count from the corner of the sheet; margins
        // here would shift the drawing a second time.
        writer.setPageLayout(
            QPageLayout(QPageSize(pages.pageSize(), QPageSize::Inch), QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer)) {
            // Leaves without a commit, so the begun file is given up first.
            file.cancel();
            setError(error, QStringLiteral("Could not create ") + fileName);
            return false;
        }
        const QRectF sheet(0, 0, pages.pageSize().width() * TextMeasure::ReferenceDpi,
                           pages.pageSize().height() * TextMeasure::ReferenceDpi);
        for (int i = 0; i < pages.pageCount(); ++i) {
            // The writer starts with its first page open; calling newPage for page 0 too would put
            // a blank sheet in front.
            if (i > 0)
                writer.newPage();
            PaintReportPage(painter, pages, i, sheet);
        }
        painter.end();
    }
    if (!file.commit()) {
        setError(error, QStringLiteral("Could not write ") + fileName + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

} // namespace qm
