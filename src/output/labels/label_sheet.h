#pragma once

// Sheets of self-adhesive labels: the A4 sheet of 21 labels (3 across, 7
// down, 63.5 x 38.1 mm, the layout sold as Avery L7160 and its equivalents),
// where each label of a run goes, and the labels' drawings as a display list
// that one painter puts on the screen, the printer and PDF files.
//
// Labels are numbered 1 to 21 across each row from the top left. A run may
// start at any label of a partly used sheet and goes on over as many sheets
// as it needs, each after the first starting at label 1.
//
// Measures are in inches from the sheet's top left corner; text is laid out
// against the fixed reference device of TextMeasure, as reports are.

#include "output/pages/page_source.h"
#include "output/pages/text_measure.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;

namespace qm {

// The sheet's geometry in millimetres.
struct LabelSheetGeometry
{
    static constexpr int Columns = 3;
    static constexpr int Rows = 7;
    static constexpr int LabelsPerSheet = Columns * Rows;
    static constexpr double PaperWidthMm = 210;
    static constexpr double PaperHeightMm = 297;
    static constexpr double LabelWidthMm = 63.5;
    static constexpr double LabelHeightMm = 38.1;
    static constexpr double TopMarginMm = 15.15;
    static constexpr double LeftMarginMm = 7.25;
    // From one label's left edge to the next one's: 2.5 mm between columns.
    static constexpr double ColumnPitchMm = 66.0;
    // The rows touch.
    static constexpr double RowPitchMm = 38.1;

    static QSizeF PaperSizeInches() { return QSizeF(PaperWidthMm / 25.4, PaperHeightMm / 25.4); }
    // The label at a position (1..21) of a sheet; an empty rectangle outside.
    static QRectF LabelRect(int position);
};

// Where the label of a run goes: its sheet (0 the first) and its position.
struct LabelSlot
{
    int sheet = 0;
    int position = 1;
};
// index: 0 for the run's first label. firstLabel outside 1..21 counts as 1.
LabelSlot LabelSlotOf(int firstLabel, int index);
int LabelSheetCount(int firstLabel, int labels);

// What is drawn on one label: lines of text, each in its rectangle (top
// aligned, single line), and filled black bars. Nothing of it shows outside
// the label.
struct LabelText
{
    QRectF rect;
    QString text;
    OutputFont font;
    Qt::Alignment align = Qt::AlignLeft;
};

struct LabelDrawing
{
    int number = 0; // from 1 in the run
    QRectF rect;    // the label on its sheet
    std::vector<LabelText> texts;
    std::vector<QRectF> bars;
};

// The sheets of a run.
class LabelPages
{
public:
    int sheetCount() const { return int(sheets_.size()); }
    const std::vector<LabelDrawing>& sheet(int index) const { return sheets_[size_t(index)]; }
    // Every label of the run in order.
    std::vector<const LabelDrawing*> labels() const;

    // Lays out count labels from the first label on: render is called once
    // per label, in order, with its number (from 1) and its drawing, whose
    // rectangle is set.
    void LayOut(int firstLabel, int count, const std::function<void(int number, LabelDrawing& label)>& render);

private:
    std::vector<std::vector<LabelDrawing>> sheets_;
};

// Paints one sheet so that it fills target, a rectangle in the painter's
// coordinates. Text stays text.
void PaintLabelSheet(QPainter& painter, const LabelPages& pages, int sheet, const QRectF& target);

// The sheets in the page view.
class LabelPageSource : public PageSource
{
public:
    explicit LabelPageSource(const LabelPages& pages) : pages_(pages) {}
    int pageCount() const override { return pages_.sheetCount(); }
    QSizeF pageSizePoints(int page) const override;
    void paintPage(QPainter& painter, int page, const QRectF& target) const override;

private:
    const LabelPages& pages_;
};

// The lines of a text set in a width, broken at blanks (a word wider than
// the width is broken where it must); line breaks in the text are kept.
QStringList WrapLabelText(const QString& text, const OutputFont& font, double width);

} // namespace qm
