#pragma once

#include "output/richtext/rich_document.h"

#include <QImage>
#include <QRectF>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QPagedPaintDevice;
class QTextDocument;

namespace qm {

// What a document's pages carry besides their text.
struct PageDecorations
{
    // The header story on page 1 too; documents made from style templates
    // show it from page 2 on.
    bool headerOnFirstPage = true;
    // Two short marks a third of the page from the top and from the bottom
    // at both edges of page 1, for folding into a window envelope.
    bool foldMarks = false;
    // "VOID" in large pale red letters across every page.
    bool voidMark = false;
    // The logo painted in the letterhead band at the top of every page; the
    // band is letterheadHeight twips high. Nothing when either is missing.
    QImage letterheadLogo;
    int letterheadHeight = 0;
    // "Page x of y" at the right of the footer band of every page, when the
    // document has more than one page.
    bool pageNumbers = false;
};

// Lays a document out once against a fixed reference device (1200 dots per
// inch, fonts without hinting) and paints its pages onto any target by
// scaling, so that the page count and every line break are the same on the
// screen, on a printer and in a PDF.
//
// The body runs between the page margins; the header story is painted
// headerY below the top edge and the footer story so that it ends footerY
// above the bottom edge (the first page takes the first-page stories when the
// document has a title page). A remittance slip, when given, is laid out at
// the text width and painted on the last page so that it ends on the bottom
// margin, with a dashed cut line across the page at its top; when the text
// of the last page reaches into that space the slip gets a page of its own.
// Paints the leaders of the tab stops that have one (dots, hyphens, a line
// and so on) into the space of each tab of the laid-out document, over the
// part within clip (everything when clip is null), in the document's
// coordinates. Qt draws no leaders itself.
void PaintTabLeaders(QPainter& painter, const QTextDocument* doc, const QRectF& clip);

class PageRenderer
{
public:
    static constexpr int kReferenceDpi = 1200;

    explicit PageRenderer(const RichDocument& doc, PageDecorations decorations = {},
                          const QTextDocument* slip = nullptr);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    int pageCount() const { return pageCount_; }
    // The page in points (1/72 inch).
    QSizeF pageSizePoints() const;
    // The page in reference units (1/1200 inch).
    QSizeF pageSizeDevice() const { return pageSize_; }

    // Paints page `page` (from 0) scaled into `target`, given in the
    // painter's coordinates. The painter's state is restored afterwards.
    void paintPage(QPainter& painter, int page, const QRectF& target) const;

    // Paints the pages first..last (from 0; -1 for the last page) onto an
    // open painter of a paged device (a PDF writer or a printer set to full
    // page), starting a new device page before each page but the first
    // unless newPageFirst.
    void render(QPainter& painter, QPagedPaintDevice& device, int first = 0, int last = -1,
                bool newPageFirst = false) const;

    // One page as an image of the given resolution, white behind the text.
    QImage pageImage(int page, int dpi) const;

    // A PDF of the whole document, text kept as text. The file is written
    // through a temporary file and replaces the target only when complete.
    [[nodiscard]] bool writePdf(const QString& fileName, QString* error = nullptr,
                                const QString& title = QString()) const;

    // Layout facts, for the viewer and for tests.
    bool hasSlip() const { return slip_ != nullptr; }
    bool slipOnOwnPage() const { return slipOwnPage_; }
    // The top of the slip (where the cut line runs) from the top of the page,
    // in twips; -1 without a slip.
    int slipTop() const;
    // The number of text lines that start on each page of the body.
    QList<int> linesPerPage() const;

private:
    struct Story;
    void prepare(QTextDocument* doc) const;
    std::unique_ptr<QTextDocument> prepared(const QTextDocument* src, double width) const;
    void layoutBody();
    bool keepOneRowWhole();
    double lastContentBottom() const;
    void paintStory(QPainter& painter, QTextDocument* doc, const QPointF& at) const;
    void paintDecorations(QPainter& painter, int page) const;

    RichDocument source_;
    PageDecorations decorations_;
    std::unique_ptr<QImage> device_;
    std::unique_ptr<QTextDocument> body_;
    std::unique_ptr<QTextDocument> header_, footer_, firstHeader_, firstFooter_;
    std::unique_ptr<QTextDocument> slip_;
    QSizeF pageSize_;
    double scale_ = 1;       // reference units per twip
    int bodyPages_ = 1;
    int pageCount_ = 1;
    bool slipOwnPage_ = false;
};

} // namespace qm
