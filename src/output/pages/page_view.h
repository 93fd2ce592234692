#pragma once

// The shared page view: one page of a paged document at a time, zoomed and
// scrolled, with paging. The report preview shows a report's own pages in
// it; the document viewer shows a PDF (QPdfDocument) in the same widget.
//
// What is shown comes from a PageSource, which knows how many pages there are,
// how big each is and how to paint one into a rectangle. Two sources come
// with the view:
//   - PdfPageSource over a QPdfDocument (rendered through Qt PDF), and
//   - ReportPageSource (output/report_pages.h) over the display list of a
//     report, painted as vectors by the same painter that prints and writes
//     PDF files.
// Any other kind of page (a label sheet, an envelope) only needs a PageSource.
//
// Use:
//     PageView view;
//     view.setDocument(&pdf);        // a QPdfDocument, or
//     view.setSource(&reportPages);  // any PageSource (not owned)
//     view.setZoom(80);              // per cent of the page's real size
//     connect(&view, &PageView::currentPageChanged, ...);
//
// Zoom is a percentage of the page's real size on the screen (100 % shows an
// A4 page 210 mm wide at the screen's logical resolution); FitWidth and
// FitPage follow the window's size until a zoom is set. The page keeps its
// place on a resize; paging starts each page at its top.

#include "output/pages/page_source.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QSizeF>

#include <memory>

class QAction;
class QPainter;
class QToolBar;
class QPdfDocument;

namespace qm {

// The pages of a PDF document. The document is not owned; it must outlive the
// source, and the view must be told (refresh) when it loads another file.
class PdfPageSource : public PageSource
{
public:
    explicit PdfPageSource(QPdfDocument* document) : document_(document) {}
    int pageCount() const override;
    QSizeF pageSizePoints(int page) const override;
    void paintPage(QPainter& painter, int page, const QRectF& target) const override;
    QPdfDocument* document() const { return document_; }

private:
    QPdfDocument* document_;
};

class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };

    static constexpr int MinZoom = MinPageZoom;
    static constexpr int MaxZoom = MaxPageZoom;

    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // The pages to show (not owned); null shows nothing. Starts at the first page.
    void setSource(const PageSource* source);
    const PageSource* source() const { return source_; }
    // Shows a PDF document through a PdfPageSource the view owns.
    void setDocument(QPdfDocument* document);
    // After the source's pages changed (count, sizes or content).
    void refresh();

    int pageCount() const;
    // 0-based; -1 when there are no pages.
    int currentPage() const { return pageCount() > 0 ? page_ : -1; }
    void setCurrentPage(int page);
    bool hasNextPage() const { return page_ + 1 < pageCount(); }
    bool hasPreviousPage() const { return page_ > 0 && pageCount() > 0; }
    void nextPage() { setCurrentPage(page_ + 1); }
    void previousPage() { setCurrentPage(page_ - 1); }
    void firstPage() { setCurrentPage(0); }
    void lastPage() { setCurrentPage(pageCount() - 1); }

    // Per cent of the real size; the value in force also under a fit mode.
    int zoom() const;
    void setZoom(int percent);
    int zoomStep() const { return zoomStep_; }
    void setZoomStep(int step) { zoomStep_ = qMax(1, step); }
    bool canZoomIn() const { return zoom() <= MaxZoom - zoomStep_; }
    bool canZoomOut() const { return zoom() >= MinZoom + zoomStep_; }
    void zoomIn() { setZoom(zoom() + zoomStep_); }
    void zoomOut() { setZoom(zoom() - zoomStep_); }
    Fit fit() const { return fit_; }
    void setFit(Fit fit);

    // Outline the source's margins (dotted, silver).
    void setShowMargins(bool show);
    bool showMargins() const { return showMargins_; }

    // The page's rectangle in viewport coordinates.
    QRectF pageRect() const;

signals:
    void currentPageChanged(int page);
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF pageSizePixels() const;
    double pixelsPerPoint() const;
    void updateScrollBars();

    const PageSource* source_ = nullptr;
    std::unique_ptr<PdfPageSource> pdfSource_;
    int page_ = 0;
    int zoom_ = 100;
    int zoomStep_ = 25;
    Fit fit_ = Fit::None;
    bool showMargins_ = false;
};

// The page area of a preview window: a page view of the source below the
// tool bar, filling the dialog, at 80 % with 25 % steps; the dialog takes
// most of the screen.
PageView* AddPreviewPages(QWidget& dialog, QToolBar* bar, PageSource* source);

// The tool-bar actions of the preview windows, found again by their names
// (the tests and the screens' own code press them by name).
QAction* AddNamedAction(QObject* owner, QToolBar* bar, QList<QAction*>& actions, const QString& name,
                        const QString& caption, bool checkable = false);
QAction* FindNamedAction(const QList<QAction*>& actions, const QString& name);

} // namespace qm
