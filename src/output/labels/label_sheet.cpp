/*
 * Places the labels of a run on numbered sheets, keeps their drawings, and paints a sheet scaled
 * to whatever rectangle it is given. LabelSlotOf turns a run index into a sheet and position,
 * LabelRect turns the position into inches, and LayOut stores one drawing per label for its
 * callback to fill. PaintLabelSheet later replays those drawings, so LayOut has to run first.
 * LabelPageSource holds a reference to its LabelPages, which must outlive it.
 */
#include "output/labels/label_sheet.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace qm {

namespace {

constexpr double MmPerInch = 25.4;

QRectF labelDots(const QRectF& inches)
{
    const double k = TextMeasure::ReferenceDpi;
    return QRectF(inches.topLeft() * k, inches.size() * k);
}

int labelAlignFlags(Qt::Alignment align)
{
    // Right is tested before centre; whatever is neither, justified text included, is set left.
    if (align & Qt::AlignRight)
        return Qt::AlignRight;
    if (align & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

} // namespace

QRectF LabelSheetGeometry::LabelRect(int position)
{
    if (position < 1 || position > LabelsPerSheet)
        return {};
    // Position 5 is column 1, row 1, so its corner lies 7.25 + 66 = 73.25 mm from the left and
    // 15.15 + 38.1 = 53.25 mm from the top.
    const int column = (position - 1) % Columns;
    const int row = (position - 1) / Columns;
    return QRectF((LeftMarginMm + column * ColumnPitchMm) / MmPerInch, (TopMarginMm + row * RowPitchMm) / MmPerInch,
                  LabelWidthMm / MmPerInch, LabelHeightMm / MmPerInch);
}

LabelSlot LabelSlotOf(int firstLabel, int index)
{
    const int start = firstLabel >= 1 && firstLabel <= LabelSheetGeometry::LabelsPerSheet ? firstLabel : 1;
    // Counts from the first sheet's label 1. Start 20 with index 3 gives offset 22: sheet 1,
    // position 2. A negative index counts as 0.
    const int offset = start - 1 + std::max(0, index);
    return {offset / LabelSheetGeometry::LabelsPerSheet, offset % LabelSheetGeometry::LabelsPerSheet + 1};
}

int LabelSheetCount(int firstLabel, int labels)
{
    // The last label's sheet decides: from label 20, two labels fit on one sheet and a third needs
    // a second.
    return labels <= 0 ? 0 : LabelSlotOf(firstLabel, labels - 1).sheet + 1;
}

std::vector<const LabelDrawing*> LabelPages::labels() const
{
    // The pointers lead into sheets_ and go stale at the next LayOut.
    std::vector<const LabelDrawing*> all;
    for (const auto& sheet : sheets_)
        for (const LabelDrawing& label : sheet)
            all.push_back(&label);
    return all;
}

void LabelPages::LayOut(int firstLabel, int count, const std::function<void(int, LabelDrawing&)>& render)
{
    // Each layout replaces the one before; a count of 0 or less leaves no sheets.
    sheets_.clear();
    for (int i = 0; i < count; ++i) {
        const LabelSlot slot = LabelSlotOf(firstLabel, i);
        if (int(sheets_.size()) <= slot.sheet)
            sheets_.resize(size_t(slot.sheet) + 1);
        LabelDrawing label;
        label.number = i + 1;
        label.rect = LabelSheetGeometry::LabelRect(slot.position);
        if (render)
            render(label.number, label);
        sheets_[size_t(slot.sheet)].push_back(std::move(label));
    }
}

void PaintLabelSheet(QPainter& painter, const LabelPages& pages, int sheet, const QRectF& target)
{
    // LabelPages::sheet does not check its index, so the range is checked here.
    if (sheet < 0 || sheet >= pages.sheetCount())
        return;
    painter.save();
    // Painter units become reference dots of the sheet.
    const double scale = target.width() / (LabelSheetGeometry::PaperSizeInches().width() * TextMeasure::ReferenceDpi);
    painter.translate(target.topLeft());
    // The width alone sets the scale for both directions, so a target of other proportions does
    // not stretch the labels.
    painter.scale(scale, scale);
    const int dpiY = painter.device() ? painter.device()->logicalDpiY() : TextMeasure::ReferenceDpi;
    const int textFlags = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    for (const LabelDrawing& label : pages.sheet(sheet)) {
        painter.save();
        // Intersecting keeps a clip the caller has set. The save and restore around each label
        // undo it, or the next label would be clipped to this one as well.
        painter.setClipRect(labelDots(label.rect), Qt::IntersectClip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (const QRectF& bar : label.bars)
            painter.drawRect(labelDots(bar));
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        for (const LabelText& text : label.texts) {
            painter.setFont(TextMeasure::deviceFont(text.font, dpiY));
            painter.drawText(labelDots(text.rect), labelAlignFlags(text.align) | textFlags, text.text);
        }
        painter.restore();
    }
    painter.restore();
}

QSizeF LabelPageSource::pageSizePoints(int) const
{
    return LabelSheetGeometry::PaperSizeInches() * 72.0;
}

void LabelPageSource::paintPage(QPainter& painter, int page, const QRectF& target) const
{
    painter.save();
    painter.fillRect(target, Qt::white);
    // The labels' outlines, as a sheet looks on the desk; they are not printed.
    const double k = target.width() / LabelSheetGeometry::PaperSizeInches().width();
    QPen pen(QColor(0xC0, 0xC0, 0xC0));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    for (int position = 1; position <= LabelSheetGeometry::LabelsPerSheet; ++position) {
        const QRectF r = LabelSheetGeometry::LabelRect(position);
        painter.drawRoundedRect(QRectF(target.topLeft() + r.topLeft() * k, r.size() * k), 4, 4);
    }
    painter.restore();
    PaintLabelSheet(painter, pages_, page, target);
}

QStringList WrapLabelText(const QString& source, const OutputFont& font, double width)
{
    QString text = source;
    // Pairs go first; otherwise "\r\n" would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        const auto fits = [&](const QString& candidate) { return TextMeasure::width(font, candidate) <= width; };
        for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            // A word wider than the label goes on as many lines as it takes.
            while (!fits(word) && word.size() > 1) {
                // The whole word is known not to fit, so the search starts one character shorter.
                // It stops at 1, so each pass takes something and the loop ends even if the width
                // is less than one character.
                qsizetype cut = word.size() - 1;
                while (cut > 1 && !fits(word.left(cut)))
                    --cut;
                lines.append(word.left(cut));
                word = word.mid(cut);
            }
            line = word;
        }
        // An empty paragraph adds an empty line here, which keeps blank lines between texts.
        lines.append(line);
    }
    // Nothing after the last text.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace qm
