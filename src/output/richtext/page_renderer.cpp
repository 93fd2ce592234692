/*
 * Lays a rich document out once at a fixed reference resolution and paints single pages of that
 * layout, scaled, onto a painter, an image or a PDF. The constructor does all the measuring: it
 * prepares headers, footers and the slip as separate text documents, then lays out the body, which
 * settles the page counts the painting code relies on. The body is one tall layout in which page n
 * is the slice from n to n + 1 page heights, while the other stories are unpaged columns placed at
 * painting time. Page setup values are twips, text formats hold pixels of 96 per inch, and layout
 * positions are reference pixels, so lengths are converted wherever these meet.
 */
#include "output/richtext/page_renderer.h"

#include "output/richtext/merge_field_object.h"
#include "platform/whole_file.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>
#include <limits>

namespace qm {

namespace {

// One inch of paper in layout coordinates.
constexpr double kInch = PageRenderer::kReferenceDpi;
// Qt scales most format lengths from 96 dpi to the layout device itself,
// but not the left and right indents of paragraphs.
constexpr double kIndentScale = PageRenderer::kReferenceDpi / 96.0;

// Multiplies the stored indents in place, so it must run just once per document; a second call
// would scale them again.
void scaleIndents(QTextDocument* doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (f.leftMargin() == 0 && f.rightMargin() == 0 && f.textIndent() == 0)
            continue;
        f.setLeftMargin(f.leftMargin() * kIndentScale);
        f.setRightMargin(f.rightMargin() * kIndentScale);
        f.setTextIndent(f.textIndent() * kIndentScale);
        QTextCursor c(b);
        c.setBlockFormat(f);
    }
}

// A block's length counts its paragraph end, so an empty paragraph has length 1.
bool isEmptyBlock(const QTextBlock& b)
{
    return b.length() <= 1;
}

// Hidden text stays in the document but takes no room on paper.
void dropHiddenText(QTextDocument* doc)
{
    // The ranges are gathered before anything is removed, since an edit would upset the fragment
    // iterators. A fragment never includes the paragraph end, so a fully hidden paragraph stays
    // behind as an empty one.
    QList<std::pair<int, int>> ranges;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().boolProperty(RichProperty::Hidden))
                ranges.append({it.fragment().position(), it.fragment().length()});
    QTextCursor c(doc);
    // Removal goes from the last range to the first so that the stored positions stay right. With
    // ranges at 5 (length 3) and 20 (length 4), removing the first one early would shift the
    // second to 17.
    for (auto r = ranges.crbegin(); r != ranges.crend(); ++r) {
        c.setPosition(r->first);
        c.setPosition(r->first + r->second, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

// Fills the span of one tab, given in document coordinates. The span is first cut by half a pitch
// at both ends to keep marks off the neighbouring text; with an ascent of 100 the pitch is 40 and
// the cut 20, so a tab of 40 or less gets nothing. The pen is left changed and the dots use the
// brush already set, so the caller sets the brush and saves the painter.
void paintLeader(QPainter& painter, TabLeader leader, double left, double right, double baseline, double ascent)
{
    // Sizes follow the text's height; dots sit on a grid of the page so that
    // the leaders of lines under each other line up.
    const double pitch = ascent * 0.4;
    const double thin = std::max(ascent * 0.06, 0.5);
    const double gap = pitch / 2;
    left += gap;
    right -= gap;
    if (right <= left)
        return;
    switch (leader) {
    case TabLeader::None:
        return;
    case TabLeader::Dots:
    case TabLeader::MiddleDots: {
        const double y = leader == TabLeader::Dots ? baseline - thin : baseline - ascent * 0.3;
        painter.setPen(Qt::NoPen);
        // Starts at the first multiple of the pitch inside the span: with a pitch of 40 and left
        // at 130 the first dot is at 160. Lines with the same ascent thus share one grid wherever
        // their tabs begin.
        for (double x = std::ceil(left / pitch) * pitch; x <= right; x += pitch)
            painter.drawEllipse(QPointF(x, y), thin * 1.1, thin * 1.1);
        return;
    }
    case TabLeader::Hyphens: {
        painter.setPen(QPen(Qt::black, thin, Qt::SolidLine, Qt::FlatCap));
        const double y = baseline - ascent * 0.3;
        // A hyphen takes 0.6 of the pitch and is drawn only when it fits whole before the right
        // end.
        for (double x = std::ceil(left / pitch) * pitch; x + pitch * 0.6 <= right; x += pitch)
            painter.drawLine(QPointF(x, y), QPointF(x + pitch * 0.6, y));
        return;
    }
    case TabLeader::Underline:
    case TabLeader::ThickLine: {
        // The line runs the whole way, as a line to sign on does.
        const double width = leader == TabLeader::Underline ? thin : thin * 3;
        painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
        // Places the upper edge of the line just below the baseline whatever its width, as half
        // the width is added to reach the middle of the stroke. The ends undo the cut made above.
        const double y = baseline + width / 2 + thin;
        painter.drawLine(QPointF(left - gap, y), QPointF(right + gap, y));
        return;
    }
    case TabLeader::Equals: {
        painter.setPen(QPen(Qt::black, thin, Qt::SolidLine, Qt::FlatCap));
        for (double y : {baseline - ascent * 0.2, baseline - ascent * 0.42})
            painter.drawLine(QPointF(left, y), QPointF(right, y));
        return;
    }
    }
}

} // namespace

// Qt leaves the room of a tab blank, so the leaders are drawn in a pass of their own over the
// laid-out text. The painter must already be shifted to the document's coordinates, as for the
// layout's own drawing. A null clip means the whole document.
void PaintTabLeaders(QPainter& painter, const QTextDocument* doc, const QRectF& clip)
{
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // Qt measures tab stops in pixels of 96 per inch scaled to the layout's
    // device, from the start of the line.
    const QPaintDevice* device = layout->paintDevice();
    // Without a layout device the positions are taken as plain 96 per inch pixels.
    const double dpiScale = device ? device->logicalDpiY() / 96.0 : 1.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        if (!bf.hasProperty(RichProperty::TabLeaders) || !b.layout())
            continue;
        const QRectF br = layout->blockBoundingRect(b);
        if (!clip.isNull() && !br.intersects(clip))
            continue;
        const QTextLayout* tl = b.layout();
        // Line positions are relative to the text layout, so this finds where that layout's own
        // origin lies in the document.
        const QPointF origin = br.topLeft() - tl->boundingRect().topLeft();
        const QString text = b.text();
        const QList<QTextOption::Tab> stops = bf.tabPositions();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            // Keeps the index inside the block's text, which has no character for the paragraph
            // end.
            const int end = std::min<int>(line.textStart() + line.textLength(), int(text.size()));
            for (int k = line.textStart(); k < end; ++k) {
                if (text[k] != QLatin1Char('\t'))
                    continue;
                const double x0 = line.cursorToX(k);
                const double x1 = line.cursorToX(k + 1);
                const double from = x0 - line.x();
                TabLeader leader = TabLeader::None;
                for (const QTextOption::Tab& t : stops) {
                    // The stop a tab reached is the first one past the point where it starts, so
                    // the stops are expected in ascending order. The half pixel absorbs rounding:
                    // with stops at 100 and 200 and a scale of 2, a tab starting at 200 device
                    // pixels belongs to the stop at 400, not to the one it stands on. A tab past
                    // the last stop keeps no leader.
                    if (t.position * dpiScale > from + 0.5) {
                        leader = TabLeaderAt(bf, t.position);
                        break;
                    }
                }
                paintLeader(painter, leader, origin.x() + x0, origin.x() + x1,
                            origin.y() + line.y() + line.ascent(), line.ascent());
            }
        }
    }
    painter.restore();
}

