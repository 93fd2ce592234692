// The shared page view over report pages and over a PDF document.
#include "output/pages/page_view.h"
#include "output/reports/report.h"
#include "output/reports/report_pages.h"
#include "common/qt_print.h"
#include "output/report_fixture.h"

#include <QPdfDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qm::test {

namespace {

// A report of three pages.
struct ThreePages : TReport
{
    explicit ThreePages(const ReportContext& c) : TReport(c, QStringLiteral("Three"), 0)
    {
        AddColumn(ckText, QStringLiteral("Row"), 1.0, false, false, true);
        PrintPageHeading();
        // Rows are added until the third page exists, so the page count does not depend on how
        // many rows fit on a page.
        while (Pages().pageCount() < 3) {
            PutString(QStringLiteral("row"));
            EndLine();
        }
    }
};

// Dark pixels in a rectangle of an image.
int inkIn(const QImage& image, const QRect& rect)
{
    int ink = 0;
    // Clipping keeps pixel() inside the image. A rectangle wholly outside it becomes empty, and
    // the loops then count 0.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

} // namespace

// Report and source are declared before the view, so the view that points to them is destroyed
// first.
TEST(PageView, PagesZoomAndFit)
{
    OutputFixture f;
    ThreePages report(f.context());
    ReportPageSource source(report.Pages());
    PageView view;
    view.resize(800, 600);
    view.show();
    // Attached before setSource, so that the signal for the first page is counted too.
    QSignalSpy pages(&view, &PageView::currentPageChanged);
    view.setSource(&source);
    EXPECT_EQ(view.pageCount(), 3);
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_FALSE(view.hasPreviousPage());
    // Three calls for two moves: from page 0 the view reaches 2, and the last call has to leave it
    // there without a signal.
    view.nextPage();
    view.nextPage();
    view.nextPage();
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_FALSE(view.hasNextPage());
    EXPECT_EQ(pages.count(), 3); // setSource, then two moves
    view.firstPage();
    EXPECT_EQ(view.currentPage(), 0);

    view.setZoom(100);
    const QSizeF at100 = view.pageRect().size();
    // At 100 percent an inch of paper takes logicalDpiX pixels; the 210 mm of A4 make about 794
    // pixels at 96 dpi.
    EXPECT_NEAR(at100.width(), ReportPages::A4WidthInches * view.logicalDpiX(), 1.0);
    view.setZoom(50);
    EXPECT_NEAR(view.pageRect().width(), at100.width() / 2, 1.0);
    view.setZoom(1000);
    EXPECT_EQ(view.zoom(), PageView::MaxZoom);
    view.setFit(PageView::Fit::Width);
    // Accepts a page that is 12 to 36 pixels narrower than the viewport.
    EXPECT_NEAR(view.pageRect().width(), view.viewport()->width() - 24, 12.0);
    view.setFit(PageView::Fit::Page);
    EXPECT_LE(view.pageRect().height(), view.viewport()->height());

    view.setSource(nullptr);
    EXPECT_EQ(view.pageCount(), 0);
    EXPECT_EQ(view.currentPage(), -1);
    EXPECT_TRUE(view.pageRect().isEmpty());
}

TEST(PageView, ShowsAPdfDocumentInTheSameWidget)
{
    OutputFixture f;
    ThreePages report(f.context());
    const QString file = f.dir.filePath(QStringLiteral("three.pdf"));
    // The rest of the test needs the file, so a failed export or load ends it here.
    ASSERT_TRUE(report.ExportPdf(file));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(file), QPdfDocument::Error::None);
    PageView view;
    view.resize(700, 900);
    view.setDocument(&pdf);
    EXPECT_EQ(view.pageCount(), 3);
    // Points are 72 to the inch, which makes A4 about 595 by 842.
    const QSizeF points = view.source()->pageSizePoints(0);
    EXPECT_NEAR(points.width(), ReportPages::A4WidthInches * 72, 1.0);
    EXPECT_NEAR(points.height(), ReportPages::A4HeightInches * 72, 1.0);

    // The same page painted from the display list and from its PDF puts ink
    // in the same place: the heading at the top, nothing at the very bottom.
    view.setFit(PageView::Fit::Page);
    view.show();
    const QImage fromPdf = view.grab().toImage();
    ReportPageSource source(report.Pages());
    view.setSource(&source);
    view.setFit(PageView::Fit::Page);
    const QImage fromList = view.grab().toImage();
    const QRect page = view.pageRect().toRect();
    const QRect heading(page.left(), page.top(), page.width(), page.height() / 10);
    EXPECT_GT(inkIn(fromPdf, heading), 50);
    EXPECT_GT(inkIn(fromList, heading), 50);
    // A strip just above the bottom edge. With a page 840 pixels high it starts 28 above the
    // bottom and is 21 high, so it ends short of the edge; the 2 pixels at either side keep the
    // page's outer edges out of the count.
    const QRect margin(page.left() + 2, page.bottom() - page.height() / 30, page.width() - 4, page.height() / 40);
    EXPECT_EQ(inkIn(fromPdf, margin), 0);
    EXPECT_EQ(inkIn(fromList, margin), 0);
}

} // namespace qm::test
