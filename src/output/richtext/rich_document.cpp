/*
 * Makes, copies and joins the QTextDocuments of a word-processor document and keeps this program's
 * own properties on their formats. NewStory() gives every text the same starting set-up;
 * CloneStory() copies one and then brings over the pictures its text names, and clone() and
 * AppendDocument() build on both. A picture lies in a document's resources under a name made from
 * its bytes, so copied text finds it again once the resource has come along. Tab leaders are kept
 * in a block property beside Qt's own tab stops and are matched to them by position.
 */
#include "output/richtext/rich_document.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Run this after the text has been inserted, because it walks the fragments of target to learn
// which names are used. It looks at the whole target and not only at the new part, and a picture
// that neither document holds is left unresolved.
void copyPictures(QTextDocument* target, const QTextDocument* src)
{
    // Every picture name that the copied text uses must resolve in the target.
    for (QTextBlock b = target->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QUrl url(f.toImageFormat().name());
            // A name that already resolves is left alone: names come from the content, so the same
            // name stands for the same bytes.
            if (target->resource(QTextDocument::ImageResource, url).isValid())
                continue;
            const QVariant data = src->resource(QTextDocument::ImageResource, url);
            if (data.isValid())
                target->addResource(QTextDocument::ImageResource, url, data);
        }
    }
}

} // namespace

RichDocument::RichDocument() : body_(NewStory()) {}
RichDocument::~RichDocument() = default;
RichDocument::RichDocument(RichDocument&&) noexcept = default;
RichDocument& RichDocument::operator=(RichDocument&&) noexcept = default;

// The constructor has already given copy an empty body, which is replaced here. Stories that are
// missing stay missing, since CloneStory() returns nullptr for nullptr.
RichDocument RichDocument::clone() const
{
    RichDocument copy;
    copy.body_ = CloneStory(body_.get());
    copy.header_ = CloneStory(header_.get());
    copy.footer_ = CloneStory(footer_.get());
    copy.firstHeader_ = CloneStory(firstHeader_.get());
    copy.firstFooter_ = CloneStory(firstFooter_.get());
    copy.page = page;
    copy.titlePage = titlePage;
    return copy;
}

// Later calls return the same story. The pointer stays owned by the RichDocument and dies when
// setHeader() replaces the story.
QTextDocument* RichDocument::ensureHeader()
{
    if (!header_)
        header_ = NewStory();
    return header_.get();
}

QTextDocument* RichDocument::ensureFooter()
{
    if (!footer_)
        footer_ = NewStory();
    return footer_.get();
}

QTextDocument* RichDocument::ensureFirstHeader()
{
    if (!firstHeader_)
        firstHeader_ = NewStory();
    return firstHeader_.get();
}

QTextDocument* RichDocument::ensureFirstFooter()
{
    if (!firstFooter_)
        firstFooter_ = NewStory();
    return firstFooter_.get();
}

// Takes ownership and destroys the previous header, so pointers from header() or ensureHeader()
// become invalid. A null doc removes the header.
void RichDocument::setHeader(std::unique_ptr<QTextDocument> doc) { header_ = std::move(doc); }
void RichDocument::setFooter(std::unique_ptr<QTextDocument> doc) { footer_ = std::move(doc); }


std::unique_ptr<QTextDocument> NewStory()
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    doc->setDefaultFont(font);
    // RTF's default tab stops: every half inch.
    QTextOption option = doc->defaultTextOption();
    // 720 twips / 15 = 48 format pixels, half an inch at 96 per inch.
    option.setTabStopDistance(TwipsToPixels(720));
    doc->setDefaultTextOption(option);
    doc->setUndoRedoEnabled(false);
    return doc;
}

std::unique_ptr<QTextDocument> CloneStory(const QTextDocument* doc)
{
    if (!doc)
        return nullptr;
    std::unique_ptr<QTextDocument> copy(doc->clone());
    // The unique_ptr has to be the only owner; a parent object would delete the copy a second
    // time.
    copy->setParent(nullptr);
    copy->setUndoRedoEnabled(false);
    copyPictures(copy.get(), doc);
    return copy;
}

bool IsEmptyStory(const QTextDocument* doc)
{
    // A block's length counts its closing separator, so an empty paragraph has length 1. The frame
    // test is there for documents that hold a table or another frame.
    return !doc || (doc->blockCount() == 1 && doc->begin().length() <= 1 && doc->rootFrame()->childFrames().isEmpty());
}

QString StyleNameOf(const QTextBlock& block)
{
    return block.blockFormat().stringProperty(RichProperty::StyleName);
}

bool IsEmptyMarked(const QTextBlock& block)
{
    // A paragraph without a style property yields an empty name, which does not match.
    return StyleNameOf(block).compare(QLatin1String(kEmptyStyleName), Qt::CaseInsensitive) == 0;
}

bool IsEmptyMarked(const QTextTable* table)
{
    return table &&
           table->format().stringProperty(RichProperty::StyleName).compare(QLatin1String(kEmptyStyleName),
                                                                            Qt::CaseInsensitive) == 0;
}