// The steps depend on each other: the device and the scale come first, since preparing any story
// needs them, and the body comes last, since its page count depends on whether there is a slip.
// The one-pixel image is never painted on; it only tells the layouts the reference resolution.
PageRenderer::PageRenderer(const RichDocument& doc, PageDecorations decorations, const QTextDocument* slip)
    : source_(doc.clone()), decorations_(std::move(decorations)),
      device_(std::make_unique<QImage>(1, 1, QImage::Format_RGB32))
{
    const int dpm = qRound(kReferenceDpi / 0.0254);
    device_->setDotsPerMeterX(dpm);
    device_->setDotsPerMeterY(dpm);
    // Turns twips, 1440 to the inch, into reference pixels: a paper width of 12240 twips is 8.5
    // inches, or 8.5 times kReferenceDpi.
    scale_ = kReferenceDpi / 1440.0;
    const PageSetup& p = source_.page;
    pageSize_ = QSizeF(p.paperWidth * scale_, p.paperHeight * scale_);
    // Margins that together exceed the paper would give a negative width, which Qt can take as no
    // wrapping at all; one pixel is the floor.
    const double textWidth = std::max(1.0, p.textWidth() * scale_);
    header_ = prepared(source_.header(), textWidth);
    footer_ = prepared(source_.footer(), textWidth);
    if (source_.titlePage) {
        firstHeader_ = prepared(source_.firstHeader(), textWidth);
        firstFooter_ = prepared(source_.firstFooter(), textWidth);
    }
    // An empty slip is treated as no slip, so the rest of the class only has to test the pointer.
    if (slip && !IsEmptyStory(slip))
        slip_ = prepared(slip, textWidth);
    layoutBody();
}

