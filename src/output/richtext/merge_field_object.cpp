/*
 * Puts merge fields and page-number fields into a QTextDocument, each as one object replacement
 * character whose format says what it stands for. Free functions insert, find and replace the
 * fields, while two handler objects measure and paint them when Qt's layout asks.
 * InstallMergeFieldHandler must have registered the handlers on a document's layout before the
 * fields can show. Replacing turns a merge field into ordinary text of the same look; page fields
 * stay, since their number is worked out during painting.
 */
#include "output/richtext/merge_field_object.h"

#include "output/richtext/rich_document.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace qm {

namespace {

// Room left and right of the text inside a chip, in format pixels.
constexpr qreal kChipPadding = 2.0;

// Font attributes the format does not set are taken from the document's default font.
QFont fieldFont(QTextDocument* doc, const QTextFormat& format)
{
    QFont font = format.toCharFormat().font().resolve(doc->defaultFont());
    return font;
}

} // namespace

// Starts from the plain form of base, so that nothing of a field or image at the insertion point
// is carried into the new field.
QTextCharFormat MergeFieldFormat(const QString& name, const QString& ownText, const QTextCharFormat& base)
{
    QTextCharFormat f = PlainCharFormat(base);
    f.setObjectType(kMergeFieldObjectType);
    f.setProperty(RichProperty::MergeFieldName, name);
    f.setProperty(RichProperty::MergeFieldText, ownText);
    return f;
}

bool IsMergeField(const QTextFormat& format)
{
    return format.objectType() == kMergeFieldObjectType;
}

QString MergeFieldName(const QTextFormat& format)
{
    return format.stringProperty(RichProperty::MergeFieldName);
}

QString MergeFieldOwnText(const QTextFormat& format)
{
    return format.stringProperty(RichProperty::MergeFieldText);
}

// Keeps the look, such as font and colour, and drops what makes a character a field or an image.
// With the object type left in, inserted text would still be marked as an object.
QTextCharFormat PlainCharFormat(const QTextCharFormat& format)
{
    QTextCharFormat f = format;
    f.clearProperty(QTextFormat::ObjectType);
    f.clearProperty(RichProperty::MergeFieldName);
    f.clearProperty(RichProperty::MergeFieldText);
    f.clearProperty(QTextFormat::ImageName);
    f.clearProperty(QTextFormat::ImageWidth);
    f.clearProperty(QTextFormat::ImageHeight);
    return f;
}

// A field takes exactly one position in the document, whatever the length of its name;
// ReplaceMergeFields relies on this when it selects one character.
void InsertMergeField(QTextCursor& cursor, const QString& name, const QString& ownText)
{
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), MergeFieldFormat(name, ownText, cursor.charFormat()));
}

std::optional<MergeFieldInfo> MergeFieldAt(const QTextDocument* doc, int position)
{
    // Testing the character first avoids the walk through the fragments for ordinary text.
    if (position < 0 || position >= doc->characterCount() || doc->characterAt(position) != QChar::ObjectReplacementCharacter)
        return std::nullopt;
    const QTextBlock block = doc->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        // A fragment at 10 with length 3 covers positions 10, 11 and 12; 13 belongs to the next.
        if (position < frag.position() || position >= frag.position() + frag.length())
            continue;
        const QTextCharFormat f = frag.charFormat();
        // Images and page fields use the same replacement character, so only the format tells a
        // merge field apart.
        if (!IsMergeField(f))
            return std::nullopt;
        return MergeFieldInfo{MergeFieldName(f), MergeFieldOwnText(f), position};
    }
    return std::nullopt;
}

// Returns the fields in document order, which ReplaceMergeFields needs to find the next one. A
// fragment of length 2 at position 5 gives two entries, at 5 and 6.
QList<MergeFieldInfo> MergeFieldsOf(const QTextDocument* doc)
{
    QList<MergeFieldInfo> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (!IsMergeField(f))
                continue;
            // Neighbouring fields of equal format share one fragment.
            for (int i = 0; i < frag.length(); ++i)
                out.append({MergeFieldName(f), MergeFieldOwnText(f), frag.position() + i});
        }
    }
    return out;
}

// A carriage return starts a new paragraph and a lone line feed a new line within it: "A\r\nB\nC"
// gives the paragraph "A" and a second one with "B" and "C" on two lines. The cursor ends behind
// the inserted text.
void InsertPlainValue(QTextCursor& cursor, const QString& value, const QTextCharFormat& format)
{
    const QTextCharFormat plain = PlainCharFormat(format);
    QString text = value;
    // Must come before the split; otherwise the line feed of each pair would remain and add a line
    // break at the start of the next paragraph.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    const QStringList paragraphs = text.split(QLatin1Char('\r'));
    for (int i = 0; i < paragraphs.size(); ++i) {
        // The new paragraph repeats the block format of the current one, so alignment and indents
        // carry on. Empty parts still make a paragraph.
        if (i > 0)
            cursor.insertBlock(cursor.blockFormat(), plain);
        QString line = paragraphs[i];
        // Done before the control characters are blanked, since a line feed is one of them and
        // would end up as a space.
        line.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // Control characters would reach the layout as boxes.
        for (QChar& c : line)
            if (c.unicode() < 32 && c != QLatin1Char('\t'))
                c = QLatin1Char(' ');
        if (!line.isEmpty())
            cursor.insertText(line, plain);
    }
}