void SetMarkFormat(QTextCursor& cursor, const QTextCharFormat& format)
{
    QTextTable* table = cursor.currentTable();
    if (table) {
        QTextTableCell cell = table->cellAt(cursor);
        // Only the first block of a cell shares its format with the cell; later paragraphs of the
        // cell take the plain way at the end.
        if (cell.isValid() && cell.firstPosition() == cursor.block().position()) {
            // Whatever belongs to the cell must be in this list. A property that is not listed is
            // taken from the new format, or lost when the new format lacks it.
            static const int cellProperties[] = {
                QTextFormat::TableCellRowSpan, QTextFormat::TableCellColumnSpan, QTextFormat::BackgroundBrush, QTextFormat::TableCellTopPadding, QTextFormat::TableCellBottomPadding,
                QTextFormat::TableCellLeftPadding, QTextFormat::TableCellRightPadding,
                QTextFormat::TableCellTopBorder, QTextFormat::TableCellBottomBorder, QTextFormat::TableCellLeftBorder,
                QTextFormat::TableCellRightBorder, QTextFormat::TableCellTopBorderStyle,
                QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellLeftBorderStyle,
                QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellTopBorderBrush,
                QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellLeftBorderBrush,
                QTextFormat::TableCellRightBorderBrush, QTextFormat::TextVerticalAlignment};
            // Listed properties follow the cell in both directions: one the cell has is kept, and
            // one that only the new format has is cleared, so setting a mark cannot give a cell a
            // background or padding.
            const QTextCharFormat old = cell.format();
            QTextCharFormat merged = format;
            for (int p : cellProperties) {
                if (old.hasProperty(p))
                    merged.setProperty(p, old.property(p));
                else
                    merged.clearProperty(p);
            }
            cell.setFormat(merged);
            return;
        }
    }
    cursor.setBlockCharFormat(format);
}

QString AddPictureResource(QTextDocument* doc, const QByteArray& bytes)
{
    // Named after the content, so that text copied between documents can
    // bring its pictures along without two pictures ever sharing a name.
    const QString name = QStringLiteral("qmk-picture:") +
                         QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    // Adding the same bytes twice gives the same name, so a picture used many times is held once
    // per document.
    doc->addResource(QTextDocument::ImageResource, QUrl(name), bytes);
    return name;
}

void AppendDocument(RichDocument& target, const RichDocument& src, bool newPage)
{
    QTextDocument* to = target.body();
    QTextCursor cursor(to);
    cursor.movePosition(QTextCursor::End);
    // Must be asked before anything is inserted; the page break and the page set-up below depend
    // on whether there was text before.
    const bool targetEmpty = IsEmptyStory(to);
    const QTextDocumentFragment fragment(src.body());
    // insertFragment() pours the first paragraph of the fragment into the current block, so the
    // block opened here already carries that paragraph's formats.
    if (!targetEmpty)
        cursor.insertBlock(src.body()->begin().blockFormat(), src.body()->begin().charFormat());
    const int start = cursor.position();
    cursor.insertFragment(fragment);
    // The break goes on the first appended paragraph, found again through start. Adding it with |
    // keeps a break-after policy the paragraph may have.
    if (newPage && !targetEmpty) {
        QTextCursor first(to);
        first.setPosition(start);
        QTextBlockFormat bf = first.blockFormat();
        bf.setPageBreakPolicy(bf.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        first.setBlockFormat(bf);
    }
    copyPictures(to, src.body());
    // A target that already has text keeps its own page set-up, header and footer.
    if (targetEmpty) {
        target.page = src.page;
        target.setHeader(CloneStory(src.header()));
        target.setFooter(CloneStory(src.footer()));
    }
}

QTextImageFormat AddPictureFromFile(QTextDocument* doc, QByteArray bytes, const QImage& image)
{
    // PNG and JPEG are told by their first bytes, not by a file name. Other formats are encoded
    // anew from the decoded image.
    if (!bytes.startsWith("\x89PNG") && !bytes.startsWith("\xFF\xD8")) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Dots per metre times 0.0254 gives dots per inch. A picture 600 pixels wide at 300 dpi
    // becomes 600 * 96 / 300 = 192 format pixels, two inches. The horizontal resolution serves for
    // both sides.
    const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
    QTextImageFormat f;
    f.setName(AddPictureResource(doc, bytes));
    f.setWidth(image.width() * 96.0 / dpi);
    f.setHeight(image.height() * 96.0 / dpi);
    return f;
}

} // namespace qm

namespace qm {

namespace {

// Positions are compared to a hundredth of a pixel: they come from the same
// twips through the same division, and an editor moves a stop by whole pixels.
bool samePosition(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

} // namespace

TabLeader TabLeaderAt(const QTextBlockFormat& format, double position)
{
    const QVariantList stops = format.property(RichProperty::TabLeaders).toList();
    for (const QVariant& v : stops) {
        const QVariantList stop = v.toList();
        // Entries that are not a pair are passed over, and the stored number is clamped so that it
        // is always a valid TabLeader: 9 would come back as MiddleDots.
        if (stop.size() == 2 && samePosition(stop[0].toDouble(), position))
            return TabLeader(std::clamp(stop[1].toInt(), 0, int(TabLeader::MiddleDots)));
    }
    return TabLeader::None;
}

void SetTabLeader(QTextBlockFormat& format, double position, TabLeader leader)
{
    QVariantList stops = format.property(RichProperty::TabLeaders).toList();
    // Removing before appending keeps one leader per position; malformed entries go at the same
    // time. With TabLeader::None nothing is appended, so the call only removes.
    stops.removeIf([position](const QVariant& v) {
        const QVariantList stop = v.toList();
        return stop.size() != 2 || samePosition(stop[0].toDouble(), position);
    });
    if (leader != TabLeader::None)
        stops.append(QVariant(QVariantList{position, int(leader)}));
    // An empty list is not stored, so a format whose last leader was removed has no such property,
    // like one that never had a leader.
    if (stops.isEmpty())
        format.clearProperty(RichProperty::TabLeaders);
    else
        format.setProperty(RichProperty::TabLeaders, stops);
}

} // namespace qm