PageRenderer::~PageRenderer() = default;

// Makes a cloned story ready for measuring; it edits the document, so it must not be given the
// source. Hinting is switched off because hinted glyph widths depend on the resolution, while a
// line broken at the reference resolution has to keep its width when scaled to another device.
void PageRenderer::prepare(QTextDocument* doc) const
{
    QFont font = doc->defaultFont();
    font.setHintingPreference(QFont::PreferNoHinting);
    doc->setDefaultFont(font);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextCharFormat noHinting;
    noHinting.setFontHintingPreference(QFont::PreferNoHinting);
    all.mergeCharFormat(noHinting);
    // An empty paragraph takes its height from the block's character format, so that is changed as
    // well as the text.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        c.mergeBlockCharFormat(noHinting);
    }
    dropHiddenText(doc);
    scaleIndents(doc);
    // The layout keeps a bare pointer to the device, so device_ has to outlive its use by the
    // documents.
    doc->documentLayout()->setPaintDevice(device_.get());
    InstallMergeFieldHandler(doc, MergeFieldObject::Look::Text);
}

// Returns a copy owned by the caller, or null for a null source, which the painting code takes as
// nothing to draw. Only the width is set, not a page size, so the story becomes one column whose
// height can be read from documentSize. The margin is zero because the place on the page is added
// when painting.
std::unique_ptr<QTextDocument> PageRenderer::prepared(const QTextDocument* src, double width) const
{
    if (!src)
        return nullptr;
    std::unique_ptr<QTextDocument> doc = CloneStory(src);
    prepare(doc.get());
    doc->setDocumentMargin(0);
    doc->setTextWidth(width);
    return doc;
}

namespace {

// Qt drops the space before the first paragraph of a frame, where RTF keeps
// it (a letterhead logo field leaves its band that way): the space becomes
// an empty line of that height in front of the paragraph.
void keepSpaceBeforeFirstParagraph(QTextDocument* doc)
{
    const QTextBlock first = doc->begin();
    // A document that opens inside a table or another frame is left as it is.
    if (!first.isValid() || doc->frameAt(first.position()) != doc->rootFrame())
        return;
    QTextBlockFormat format = first.blockFormat();
    const double space = format.topMargin();
    if (space <= 0)
        return;
    const QTextCharFormat chars = first.charFormat();
    format.setTopMargin(0);
    QTextCursor c(doc);
    c.setPosition(first.position());
    // Splitting at the very start leaves an empty block in front and moves the text into the new
    // block, whose top margin is already cleared. The empty block then becomes the spacer, so a
    // margin of 20 turns into a line of 20 and is not counted twice.
    c.insertBlock(format, chars);
    QTextBlockFormat spacer;
    spacer.setLineHeight(space, QTextBlockFormat::FixedHeight);
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    c.setPosition(doc->begin().position());
    c.setBlockFormat(spacer);
    c.setBlockCharFormat(tiny);
}

} // namespace

