/*
 * Shows one page of a PageSource at a time in a scrolling view, at a fixed zoom or fitted to the
 * window. Sizes come from the source in points, and zoom() turns them into the pixels that scroll
 * bars, page rectangle and painting share. A change of source, page or zoom therefore updates the
 * scroll bars before the repaint. PDF documents are wrapped in a source that the view owns; a
 * source given to setSource is only borrowed and must outlive its use. Helpers at the end build
 * preview dialogs and their named actions.
 */
#include "output/pages/page_view.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Grey space around the page, in pixels.
constexpr int PagePadding = 12;

} // namespace

// A document that is not ready counts as having no pages, which the view shows as an empty
// background.
int PdfPageSource::pageCount() const
{
    return document_ && document_->status() == QPdfDocument::Status::Ready ? document_->pageCount() : 0;
}

QSizeF PdfPageSource::pageSizePoints(int page) const
{
    return document_ ? document_->pagePointSize(page) : QSizeF();
}

void PdfPageSource::paintPage(QPainter& painter, int page, const QRectF& target) const
{
    if (!document_)
        return;
    // Rendered at the size it is shown, in device pixels.
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // At a pixel ratio of 2 a target of 600 by 800 is rendered at 1200 by 1600 and drawn back into
    // the 600 by 800, which keeps it sharp.
    const QSize size = (target.size() * scale).toSize();
    if (size.isEmpty())
        return;
    const QImage image = document_->render(page, size);
    painter.drawImage(target, image);
}

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the background itself.
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

PageView::~PageView() = default;

// Null empties the view. The signal goes out even if the page number was 0 before, because it now
// means a page of another source.
void PageView::setSource(const PageSource* source)
{
    // The PDF wrapper is dropped once another source replaces it, but kept if it is itself the one
    // passed in.
    if (source != pdfSource_.get())
        pdfSource_.reset();
    source_ = source;
    page_ = 0;
    refresh();
    emit currentPageChanged(currentPage());
}

void PageView::setDocument(QPdfDocument* document)
{
    auto owned = document ? std::make_unique<PdfPageSource>(document) : nullptr;
    const PageSource* raw = owned.get();
    // Cleared first so that source_ does not point to the old wrapper while that is being
    // destroyed.
    source_ = nullptr;
    pdfSource_ = std::move(owned);
    source_ = raw;
    page_ = 0;
    refresh();
    emit currentPageChanged(currentPage());
}

// Brings the view into line with a source whose pages have changed: on index 9 of a source that
// now has 4 pages it moves to index 3.
void PageView::refresh()
{
    const int count = pageCount();
    // The inner max keeps the upper bound at 0 for an empty source; std::clamp must not get an
    // upper bound below the lower one.
    page_ = std::clamp(page_, 0, std::max(0, count - 1));
    updateScrollBars();
    viewport()->update();
}

int PageView::pageCount() const
{
    return source_ ? source_->pageCount() : 0;
}

// Pages count from 0 and out of range numbers go to the nearest page. The signal is sent only when
// the page really changes, so a listener may call back with the same number without a loop.
void PageView::setCurrentPage(int page)
{
    const int count = pageCount();
    if (count == 0)
        return;
    page = std::clamp(page, 0, count - 1);
    if (page == page_)
        return;
    page_ = page;
    // Pages can differ in size, so the ranges are set anew before the view goes to the top of the
    // page.
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit currentPageChanged(page_);
}

// At 150 per cent and 96 dpi a point is 1.5 * 96 / 72 = 2 pixels.
double PageView::pixelsPerPoint() const
{
    return zoom() / 100.0 * logicalDpiX() / 72.0;
}

// A fitted zoom is not stored but worked out from the viewport on each call; zoom_ counts only
// without a fit or without a page to measure.
int PageView::zoom() const
{
    if (fit_ == Fit::None || pageCount() == 0)
        return zoom_;
    const QSizeF points = source_->pageSizePoints(page_);
    if (points.isEmpty())
        return zoom_;
    const double perPoint = logicalDpiX() / 72.0;
    // A page 595 points wide is about 793 pixels at 96 dpi. In a viewport of 1000 that gives (1000
    // - 24) / 793 = 1.23, so 123 per cent.
    const double byWidth = (viewport()->width() - 2.0 * PagePadding) / (points.width() * perPoint);
    const double byHeight = (viewport()->height() - 2.0 * PagePadding) / (points.height() * perPoint);
    const double factor = fit_ == Fit::Width ? byWidth : std::min(byWidth, byHeight);
    // Rounding down keeps the page and its padding inside the viewport; the limits still apply, so
    // a very small window can need scrolling.
    return std::clamp(int(std::floor(factor * 100)), MinZoom, MaxZoom);
}

