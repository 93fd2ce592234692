#pragma once

// What a page view shows, without the view: the pages of a report, a label
// sheet or an envelope are built and painted with no widget in sight, and
// only the screens that show them know PageView (output/pages/page_view.h).

#include <QMarginsF>
#include <QSizeF>
#include <QtGlobal>

class QPainter;
class QRectF;

namespace qm {

// The zoom a page can be shown at, per cent of its real size.
inline constexpr int MinPageZoom = 10;
inline constexpr int MaxPageZoom = 400;

// The pages a PageView shows.
class PageSource
{
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // The page's size in points (1/72 inch).
    virtual QSizeF pageSizePoints(int page) const = 0;
    // Paints the page so that it fills target, a rectangle in the painter's
    // current coordinates (the painter is left as it was found).
    virtual void paintPage(QPainter& painter, int page, const QRectF& target) const = 0;
    // The printable area's margins in points, which the view outlines with a
    // dotted line; none by default.
    virtual QMarginsF marginsPoints(int page) const
    {
        Q_UNUSED(page);
        return {};
    }
};

} // namespace qm