// Runs as a chain of passes, each of which can shift the text below it: whole tables are moved
// first, then split rows, and only then are pages counted and the slip fitted in.
void PageRenderer::layoutBody()
{
    const PageSetup& p = source_.page;
    body_ = CloneStory(source_.body());
    keepSpaceBeforeFirstParagraph(body_.get());
    prepare(body_.get());
    // In a paged document Qt applies the root frame's top and bottom margins to each page, so
    // these are the page margins and not just space around the whole text.
    QTextFrameFormat ff = body_->rootFrame()->frameFormat();
    // Frame margins are format pixels, which Qt scales to the device.
    ff.setTopMargin(TwipsToPixels(p.marginTop));
    ff.setBottomMargin(TwipsToPixels(p.marginBottom));
    ff.setLeftMargin(TwipsToPixels(p.marginLeft));
    ff.setRightMargin(TwipsToPixels(p.marginRight));
    ff.setPadding(0);
    ff.setBorder(0);
    body_->rootFrame()->setFrameFormat(ff);
    // Setting a page size with a height is what makes Qt break the layout into pages.
    body_->setPageSize(pageSize_);

    // Tables that should stay on one page move to the next when they would
    // be split, as long as they fit on a page at all.
    const double bodyHeight = p.textHeight() * scale_;
    // A round moves at most one table and then measures afresh, because the move shifts the tables
    // after it. The limit bounds the number of layouts, and with it the number of tables moved
    // here to eight.
    for (int round = 0; round < 8; ++round) {
        bool moved = false;
        QAbstractTextDocumentLayout* layout = body_->documentLayout();
        for (QTextFrame* frame : body_->rootFrame()->childFrames()) {
            auto* table = qobject_cast<QTextTable*>(frame);
            if (!table || !table->format().boolProperty(RichProperty::KeepTogether))
                continue;
            QTextTableFormat tf = table->format();
            // A table that already starts a page gains nothing from another break; this also keeps
            // a table moved in an earlier round from being picked again.
            if (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            const QRectF r = layout->frameBoundingRect(table);
            const int top = int(r.top() / pageSize_.height());
            // The pixel taken off keeps a table that ends exactly at a page edge on its page: with
            // pages of 1000, a bottom of 1000 gives page 0 rather than 1.
            const int bottom = int((r.bottom() - 1) / pageSize_.height());
            if (top != bottom && r.height() <= bodyHeight) {
                tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                table->setFormat(tf);
                moved = true;
                break;
            }
        }
        if (!moved)
            break;
    }

    // A table row split across a page break moves whole to the next page,
    // one row at a time, since every move shifts what follows it.
    for (int round = 0; round < 500 && keepOneRowWhole(); ++round) {
    }

    // Pages: up to the last text; empty paragraphs that spill onto a new
    // page make no page of their own.
    double bottom = lastContentBottom();
    // With pages of 1000, a bottom of 2300 makes 3 pages and one of 2000 makes 2. A document
    // without text still has one page.
    bodyPages_ = std::max(1, int(std::ceil(bottom / pageSize_.height())));
    if (HasPageFields(body_.get())) {
        // The page count is known now: the fields take its width.
        if (PageFieldObject* fields = PageFieldHandlerOf(body_.get()))
            fields->setPage(1, bodyPages_ + (slip_ ? 1 : 0));
        // Marking the text dirty makes the layout ask the fields for their size again. Changed
        // widths can wrap lines differently, so the bottom and the page count are then read anew.
        body_->markContentsDirty(0, body_->characterCount());
        bottom = lastContentBottom();
        bodyPages_ = std::max(1, int(std::ceil(bottom / pageSize_.height())));
    }
    pageCount_ = bodyPages_;
    slipOwnPage_ = false;
    if (slip_) {
        // How far down its own page the text reaches, counted from that page's top edge.
        const double used = bottom - (bodyPages_ - 1) * pageSize_.height();
        const double slipHeight = slip_->documentLayout()->documentSize().height();
        // The slip stands on the bottom margin of the last page and must not touch the text. With
        // a page of 1000, a margin of 100 and a slip of 250, text down to 600 leaves room (950),
        // while text down to 700 (1050) sends the slip to a page of its own.
        if (used + slipHeight + p.marginBottom * scale_ > pageSize_.height()) {
            slipOwnPage_ = true;
            ++pageCount_;
        }
    }
}

// Finds the first row split between pages, changes formats to push it down and returns true; false
// means that there was nothing left to change. It stops after one change because its measurements
// are stale from then on, and layoutBody calls it again. It looks at tables directly in the body;
// text of a table nested in a cell counts towards the outer row.
bool PageRenderer::keepOneRowWhole()
{
    QAbstractTextDocumentLayout* layout = body_->documentLayout();
    const double pageHeight = pageSize_.height();
    const double bodyHeight = source_.page.textHeight() * scale_;
    const double pageBottomMargin = source_.page.marginBottom * scale_;
    const auto pageOf = [pageHeight](double y) { return int(std::floor(y / pageHeight)); };
    for (QTextFrame* frame : body_->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            // The row's extent: the lines of its cells.
            double top = std::numeric_limits<double>::max();
            double bottom = std::numeric_limits<double>::lowest();
            // These start values cross over, so a row in which no line was measured ends with
            // firstPage above lastPage and is skipped below.
            int firstPage = std::numeric_limits<int>::max();
            int lastPage = std::numeric_limits<int>::lowest();
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A merged cell is returned for every grid place it covers, so it is measured only
                // at its own. Cells spanning several rows are left out, as their height says
                // nothing about this row alone.
                if (cell.row() != r || cell.column() != c || cell.rowSpan() > 1)
                    continue;
                for (QTextBlock b = body_->findBlock(cell.firstPosition());
                     b.isValid() && b.position() <= cell.lastPosition(); b = b.next()) {
                    const QTextLayout* tl = b.layout();
                    const QRectF br = layout->blockBoundingRect(b);
                    for (int i = 0; tl && i < tl->lineCount(); ++i) {
                        const QTextLine line = tl->lineAt(i);
                        const double y = br.top() + line.y();
                        top = std::min(top, y);
                        bottom = std::max(bottom, y + line.height());
                        firstPage = std::min(firstPage, pageOf(y));
                        // The last page is judged by the middle of a line, so a slight overhang is
                        // no split. With pages of 1000, a line at 990 that is 18 high counts as
                        // page 0, but one 40 high as page 1.
                        lastPage = std::max(lastPage, pageOf(y + line.height() / 2));
                    }
                }
            }
            // A row taller than the text area would be split on any page, so it stays where it is.
            if (firstPage >= lastPage || bottom - top > bodyHeight)
                continue;
            // The row must start below the last line of its first page: the
            // row above grows to that page's bottom.
            QTextTableFormat tf = table->format();
            // The first row has no row above to grow, and a header row is repeated on later pages,
            // so its growth would be too. The whole table moves instead: with one header row this
            // covers rows 0 and 1.
            if (r <= tf.headerRowCount()) {
                if (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                    continue;
                tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                table->setFormat(tf);
                return true;
            }
            // The bottom of the text area on the row's first page. With pages of 1000 and a margin
            // of 100, page 1 ends at 1900; a row starting at 1850 needs 50 more. If ten device
            // pixels made one format pixel, the row above would grow by 5, plus 1 to pass the edge
            // for certain.
            const double pageBottom = (firstPage + 1) * pageHeight - pageBottomMargin;
            // Format lengths are pixels of 96 per inch, scaled to the device.
            const double grow = (pageBottom - top) / (kReferenceDpi / 96.0) + 1;
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell above = table->cellAt(r - 1, c);
                // Grows just the cells that end in the row above, each once. A cell reaching down
                // into the split row, or met again at another column of its span, is passed over.
                if (above.row() + above.rowSpan() - 1 != r - 1 || above.column() != c)
                    continue;
                QTextTableCellFormat cf = above.format().toTableCellFormat();
                // A cell's own padding overrides the table's, so the table's value is carried over
                // before the growth is added. Growth from earlier calls is kept the same way.
                const double padding =
                    cf.hasProperty(QTextFormat::TableCellBottomPadding) ? cf.bottomPadding() : tf.cellPadding();
                cf.setBottomPadding(padding + grow);
                above.setFormat(cf);
            }
            return true;
        }
    }
    return false;
}