// Asks valueOf for each field in turn and returns how many were replaced. No value leaves the
// field in place, while an empty string removes it. The loop ends because each round either steps
// past a field or takes one out.
int ReplaceMergeFields(QTextDocument* doc,
                       const std::function<std::optional<QString>(const MergeFieldInfo&)>& valueOf)
{
    int replaced = 0;
    int from = 0;
    while (true) {
        std::optional<MergeFieldInfo> field;
        // The list is read anew in each round, because inserting a value shifts the positions of
        // the fields behind it.
        for (const MergeFieldInfo& f : MergeFieldsOf(doc))
            if (f.position >= from) {
                field = f;
                break;
            }
        if (!field)
            break;
        const std::optional<QString> value = valueOf(*field);
        if (!value) {
            from = field->position + 1;
            continue;
        }
        QTextCursor cursor(doc);
        cursor.setPosition(field->position);
        cursor.setPosition(field->position + 1, QTextCursor::KeepAnchor);
        // Read while the field is still selected; after the removal the cursor would report the
        // format of a neighbour.
        const QTextCharFormat format = cursor.charFormat();
        cursor.removeSelectedText();
        InsertPlainValue(cursor, *value, format);
        // Continues behind the inserted value: a field at 10 replaced by "Smith" moves the search
        // on to 15.
        from = cursor.position();
        ++replaced;
    }
    return replaced;
}

// For a field "City" with the own text "Town" the text look shows "Town" and the chip "City
// [Town]". Without an own text both show the name.
QString MergeFieldObject::displayText(const QTextFormat& format) const
{
    const QString name = MergeFieldName(format);
    const QString own = MergeFieldOwnText(format);
    if (look_ == Look::Text)
        return own.isEmpty() ? name : own;
    if (own.isEmpty() || own == name)
        return name;
    return name + QStringLiteral(" [") + own + u']';
}

// Must use the same font, device and text as drawObject, or the painted text would not fit the
// room reserved for it.
QSizeF MergeFieldObject::intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format)
{
    QPaintDevice* device = doc->documentLayout()->paintDevice();
    const QFont font = fieldFont(doc, format);
    const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    // Scale the padding with the device as Qt scales other format lengths.
    const qreal scale = device ? device->logicalDpiX() / 96.0 : 1.0;
    // Both sides together take 4 pixels at 96 dpi and 8 at 192 dpi.
    const qreal pad = look_ == Look::Chip ? 2 * kChipPadding * scale : 0;
    // The object stands on the baseline as Qt places objects; its text's
    // descent hangs below like that of the text around it.
    return QSizeF(fm.horizontalAdvance(displayText(format)) + pad, fm.ascent());
}

void MergeFieldObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                                  const QTextFormat& format)
{
    QPaintDevice* device = doc->documentLayout()->paintDevice();
    const QFont font = fieldFont(doc, format);
    const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    const qreal scale = device ? device->logicalDpiX() / 96.0 : 1.0;
    painter->save();
    // The reserved height is the ascent alone, so the bottom of the rectangle is the baseline of
    // the text.
    const qreal baseline = rect.bottom();
    QRectF textRect = rect;
    if (look_ == Look::Chip) {
        // The chip reaches below the reserved rectangle by the descent, so that letters such as
        // "g" stay inside it.
        const QRectF chip(rect.left(), rect.top(), rect.width(), fm.ascent() + fm.descent());
        QPainterPath path;
        // Half a pixel is taken off each side so that the outline, one unit wide, stays within the
        // chip.
        path.addRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 3 * scale, 3 * scale);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, QColor(222, 232, 250));
        painter->setPen(QPen(QColor(120, 150, 210), 1));
        painter->drawPath(path);
        textRect.adjust(kChipPadding * scale, 0, -kChipPadding * scale, 0);
    }
    // The font is tied to the device the layout measured with, so that its size agrees with the
    // measured width when painting goes to another device.
    painter->setFont(QFont(font, device ? device : painter->device()));
    const QBrush fg = format.foreground();
    // A format without a foreground colour is painted black.
    painter->setPen(fg.style() == Qt::NoBrush ? QColor(Qt::black) : fg.color());
    painter->drawText(QPointF(textRect.left(), baseline), displayText(format));
    painter->restore();
}

