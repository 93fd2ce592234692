/*
 * Collects a report's pages as texts and rules in inches and paints them one at a time. Texts name
 * their font by an index from fontIndex and go onto the last page added. PaintReportPage turns
 * inches into reference dots and leaves it to the painter's transform to fit them to the target.
 * The page count enters the footer only when a page is painted, so the pages must be complete
 * before the first is drawn.
 */
#include "output/reports/report_pages.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace qm {

ReportPages::ReportPages()
    : pageSize_(A4WidthInches, A4HeightInches), margins_(0.5, 0.5, 0.5, 1.0)
{
    // Goes through setFooter so that the default footer gets its height too.
    setFooter(PageFooter());
}

void ReportPages::setFooter(const PageFooter& footer)
{
    footer_ = footer;
    // Replaces any height the caller set: a line of 0.2 inches gives a band of 0.3, and a hidden
    // footer takes no room.
    footer_.height = footer.shown ? 1.5 * TextMeasure::lineHeight(footer.font) : 0;
}

QString ReportPages::footerText(const QString& caption, int page) const
{
    QString text = caption;
    text.replace(QLatin1String("{PAGE}"), QString::number(page));
    text.replace(QLatin1String("{NUMPAGES}"), QString::number(pageCount()));
    return text;
}

quint16 ReportPages::fontIndex(const OutputFont& font)
{
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font)
            return quint16(i);
    // Fonts are only ever appended, so an index once handed out stays right.
    fonts_.push_back(font);
    return quint16(fonts_.size() - 1);
}

void ReportPages::clear()
{
    // The fonts stay, so earlier indexes still hold when the pages are filled again; margins and
    // footer stay as well.
    pages_.clear();
}

int ReportPages::addPage()
{
    // Pages of a report hold about as much as the one before: the next is
    // made that big at once rather than grown step by step.
    const size_t texts = pages_.empty() ? 0 : pages_.back().texts.size();
    pages_.emplace_back();
    pages_.back().texts.reserve(texts);
    return pageCount() - 1;
}

void ReportPages::addText(const QRectF& rect, const QString& text, quint16 font, TextAlign align)
{
    // Text may come before any addPage; back() needs a page to exist.
    if (pages_.empty())
        addPage();
    pages_.back().texts.push_back({rect, text, font, align});
}

void ReportPages::addRule(const QLineF& line, double width)
{
    if (pages_.empty())
        addPage();
    pages_.back().rules.push_back({line, width});
}

namespace {

int alignFlags(TextAlign align)
{
    switch (align) {
    case TextAlign::Right:
        return Qt::AlignRight;
    case TextAlign::Centre:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

QRectF dots(const QRectF& inches)
{
    const double k = TextMeasure::ReferenceDpi;
    return QRectF(inches.x() * k, inches.y() * k, inches.width() * k, inches.height() * k);
}

} // namespace

void PaintReportPage(QPainter& painter, const ReportPages& pages, int index, const QRectF& target)
{
    if (index < 0 || index >= pages.pageCount())
        return;
    painter.save();
    // Painter units become reference dots of the page.
    const double scale = target.width() / (pages.pageSize().width() * TextMeasure::ReferenceDpi);
    // Moving before scaling keeps the offset in the target's own units. The width alone sets the
    // scale, so proportions hold.
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    const int dpiY = painter.device() ? painter.device()->logicalDpiY() : TextMeasure::ReferenceDpi;
    // Text is laid out at the reference resolution; Qt's font size follows
    // the device's, so the device font makes up the difference.
    std::vector<QFont> fonts;
    // Converts fonts on first need and in table order: asking for index 3 first makes 0 to 3.
    const auto fontAt = [&](int i) -> const QFont& {
        while (int(fonts.size()) <= i)
            fonts.push_back(TextMeasure::deviceFont(pages.font(int(fonts.size())), dpiY));
        return fonts[size_t(i)];
    };
    const int textFlags = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;

    const PageContent& content = pages.page(index);
    painter.setPen(Qt::black);
    for (const PageRule& rule : content.rules) {
        QPen pen(Qt::black);
        pen.setWidthF(rule.width * TextMeasure::ReferenceDpi);
        // Qt's default square cap would lengthen the rule by half its width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const double k = TextMeasure::ReferenceDpi;
        painter.drawLine(QLineF(rule.line.p1() * k, rule.line.p2() * k));
    }
    painter.setPen(Qt::black);
    // No font index is negative, so the first text always sets its font.
    int current = -1;
    for (const PageText& text : content.texts) {
        if (text.font != current) {
            current = text.font;
            painter.setFont(fontAt(current));
        }
        painter.drawText(dots(text.rect), alignFlags(text.align) | textFlags, text.text);
    }

    const PageFooter& footer = pages.footer();
    if (footer.shown) {
        const QMarginsF m = pages.margins();
        // On A4 with the constructor's margins and a height of 0.3, the band starts at about 10.39
        // inches and is 7.27 wide.
        const QRectF band(m.left(), pages.pageSize().height() - m.bottom() - footer.height,
                          pages.pageSize().width() - m.left() - m.right(), footer.height);
        if (footer.lineAbove) {
            QPen pen(Qt::black);
            pen.setWidthF(0.01 * TextMeasure::ReferenceDpi);
            painter.setPen(pen);
            painter.drawLine(dots(band).topLeft(), dots(band).topRight());
            painter.setPen(Qt::black);
        }
        QFont f = TextMeasure::deviceFont(footer.font, dpiY);
        painter.setFont(f);
        // A quarter of the height separates text and line; of the 1.5 line heights, 1.125 remain
        // for the text.
        const QRectF textBand = dots(band.adjusted(0, footer.height / 4, 0, 0));
        painter.drawText(textBand, Qt::AlignLeft | textFlags, pages.footerText(footer.left, index + 1));
        painter.drawText(textBand, Qt::AlignRight | textFlags, pages.footerText(footer.right, index + 1));
    }
    painter.restore();
}

QSizeF ReportPageSource::pageSizePoints(int) const
{
    // A point is 1/72 inch, so A4's width comes to about 595.
    return pages_.pageSize() * 72.0;
}

void ReportPageSource::paintPage(QPainter& painter, int page, const QRectF& target) const
{
    PaintReportPage(painter, pages_, page, target);
}

QMarginsF ReportPageSource::marginsPoints(int) const
{
    return pages_.margins() * 72.0;
}

} // namespace qm