// Walks the body's top-level items backwards to the last one that counts as content, so trailing
// empty paragraphs add no height. If text ends at 900 and empty paragraphs run on to 1050, the
// result is 900. It is never less than the top margin.
double PageRenderer::lastContentBottom() const
{
    QAbstractTextDocumentLayout* layout = body_->documentLayout();
    QList<QTextFrame::iterator> items;
    for (auto it = body_->rootFrame()->begin(); !it.atEnd(); ++it)
        items.append(it);
    double bottom = source_.page.marginTop * scale_;
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        const QTextFrame::iterator& it = items[i];
        // A table or other frame counts as content even when its cells are empty.
        if (QTextFrame* frame = it.currentFrame())
            return std::max(bottom, layout->frameBoundingRect(frame).bottom());
        const QTextBlock b = it.currentBlock();
        // An empty paragraph with a forced break before it still counts, so a page asked for by a
        // trailing break is kept. The first item counts too, as nothing is left before it.
        if (!isEmptyBlock(b) || (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || i == 0)
            return std::max(bottom, layout->blockBoundingRect(b).bottom());
    }
    return bottom;
}

QSizeF PageRenderer::pageSizePoints() const
{
    // A point is 20 twips: 12240 twips are 612 points.
    return QSizeF(source_.page.paperWidth / 20.0, source_.page.paperHeight / 20.0);
}