void PageView::setZoom(int percent)
{
    percent = std::clamp(percent, MinZoom, MaxZoom);
    if (fit_ == Fit::None && percent == zoom_)
        return;
    // Keep the point at the centre of the view where it was on the page.
    const QSizeF before = pageSizePixels();
    // The centre is kept as a fraction of the page, taken before the zoom changes. With 800 pixels
    // of page, a viewport of 400 and a scroll of 200 it is 0.5; at double size the new scroll is
    // 0.5 * 1600 - 200 = 600.
    const double cx = before.width() > 0 ? (horizontalScrollBar()->value() + viewport()->width() / 2.0) / before.width() : 0;
    const double cy = before.height() > 0 ? (verticalScrollBar()->value() + viewport()->height() / 2.0) / before.height() : 0;
    fit_ = Fit::None;
    zoom_ = percent;
    // The new ranges must be in place first, or the scroll bars would cut the values below to the
    // old ones.
    updateScrollBars();
    const QSizeF after = pageSizePixels();
    horizontalScrollBar()->setValue(int(cx * after.width() - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(int(cy * after.height() - viewport()->height() / 2.0));
    viewport()->update();
    emit zoomChanged(zoom_);
}

void PageView::setFit(Fit fit)
{
    // Leaving a fit keeps the size on screen. zoom() has to be read while fit_ still holds the old
    // mode.
    if (fit == Fit::None)
        zoom_ = zoom();
    fit_ = fit;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(zoom());
}

void PageView::setShowMargins(bool show)
{
    showMargins_ = show;
    viewport()->update();
}

QSizeF PageView::pageSizePixels() const
{
    if (pageCount() == 0)
        return {};
    return source_->pageSizePoints(page_) * pixelsPerPoint();
}

// The page is centred across when it fits with its padding, otherwise it follows the scroll bar;
// down the view it starts at the padding. The corner is rounded to whole pixels.
QRectF PageView::pageRect() const
{
    const QSizeF size = pageSizePixels();
    if (size.isEmpty())
        return {};
    const double x = size.width() + 2 * PagePadding <= viewport()->width()
                         ? (viewport()->width() - size.width()) / 2.0
                         : PagePadding - horizontalScrollBar()->value();
    const double y = PagePadding - verticalScrollBar()->value();
    return QRectF(QPointF(std::round(x), std::round(y)), size);
}

void PageView::updateScrollBars()
{
    const QSizeF size = pageSizePixels();
    // Counts the padding on both sides, as pageRect does: 1190 pixels of page in a viewport of 800
    // scroll by 1190 + 24 - 800 = 414.
    const int totalW = int(std::ceil(size.width())) + 2 * PagePadding;
    const int totalH = int(std::ceil(size.height())) + 2 * PagePadding;
    horizontalScrollBar()->setRange(0, std::max(0, totalW - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, totalH - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    const QRectF page = pageRect();
    if (page.isEmpty())
        return;
    painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 90));
    // White paper goes on first for whatever the source leaves unpainted.
    painter.fillRect(page, Qt::white);
    painter.save();
    // Keeps the source's painting inside the page; the restore below lifts the clip before the
    // margins are drawn.
    painter.setClipRect(page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    source_->paintPage(painter, page_, page);
    painter.restore();
    if (showMargins_) {
        const QMarginsF m = source_->marginsPoints(page_) * pixelsPerPoint();
        if (!m.isNull()) {
            QPen pen(QColor(192, 192, 192));
            pen.setStyle(Qt::DotLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(page.marginsRemoved(m));
        }
    }
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    // A fitted zoom depends on the viewport, so a resize can change it without any call to
    // setZoom.
    if (fit_ != Fit::None)
        emit zoomChanged(zoom());
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Qt reports 120 for one notch of a common wheel; smaller movements give 0 steps.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            setZoom(zoom() + steps * zoomStep_);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
    viewport()->update();
}

// Page Up and Page Down turn pages rather than scroll. Home and End move within the page, with
// Ctrl to the first or last one. Other keys go to the base class, which decides whether they are
// accepted.
void PageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        break;
    case Qt::Key_PageUp:
        previousPage();
        break;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            firstPage();
        else
            verticalScrollBar()->setValue(0);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            lastPage();
        else
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The page is painted at a place worked out from the scroll bars, so moving them calls for a full
// repaint.
void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Fills an empty dialog with the tool bar above a page view. The source is borrowed, so it must
// live as long as the view shows it.
PageView* AddPreviewPages(QWidget& dialog, QToolBar* bar, PageSource* source)
{
    auto* view = new PageView(&dialog);
    view->setObjectName(QStringLiteral("pvPanel"));
    view->setZoomStep(25);
    view->setZoom(80);
    view->setSource(source);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view, 1);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.resize(screen->availableGeometry().size() * 0.9);
    return view;
}

// The owner deletes the action; the list only refers to it, so that FindNamedAction can look it up
// by its object name.
QAction* AddNamedAction(QObject* owner, QToolBar* bar, QList<QAction*>& actions, const QString& name,
                        const QString& caption, bool checkable)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    action->setCheckable(checkable);
    bar->addAction(action);
    actions.append(action);
    return action;
}

// The first match wins, and an unknown name gives null.
QAction* FindNamedAction(const QList<QAction*>& actions, const QString& name)
{
    for (QAction* a : actions)
        if (a->objectName() == name) return a;
    return nullptr;
}

} // namespace qm
