#pragma once

// The pages of a report as a display list: texts in rectangles and rules,
// measured in inches on an A4 page. The report engine fills it; one painter
// draws it on the screen (through the page view), on a printer and into PDF
// files, so all three show the same breaks.

#include "output/pages/page_source.h"
#include "output/pages/text_measure.h"

#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace qm {

enum class TextAlign : quint8 { Left, Right, Centre };

// One line of text, top-aligned in its rectangle.
struct PageText
{
    QRectF rect;
    QString text;
    quint16 font = 0; // index into ReportPages::font
    TextAlign align = TextAlign::Left;
};

struct PageRule
{
    QLineF line;
    double width = 0.02; // inches
};

struct PageContent
{
    std::vector<PageText> texts;
    std::vector<PageRule> rules;
};

// The band at the foot of every page, above the bottom margin. Its captions
// may hold "{PAGE}" and "{NUMPAGES}", put in when the page is painted.
struct PageFooter
{
    bool shown = true;
    bool lineAbove = true;
    QString left;
    QString right;
    OutputFont font;
    // Its height, in inches; set from the font by ReportPages::setFooter.
    double height = 0;
};

class ReportPages
{
public:
    // A4 portrait.
    static constexpr double A4WidthInches = 210 / 25.4;
    static constexpr double A4HeightInches = 297 / 25.4;

    ReportPages();

    QSizeF pageSize() const { return pageSize_; }
    QMarginsF margins() const { return margins_; }
    void setMargins(const QMarginsF& inches) { margins_ = inches; }

    const PageFooter& footer() const { return footer_; }
    void setFooter(const PageFooter& footer);
    // The caption with the page number (1-based) and count put in.
    QString footerText(const QString& caption, int page) const;

    // The index of a font, added on first use.
    quint16 fontIndex(const OutputFont& font);
    const OutputFont& font(int index) const { return fonts_[size_t(index)]; }

    void clear();
    int addPage();
    int pageCount() const { return int(pages_.size()); }
    const PageContent& page(int index) const { return pages_[size_t(index)]; }

    // Onto the last page.
    void addText(const QRectF& rect, const QString& text, quint16 font, TextAlign align);
    void addRule(const QLineF& line, double width);

private:
    QSizeF pageSize_;
    QMarginsF margins_;
    PageFooter footer_;
    std::vector<OutputFont> fonts_;
    std::vector<PageContent> pages_;
};

// Paints one page (0-based) so that it fills target, a rectangle in the
// painter's coordinates. Text stays text, so a PDF keeps it searchable.
void PaintReportPage(QPainter& painter, const ReportPages& pages, int index, const QRectF& target);

// The report's pages in the page view.
class ReportPageSource : public PageSource
{
public:
    explicit ReportPageSource(const ReportPages& pages) : pages_(pages) {}
    int pageCount() const override { return pages_.pageCount(); }
    QSizeF pageSizePoints(int page) const override;
    void paintPage(QPainter& painter, int page, const QRectF& target) const override;
    QMarginsF marginsPoints(int page) const override;

private:
    const ReportPages& pages_;
};

} // namespace qm