// The slip's top edge in twips from the top of its page, or -1 without a slip. It must use the
// same sum as paintPage, where the slip is drawn.
int PageRenderer::slipTop() const
{
    if (!slip_)
        return -1;
    const double h = slip_->documentLayout()->documentSize().height();
    return qRound((pageSize_.height() - source_.page.marginBottom * scale_ - h) / scale_);
}

// Counts body lines by the page on which their top lies; headers, footers and the slip are not
// included, so a page holding just the slip has 0. The spacer line from
// keepSpaceBeforeFirstParagraph counts like any other line.
QList<int> PageRenderer::linesPerPage() const
{
    QList<int> counts(pageCount_, 0);
    QAbstractTextDocumentLayout* layout = body_->documentLayout();
    for (QTextBlock b = body_->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* tl = b.layout();
        if (!tl)
            continue;
        const QRectF br = layout->blockBoundingRect(b);
        for (int i = 0; i < tl->lineCount(); ++i) {
            const double y = br.top() + tl->lineAt(i).y();
            const int page = int(y / pageSize_.height());
            // Trailing empty paragraphs can lie past the last counted page, and their lines are
            // dropped here.
            if (page >= 0 && page < counts.size())
                ++counts[page];
        }
    }
    return counts;
}

// Draws an unpaged story with its top left corner at the given point in reference pixels; a null
// story draws nothing.
void PageRenderer::paintStory(QPainter& painter, QTextDocument* doc, const QPointF& at) const
{
    if (!doc)
        return;
    painter.save();
    painter.translate(at);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The default palette follows the application, so text without a colour of its own could come
    // out light under a dark theme.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    ctx.clip = QRectF(QPointF(0, 0), doc->documentLayout()->documentSize());
    doc->documentLayout()->draw(&painter, ctx);
    PaintTabLeaders(painter, doc, ctx.clip);
    painter.restore();
}