QTextCharFormat PageFieldFormat(PageFieldKind kind, const QTextCharFormat& base)
{
    QTextCharFormat f = PlainCharFormat(base);
    f.clearProperty(RichProperty::PageField);
    f.setObjectType(kPageFieldObjectType);
    f.setProperty(RichProperty::PageField, int(kind));
    return f;
}

bool IsPageField(const QTextFormat& format)
{
    return format.objectType() == kPageFieldObjectType;
}

// A missing or unknown value counts as the page number.
PageFieldKind PageFieldKindOf(const QTextFormat& format)
{
    return format.intProperty(RichProperty::PageField) == int(PageFieldKind::PageCount) ? PageFieldKind::PageCount
                                                                                           : PageFieldKind::Page;
}

bool HasPageFields(const QTextDocument* doc)
{
    if (!doc)
        return false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (IsPageField(it.fragment().charFormat()))
                return true;
    return false;
}

// The chip shows a fixed label. As text, the page number comes from the field's place in the
// document: with pages 1000 high, a top of 2300 gives 2 + 1 = 3. Without a page height or a valid
// rectangle the stored page_ is used.
QString PageFieldObject::displayText(const QTextDocument* doc, const QRectF& rect, const QTextFormat& format) const
{
    const bool count = PageFieldKindOf(format) == PageFieldKind::PageCount;
    if (look_ == MergeFieldObject::Look::Chip)
        return count ? QStringLiteral("Page count") : QStringLiteral("Page number");
    if (count)
        return QString::number(pageCount_);
    const qreal pageHeight = doc ? doc->pageSize().height() : -1;
    if (pageHeight > 0 && rect.isValid())
        return QString::number(int(rect.top() / pageHeight) + 1);
    return QString::number(page_);
}

QSizeF PageFieldObject::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    QPaintDevice* device = doc->documentLayout()->paintDevice();
    const QFont font = fieldFont(doc, format);
    const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    const qreal scale = device ? device->logicalDpiX() / 96.0 : 1.0;
    const qreal pad = look_ == MergeFieldObject::Look::Chip ? 2 * kChipPadding * scale : 0;
    // In a paged story the number is known only where it is painted: room
    // for as many digits as the page count has.
    QString text = displayText(doc, QRectF(), format);
    // With page_ 1 and pageCount_ 120 the room is that of "000", so any number up to 999 has its
    // digits covered.
    if (look_ == MergeFieldObject::Look::Text && PageFieldKindOf(format) == PageFieldKind::Page &&
        doc->pageSize().height() > 0)
        text = QString(QString::number(std::max(page_, pageCount_)).size(), QLatin1Char('0'));
    return QSizeF(fm.horizontalAdvance(text) + pad, fm.ascent());
}

// Passes its rectangle on to displayText, which needs it to tell the page the field is on.
void PageFieldObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                                 const QTextFormat& format)
{
    QPaintDevice* device = doc->documentLayout()->paintDevice();
    const QFont font = fieldFont(doc, format);
    const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    const qreal scale = device ? device->logicalDpiX() / 96.0 : 1.0;
    painter->save();
    QRectF textRect = rect;
    if (look_ == MergeFieldObject::Look::Chip) {
        const QRectF chip(rect.left(), rect.top(), rect.width(), fm.ascent() + fm.descent());
        QPainterPath path;
        path.addRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 3 * scale, 3 * scale);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, QColor(232, 240, 226));
        painter->setPen(QPen(QColor(140, 180, 120), 1));
        painter->drawPath(path);
        textRect.adjust(kChipPadding * scale, 0, -kChipPadding * scale, 0);
    }
    painter->setFont(QFont(font, device ? device : painter->device()));
    const QBrush fg = format.foreground();
    painter->setPen(fg.style() == Qt::NoBrush ? QColor(Qt::black) : fg.color());
    painter->drawText(QPointF(textRect.left(), rect.bottom()), displayText(doc, rect, format));
    painter->restore();
}

// Both handlers are children of the document and are freed with it. They are registered on its
// present layout, so a document given another layout needs a new install.
MergeFieldObject* InstallMergeFieldHandler(QTextDocument* doc, MergeFieldObject::Look look)
{
    auto* handler = new MergeFieldObject(look, doc);
    doc->documentLayout()->registerHandler(kMergeFieldObjectType, handler);
    // One page-field handler per document: a second install replaces it.
    delete PageFieldHandlerOf(doc);
    doc->documentLayout()->registerHandler(kPageFieldObjectType, new PageFieldObject(look, doc));
    return handler;
}

// Answers null for a null document and for one on which no handler has been installed.
PageFieldObject* PageFieldHandlerOf(const QTextDocument* doc)
{
    return doc ? doc->findChild<PageFieldObject*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace qm