// Draws what lies under the text, in reference pixels from the page's corner, with pages counted
// from 0. Each part restores the painter, so the rotation or pen of one does not reach the next.
void PageRenderer::paintDecorations(QPainter& painter, int page) const
{
    const double w = pageSize_.width();
    const double h = pageSize_.height();
    if (decorations_.voidMark) {
        painter.save();
        QFont font(QStringLiteral("Arial"));
        font.setBold(true);
        // Font sizes here are set in pixels because the painter is already scaled to the target; a
        // size in points would be scaled by the target's resolution as well.
        font.setPixelSize(qRound(3 * kInch));
        painter.setFont(font);
        painter.setPen(QColor(255, 200, 200));
        const QFontMetricsF fm(font);
        const QString text = QStringLiteral("VOID");
        painter.translate(w / 2, h / 2);
        painter.rotate(-60);
        // The origin is now the middle of the page, so the text is centred about it. With an
        // ascent of 90 and a descent of 20 the baseline goes to 35, and the text reaches from -55
        // to 55.
        painter.drawText(QPointF(-fm.horizontalAdvance(text) / 2, (fm.ascent() - fm.descent()) / 2), text);
        painter.restore();
    }
    if (!decorations_.letterheadLogo.isNull() && decorations_.letterheadHeight > 0) {
        const QImage& logo = decorations_.letterheadLogo;
        const double band = decorations_.letterheadHeight * scale_;
        // The logo is fitted into the band without distortion by comparing proportions. In a band
        // of 2000 by 400 (ratio 5), a 600 by 100 logo fills the width at 2000 by 333 and is
        // centred in height; a 300 by 100 logo takes the full 400 height, is 1200 wide, is centred
        // across and starts one centimetre down.
        const double q = double(logo.width()) / std::max(1, logo.height());
        QRectF r;
        if (q >= w / band) {
            const double lh = std::round(w / q);
            r = QRectF(0, (band - lh) / 2, w, lh);
        } else {
            const double lw = std::round(band * q);
            r = QRectF((w - lw) / 2, kInch / 2.54, lw, band);
        }
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(r, logo);
        painter.restore();
    }
    // The count includes a page added for the slip, so a one-page text with its slip on a second
    // page is numbered.
    if (decorations_.pageNumbers && pageCount_ > 1) {
        // At the right of the footer band, where the footer story leaves room.
        painter.save();
        QFont font(QStringLiteral("Arial"));
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setPixelSize(qRound(8 * kInch / 72));
        painter.setFont(font);
        painter.setPen(QColor(96, 96, 96));
        const QString text = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount_);
        const QFontMetricsF fm(font);
        const PageSetup& p = source_.page;
        const double right = w - p.marginRight * scale_;
        // Lifts the baseline by the descent so that the lowest part of the text, not the baseline,
        // stands at the footer distance from the paper's edge.
        const double baseline = h - p.footerY * scale_ - fm.descent();
        painter.drawText(QPointF(right - fm.horizontalAdvance(text), baseline), text);
        painter.restore();
    }
    if (decorations_.foldMarks && page == 0) {
        painter.save();
        painter.setPen(QPen(Qt::black, kInch / 144));
        // The second mark is measured from the bottom, so both outer thirds are equal: a height of
        // 3301 gives marks at 1100 and 2201.
        const double t = std::floor(h / 3);
        for (double y : {t, h - t}) {
            painter.drawLine(QPointF(0.10 * kInch, y), QPointF(0.35 * kInch, y));
            painter.drawLine(QPointF(w - 0.35 * kInch, y), QPointF(w - 0.10 * kInch, y));
        }
        painter.restore();
    }
}

// Paints one page, counted from 0, into the target rectangle; a page out of range paints nothing.
// Everything inside works in reference pixels, and the scale set here fits them to the target.
void PageRenderer::paintPage(QPainter& painter, int page, const QRectF& target) const
{
    if (page < 0 || page >= pageCount_)
        return;
    const PageSetup& p = source_.page;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / pageSize_.width(), target.height() / pageSize_.height());
    painter.setClipRect(QRectF(QPointF(0, 0), pageSize_), Qt::IntersectClip);

    // The watermark and the letterhead go under the text.
    paintDecorations(painter, page);

    // A last page that holds only the slip has no body slice to draw.
    if (page < bodyPages_) {
        painter.save();
        // With pages of 1000, page 2 is the slice from 2000 to 3000, moved up by 2000. The clip is
        // set after the move, so it is in document coordinates, and it keeps lines of neighbouring
        // pages from showing.
        const QRectF view(0, page * pageSize_.height(), pageSize_.width(), pageSize_.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view, Qt::IntersectClip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        ctx.clip = view;
        body_->documentLayout()->draw(&painter, ctx);
        PaintTabLeaders(painter, body_.get(), view);
        painter.restore();
    }

    const bool first = page == 0;
    // With a title page the first page uses its own stories even when they are null, in which case
    // it has none; it does not fall back to the common ones.
    QTextDocument* header = first && source_.titlePage ? firstHeader_.get() : header_.get();
    QTextDocument* footer = first && source_.titlePage ? firstFooter_.get() : footer_.get();
    if (PageFieldObject* fields = PageFieldHandlerOf(body_.get()))
        fields->setPage(page + 1, pageCount_);
    for (QTextDocument* story : {header, footer}) {
        // Stories with page fields are laid out again for every page.
        if (story && HasPageFields(story)) {
            if (PageFieldObject* fields = PageFieldHandlerOf(story))
                fields->setPage(page + 1, pageCount_);
            // The new number can change the story's height, so this comes before the footer is
            // placed by its height. The stories are shared by all pages and changed here although
            // the method is const, so pages of one renderer must be painted one after another.
            story->markContentsDirty(0, story->characterCount());
        }
    }
    // The flag rules the first page whichever header was chosen, including the title page's own.
    if (header && (!first || decorations_.headerOnFirstPage))
        paintStory(painter, header, QPointF(p.marginLeft * scale_, p.headerY * scale_));
    if (footer) {
        // The footer distance is measured to the story's lower edge, so a taller footer grows
        // upwards: with a page of 1000, a distance of 50 and a height of 80 it starts at 870.
        const double fh = footer->documentLayout()->documentSize().height();
        paintStory(painter, footer, QPointF(p.marginLeft * scale_, pageSize_.height() - p.footerY * scale_ - fh));
    }

    if (slip_ && page == pageCount_ - 1) {
        const double sh = slip_->documentLayout()->documentSize().height();
        const double top = pageSize_.height() - p.marginBottom * scale_ - sh;
        paintStory(painter, slip_.get(), QPointF(p.marginLeft * scale_, top));
        // The cut line: dashes of 0.07 inch with gaps of 0.03 inch.
        painter.save();
        painter.setPen(QPen(QColor(64, 64, 64), kInch / 144));
        for (double x = 0; x < pageSize_.width(); x += 0.10 * kInch)
            painter.drawLine(QPointF(x, top), QPointF(std::min(x + 0.07 * kInch, pageSize_.width()), top));
        painter.restore();
    }
    painter.restore();
}

// Paints the pages first to last, counted from 0 and both included. A last that is negative or too
// large means the final page, and first is brought into range; if it then lies after last, nothing
// is painted. The painter must already be active on the device.
void PageRenderer::render(QPainter& painter, QPagedPaintDevice& device, int first, int last, bool newPageFirst) const
{
    if (last < 0 || last >= pageCount_)
        last = pageCount_ - 1;
    first = std::clamp(first, 0, pageCount_ - 1);
    for (int page = first; page <= last; ++page) {
        // A device starts with a page open, so a new one is begun only between pages, or before
        // the first when the caller has already used the open one.
        if (page > first || newPageFirst)
            device.newPage();
        const QRectF target(0, 0, device.width(), device.height());
        paintPage(painter, page, target);
    }
}

QImage PageRenderer::pageImage(int page, int dpi) const
{
    // The size follows from the paper: 8.5 inches at 100 dpi are 850 pixels. The text is not laid
    // out again, so lines break alike at any dpi.
    const QSize size(qRound(pageSize_.width() * dpi / kInch), qRound(pageSize_.height() * dpi / kInch));
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, page, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

// Returns false on failure and puts the reason in error when one is given.
bool PageRenderer::writePdf(const QString& fileName, QString* error, const QString& title) const
{
    WholeFileWriter file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // The inner scope ends the painter and the PDF writer, which write to the file, before the
        // file is committed.
        QPdfWriter pdf(&file);
        pdf.setResolution(kReferenceDpi);
        pdf.setPageSize(QPageSize(pageSizePoints(), QPageSize::Point));
        // The page margins are already part of the layout; margins on the device would shrink its
        // paint area and the page with it.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(QStringLiteral("Quillmark"));
        // Without a title the file name serves, less its last suffix: "letter.final.pdf" gives
        // "letter.final".
        pdf.setTitle(title.isEmpty() ? QFileInfo(fileName).completeBaseName() : title);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            file.cancel();
            if (error)
                *error = QStringLiteral("The PDF file could not be started.");
            return false;
        }
        render(painter, pdf);
        painter.end();
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace qm
