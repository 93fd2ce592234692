/*
 * Fills a document template with data: merge fields give way to text, tables or pictures, and what
 * has nothing to show is taken out. MergeTemplate clones the style, cuts the marked sections out
 * of its body into stories of their own, then merges the slip, body, header and footer in that
 * order. StoryMerge walks one story from field to field, and each handler returns the position
 * where the search goes on. Removal has two phases: the merge mostly just styles paragraphs and
 * tables as "Empty", and RemoveEmptyMarked deletes them afterwards, so that positions stay usable
 * in between. One MergeRun passes through the stories and carries the row cursors, the letterhead
 * flag and the amount column width from one to the next.
 */
#include "output/templates/template_merge.h"

#include "output/richtext/merge_field_object.h"

#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <QUrl>

#include <cmath>
#include <optional>

namespace qm {

// ---------------------------------------------------------------------------
// Merge data

int MergeTable::rowCount() const
{
    // The first column speaks for the others, so a shorter column has to be read with value() or a
    // bounds check. A table without columns is counted by its totals.
    if (!columns.isEmpty())
        return int(columns.first().rows.size());
    return int(totals.size());
}

MergeFieldRef MergeData::parseField(const QString& name) const
{
    // A parser, when set, replaces the number map altogether. Without one the name is looked up in
    // lower case, so the keys of the map must be lower case too. An unknown name gives number 0,
    // which mergeField turns into empty text.
    if (parser)
        return parser(name);
    MergeFieldRef ref;
    ref.number = numbers.value(name.toLower(), 0);
    return ref;
}

QString MergeData::fieldText(const MergeFieldRef& field) const
{
    // Empty parts are dropped before the join so that they leave no doubled separator: "A", "" and
    // "B" become "A", a line break and "B" when the field names no separator of its own.
    QStringList parts;
    for (const QString& p : texts.value(field.number))
        if (!p.isEmpty())
            parts.append(p);
    return parts.join(field.separator.isEmpty() ? QStringLiteral("\n") : field.separator);
}

const MergeTable* MergeData::table(MergeTableId id) const
{
    // The pointer leads into the container itself, so it lasts no longer than the entry. Null
    // means that there is no such table, which callers treat much like an empty one.
    auto it = tables.find(id);
    return it == tables.end() ? nullptr : &it->second;
}

int LetterheadSpacing(int letterheadHeightMm)
{
    // The first 10 mm do not count, and the rest is turned into twips at 566.929 per centimetre. A
    // height of 35 gives 2.5 * 566.929, rounded to 1417. Anything above 60 is taken as 25 and
    // gives 850, and 10 or less gives 0, which logoRule reads as no letterhead logo.
    double h = letterheadHeightMm;
    if (h > 60)
        h = 25;
    if (h <= 10)
        return 0;
    const double twips = (h - 10) / 10.0 * 566.929;
    if (!std::isfinite(twips))
        return 0;
    return int(std::lround(twips));
}

namespace {

// ---------------------------------------------------------------------------
// Helpers on the text

// Right-aligned columns: quantities, prices, amounts and rates.
bool isNumericField(int number)
{
    // The middle test relies on the order of the field numbers: a number added between ItemPrice
    // and ItemTaxPercent becomes right-aligned without further change.
    return number == MergeFieldNo::ItemQuantity ||
           (number >= MergeFieldNo::ItemPrice && number <= MergeFieldNo::ItemTaxPercent) ||
           number == MergeFieldNo::TotalsAmount;
}

void markEmpty(QTextBlock block)
{
    // Just the style name changes here; the text and the rest of the paragraph format stay until
    // RemoveEmptyMarked comes by. Positions in the story therefore remain valid while the merge
    // goes on.
    QTextCursor c(block);
    QTextBlockFormat f = c.blockFormat();
    f.setProperty(RichProperty::StyleName, QString::fromLatin1(kEmptyStyleName));
    c.setBlockFormat(f);
}

// The removal rule: the table around the field and every paragraph in it.
void markTableEmpty(QTextTable* table)
{
    // Null is allowed, so that a field outside a table can be passed through removeTableOf without
    // a check there.
    if (!table)
        return;
    QTextTableFormat tf = table->format();
    tf.setProperty(RichProperty::StyleName, QString::fromLatin1(kEmptyStyleName));
    table->setFormat(tf);
    QTextDocument* doc = table->document();
    for (QTextBlock b = doc->findBlock(table->firstPosition()); b.isValid() && b.position() < table->lastPosition();
         b = b.next())
        markEmpty(b);
}

// The cell range of a table cell as a cursor selection.
QTextCursor cellSelection(const QTextTableCell& cell)
{
    // The selection runs from the first to the last cursor position of the cell. It takes in
    // paragraph breaks inside the cell but not the cell's own markers, so removing it leaves the
    // cell standing with one paragraph.
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c;
}

void setCellText(QTextTableCell cell, const QString& text, const QTextCharFormat& format,
                 const QTextBlockFormat* blockFormat, std::optional<Qt::Alignment> align)
{
    // The old content goes first, so that the formats below are set on the one paragraph that is
    // left. A null blockFormat keeps that paragraph's own format, and an empty align keeps the
    // alignment of whichever format is used.
    QTextCursor c = cellSelection(cell);
    c.removeSelectedText();
    QTextBlockFormat bf = blockFormat ? *blockFormat : c.blockFormat();
    if (align) {
        bf.setAlignment(*align);
    }
    c.setBlockFormat(bf);
    SetMarkFormat(c, PlainCharFormat(format));
    InsertPlainValue(c, text, format);
}

// The char format a cell's text is written in: its first character's.
QTextCharFormat cellCharFormat(const QTextTableCell& cell)
{
    // A cursor's charFormat() describes the character before it, hence the step over the first
    // character. A block's length counts its separator, so a length of 1 means an empty paragraph,
    // whose own character format is used instead.
    QTextCursor c = cell.firstCursorPosition();
    const QTextBlock b = c.block();
    if (b.length() > 1) {
        c.movePosition(QTextCursor::NextCharacter);
        return PlainCharFormat(c.charFormat());
    }
    return PlainCharFormat(b.charFormat());
}

// Copies a table row below itself: cell formats, paragraphs and their text
// (merge fields included), so that the merge reaches the copy later.
void duplicateRow(QTextTable* table, int row)
{
    table->insertRows(row + 1, 1);
    for (int c = 0; c < table->columns();) {
        const QTextTableCell src = table->cellAt(row, c);
        const int span = std::max(1, src.columnSpan());
        // The cell reaches down from a row above, so it does not belong to this row and has
        // nothing to copy.
        if (src.row() != row) {
            c += span;
            continue;
        }
        // The column span is set up again on the copy, so that column c means the same cell in
        // both rows.
        if (span > 1)
            table->mergeCells(row + 1, c, 1, span);
        QTextTableCell dst = table->cellAt(row + 1, c);
        dst.setFormat(src.format());
        const QTextDocumentFragment fragment = cellSelection(src).selection();
        const QTextBlockFormat firstFormat = src.firstCursorPosition().blockFormat();
        const QTextCharFormat firstChars = src.firstCursorPosition().block().charFormat();
        QTextCursor to = dst.firstCursorPosition();
        // The paragraph format is set before the insertion and once more after it, so that the
        // first paragraph ends up with the source's format whatever the fragment brings along.
        to.setBlockFormat(firstFormat);
        to.setBlockCharFormat(firstChars);
        to.insertFragment(fragment);
        QTextCursor first = dst.firstCursorPosition();
        first.setBlockFormat(firstFormat);
        c += span;
    }
}

// Deletes the characters before the field back to the previous tab or line
// start: a caption in front of a field that stays empty. Returns where the
// field stood afterwards.
int labelRule(QTextCursor at)
{
    // The field itself must be gone already, with the cursor where it stood. For "Tel", a tab and
    // "Fax: " the cursor is at 9; the walk back stops behind the tab at 4, "Fax: " is deleted and
    // the block's position plus 4 is returned. Text that earlier fields have put on this stretch
    // of the line goes as well.
    const QTextBlock block = at.block();
    const QString text = block.text();
    int i = at.position() - block.position();
    int start = i;
    while (start > 0) {
        const QChar ch = text[start - 1];
        if (ch.unicode() < 32 || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            break;
        --start;
    }
    if (start == i)
        return at.position();
    QTextCursor c(block);
    c.setPosition(block.position() + start);
    c.setPosition(block.position() + i, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    return block.position() + start;
}

bool isSeparator(QChar ch)
{
    // The code points are the en dash, the em dash, the middle dot and the bullet. A plain hyphen
    // counts too, with or without blanks around it.
    return ch == u'|' || ch == u'/' || ch == u'-' || ch == QChar(0x2013) || ch == QChar(0x2014) ||
           ch == QChar(0x00B7) || ch == QChar(0x2022);
}

bool isBlank(QChar ch)
{
    // The second character is the no-break space. A tab is no blank here, so it ends a run of
    // separators and keeps columns apart.
    return ch == u' ' || ch == QChar(0x00A0);
}

// The end of a run of blanks and separators such as "  |  " that starts at
// `from`, or `from` when no separator stands there.
int separatorRunEnd(const QString& text, int from)
{
    // Blanks alone do not count: for "  |  B" from 0 the result is 5, for "  B" it is 0. The end
    // includes the blanks behind the separator, so that the following text moves up to the line
    // start.
    int i = from;
    bool separator = false;
    while (i < text.size() && (isBlank(text[i]) || isSeparator(text[i]))) {
        separator = separator || isSeparator(text[i]);
        ++i;
    }
    return separator ? i : from;
}

// Deletes the separator that would stand next to nothing once the field at
// `at` stays empty: "Name  |  " loses its "  |  ", "A | B" keeps one of its
// two bars when the field between them is empty. Returns where the field
// stood afterwards.
int separatorRule(QTextCursor at)
{
    // The field is already removed. In "A |  | B" with the field's place at 4, the walk back
    // reaches 1 and a bar follows behind the blank, so characters 1 to 3 are deleted and "A | B"
    // is left. With ordinary text following, as in "A | B" with the place at 4, nothing is
    // deleted.
    const QTextBlock block = at.block();
    const QString text = block.text();
    const int i = at.position() - block.position();
    int start = i;
    bool separator = false;
    while (start > 0 && (isBlank(text[start - 1]) || isSeparator(text[start - 1]))) {
        separator = separator || isSeparator(text[start - 1]);
        --start;
    }
    int after = i;
    while (after < text.size() && isBlank(text[after]))
        ++after;
    // A tab or other control character ends the neighbourhood just as the end of the paragraph
    // does, so each tabbed column is judged by itself.
    const bool nothingAfter = after == text.size() || text[after].unicode() < 32 || text[after] == QChar::LineSeparator;
    const bool separatorAfter = !nothingAfter && isSeparator(text[after]);
    QTextCursor c(block);
    if (separator && start < i && (nothingAfter || separatorAfter)) {
        c.setPosition(block.position() + start);
        c.setPosition(block.position() + i, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        return block.position() + start;
    }
    // The field stood first on its line or behind a tab. Here the separator behind it goes: "  |
    // B" becomes "B". The position returned stays the same, because the deletion lies behind it.
    const bool nothingBefore = start == 0 || text[start - 1].unicode() < 32 || text[start - 1] == QChar::LineSeparator;
    if (nothingBefore && !separator && separatorAfter) {
        c.setPosition(block.position() + i);
        c.setPosition(block.position() + separatorRunEnd(text, i), QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    return block.position() + i;
}

// The column widths of a table in hundredths of a per cent of its width;
// columns without a per-cent width share what is left.
QList<double> percentWidths(QTextTable* table)
{
    // The values returned are plain per cents. With three columns of which one is set to 40 per
    // cent, the result is 40, 30 and 30. Fixed and variable widths both count as free, and missing
    // constraints are filled up by the resize.
    const int n = table->columns();
    QList<QTextLength> cons = table->format().columnWidthConstraints();
    cons.resize(n);
    double used = 0;
    int free = 0;
    for (const QTextLength& l : cons) {
        if (l.type() == QTextLength::PercentageLength)
            used += l.rawValue();
        else
            ++free;
    }
    QList<double> out;
    for (const QTextLength& l : cons)
        out.append(l.type() == QTextLength::PercentageLength ? l.rawValue()
                                                             : std::max(0.0, 100 - used) / std::max(1, free));
    return out;
}

void setPercentWidths(QTextTable* table, const QList<double>& widths)
{
    // This replaces the whole list of constraints, so widths needs one entry for each column, in
    // column order.
    QTextTableFormat tf = table->format();
    QList<QTextLength> cons;
    for (double w : widths)
        cons.append(QTextLength(QTextLength::PercentageLength, w));
    tf.setColumnWidthConstraints(cons);
    table->setFormat(tf);
}

// ---------------------------------------------------------------------------
// The merge of one story

class StoryMerge
{
public:
    StoryMerge(QTextDocument* doc, MergeSource& source, MergeRun& run) : doc_(doc), source_(source), run_(run) {}

    void run()
    {
        // Each handler takes its field out and returns where to go on, normally behind what it
        // inserted. Rows that repeatRow adds lie further down, so their fields are still ahead and
        // get merged in their turn.
        int from = 0;
        while (true) {
            const std::optional<MergeFieldInfo> field = nextField(from);
            if (!field)
                break;
            from = mergeField(*field);
        }
    }

private:
    std::optional<MergeFieldInfo> nextField(int from) const
    {
        for (QTextBlock b = doc_->findBlock(std::max(0, from)); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const QTextCharFormat f = frag.charFormat();
                if (!IsMergeField(f) || frag.position() + frag.length() <= from)
                    continue;
                // Neighbouring fields with the same format share one fragment, so the fragment's
                // start is not enough. For a fragment at 10 of length 2 and from = 11, the second
                // field at 11 is the one found.
                const int pos = std::max(from, frag.position());
                return MergeFieldInfo{MergeFieldName(f), MergeFieldOwnText(f), pos};
            }
        }
        return std::nullopt;
    }

    // Replaces the field by `text` (plain) and returns the position after it.
    int replace(const MergeFieldInfo& field, const QString& text, std::optional<QTextCharFormat> format = {})
    {
        // A field takes up exactly one character. Its format is read before the removal, because
        // the new text is to look like the field unless the caller passes a format.
        QTextCursor c(doc_);
        c.setPosition(field.position);
        c.setPosition(field.position + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = format ? *format : c.charFormat();
        c.removeSelectedText();
        InsertPlainValue(c, text, f);
        return c.position();
    }

    QTextCursor cursorAt(int position) const
    {
        QTextCursor c(doc_);
        c.setPosition(position);
        return c;
    }

    int mergeField(const MergeFieldInfo& field);
    int logoRule(const MergeFieldInfo& field);
    int itemField(const MergeFieldInfo& field, const MergeFieldRef& ref);
    int tableField(const MergeFieldInfo& field, MergeTableId id);
    int totalsField(const MergeFieldInfo& field, const MergeFieldRef& ref);
    int bankBlock(const MergeFieldInfo& field);
    bool hasBankDetails() const;
    QString insertMergeTable(const MergeFieldInfo& field, const MergeTable& table);
    bool nextRow(MergeTableId id, int fieldNumber, int rowCount);
    void repeatRow(int position);
    int removeTableOf(const MergeFieldInfo& field);

    QTextDocument* doc_;
    MergeSource& source_;
    MergeRun& run_;
};

int StoryMerge::mergeField(const MergeFieldInfo& field)
{
    // Fields with a rule of their own are handled in the switch, then come the item fields, and
    // the rest take their text from the source. Each path must consume the field, or run() would
    // meet it again.
    const MergeFieldRef ref = source_.parseField(field.name);
    const MergeFlags& flags = source_.flags();
    // A "<" in the field's own text asks for the caption before it to go when the value is empty.
    // Without the mark an ordinary field falls back to the separator rule.
    const bool hasLabelMark = field.text.contains(QLatin1Char('<'));
    switch (ref.number) {
    case MergeFieldNo::CompanyLogo:
        return logoRule(field);
    case MergeFieldNo::TermsDescription: {
        const QString text = flags.hideTerms ? QString() : source_.fieldText(ref);
        const int end = replace(field, text);
        if (text.isEmpty() && hasLabelMark)
            return labelRule(cursorAt(field.position));
        return end;
    }
    case MergeFieldNo::DocumentCopy: {
        // The void text comes before the copy logic, so on a void document a field's own copy text
        // is neither shown nor stored.
        if (flags.isVoid)
            return replace(field, QStringLiteral("*** VOID ***"));
        // A field's own text that merely repeats its name (what the style
        // editor puts in) is no copy text of the template's.
        if (!field.text.isEmpty() && field.text.compare(field.name, Qt::CaseInsensitive) != 0)
            source_.setCopyText(field.text);
        // The template's copy text has been stored by now, even though this document is no copy.
        // The whole paragraph around the field is marked, so other text in it disappears along
        // with the field.
        if (!flags.copy) {
            const int end = replace(field, QString());
            markEmpty(doc_->findBlock(field.position));
            return end;
        }
        const QString copy = source_.copyText();
        return replace(field, copy.isEmpty() ? QStringLiteral("*** Copy Only ***") : copy);
    }
    case MergeFieldNo::Items:
        return tableField(field, MergeTableId::Items);
    case MergeFieldNo::Items2:
        return tableField(field, MergeTableId::Items2);
    case MergeFieldNo::Details:
        return tableField(field, MergeTableId::Details);
    case MergeFieldNo::Footer:
        return tableField(field, MergeTableId::Footer);
    case MergeFieldNo::FooterPayTo:
        if (flags.remittance)
            return replace(field, field.text);
        return removeTableOf(field);
    case MergeFieldNo::FooterPayBank:
        // A caption that asks for a deposit needs bank details to follow it.
        if (flags.remittance && flags.showBankDetails && hasBankDetails())
            return replace(field, field.text);
        return removeTableOf(field);
    case MergeFieldNo::FooterBankFull:
        if (flags.remittance && flags.showBankDetails && hasBankDetails())
            return bankBlock(field);
        return replace(field, QString());
    case MergeFieldNo::TotalsText:
    case MergeFieldNo::TotalsAmount:
        return totalsField(field, ref);
    default:
        break;
    }
    // The switch has first say, so a number inside this range that has its own case never gets
    // here.
    if (ref.number >= MergeFieldNo::FirstItemField && ref.number <= MergeFieldNo::LastItemField)
        return itemField(field, ref);
    // Number 0 is a name that was not recognised. It is treated like an empty value, so the
    // caption and separator rules apply to it too.
    const QString text = ref.number == 0 ? QString() : source_.fieldText(ref);
    const int end = replace(field, text);
    if (text.isEmpty() && hasLabelMark)
            return labelRule(cursorAt(field.position));
    if (text.isEmpty())
        return separatorRule(cursorAt(field.position));
    return end;
}

int StoryMerge::removeTableOf(const MergeFieldInfo& field)
{
    // The field is taken out first and its position then leads to the innermost table around it.
    // Outside a table just the field disappears. The table is merely marked, so the search still
    // goes through its remaining fields.
    const int end = replace(field, QString());
    markTableEmpty(cursorAt(field.position).currentTable());
    return end;
}

// The row rule: which row of the merge table a repeated table row shows,
// and whether another row follows.
bool StoryMerge::nextRow(MergeTableId id, int fieldNumber, int rowCount)
{
    // The first field that asks becomes the one that moves the cursor; other fields read the row
    // it stands on. With three rows, Quantity gets row 0 and true, Price beside it gets false, and
    // Quantity in the copied rows gets row 1 with true and row 2 with false. The cursor lives in
    // the MergeRun, so it is not reset between stories.
    MergeRun::Cursor& c = run_.cursors[id];
    if (c.row == -1 || c.repeatField == 0) {
        c.row = 0;
        c.repeatField = fieldNumber;
        return rowCount > 1;
    }
    if (fieldNumber != c.repeatField)
        return false;
    ++c.row;
    const bool more = c.row < rowCount - 1;
    // Once the rows are used up the cursor stays on the last one, so a further use of the field
    // shows that row again instead of running past the end.
    if (c.row > rowCount - 1)
        c.row = rowCount - 1;
    return more;
}

void StoryMerge::repeatRow(int position)
{
    QTextCursor c = cursorAt(position);
    QTextTable* table = c.currentTable();
    if (!table)
        return;
    duplicateRow(table, table->cellAt(c).row());
}

int StoryMerge::itemField(const MergeFieldInfo& field, const MergeFieldRef& ref)
{
    // The credit flag of the parsed name chooses the second item table, which has a row cursor of
    // its own.
    const MergeTableId id = ref.credit ? MergeTableId::Items2 : MergeTableId::Items;
    const MergeTable* table = source_.table(id);
    // Only a document without such lines loses the template's table; a
    // further field of the same row or the last row keeps it.
    if (!table || table->isEmpty())
        return removeTableOf(field);
    if (nextRow(id, ref.number, table->rowCount())) {
        // A field that asks for more rows outside a table row has no row to
        // repeat and shows nothing.
        if (!cursorAt(field.position).currentTable())
            return replace(field, QString());
        // The copy has to be made before the field is replaced, so that the new row still holds
        // this field and the item fields behind it.
        repeatRow(field.position);
    }
    const int row = run_.cursors[id].row;
    QString text;
    // The first column with this number wins. A field without a matching column, or a column
    // shorter than the first, gives empty text and keeps the table.
    for (const MergeColumn& col : table->columns)
        if (col.fieldNumber == ref.number) {
            text = row >= 0 && row < col.rows.size() ? col.rows[row] : QString();
            break;
        }
    return replace(field, text);
}

int StoryMerge::tableField(const MergeFieldInfo& field, MergeTableId id)
{
    const MergeTable* table = source_.table(id);
    if (!table || table->isEmpty())
        return removeTableOf(field);
    // The format is read before the table is rebuilt, and the field stays in place while that
    // happens, because its cell is the anchor. Its text is written last.
    const QTextCharFormat format = cursorAt(field.position + 1).charFormat();
    // Cells inserted before the field move it; a cursor moves along.
    const QTextCursor track = cursorAt(field.position);
    const QString first = insertMergeTable(field, *table);
    MergeFieldInfo moved = field;
    moved.position = track.position();
    // The tracked position is checked before anything is replaced, since replace() deletes one
    // character without looking at it. If another field or none stands there, the search starts
    // one character earlier.
    if (const auto here = MergeFieldAt(doc_, moved.position); !here || here->name != field.name) {
        const std::optional<MergeFieldInfo> again = nextField(std::max(0, moved.position - 1));
        if (!again)
            return moved.position;
        moved = *again;
    }
    return replace(moved, first, format);
}

QString StoryMerge::insertMergeTable(const MergeFieldInfo& field, const MergeTable& mt)
{
    QTextCursor at = cursorAt(field.position);
    QTextTable* table = at.currentTable();
    // Without a table around the field, or without columns, nothing is inserted, and tableField
    // then replaces the field by this empty string.
    if (!table || mt.columns.isEmpty())
        return {};
    const QTextTableCell fieldCell = table->cellAt(at);
    const int r = fieldCell.row();
    const int c = fieldCell.column();
    const int n = int(mt.columns.size());
    const int rowsBefore = table->rows();
    // The template table is read by the field's place: the row above it is the header, and the
    // last row is the footer unless the field is in it. With three rows and the field in row 1,
    // row 0 is the header and row 2 the footer; with two rows there is no footer.
    const bool hasHeader = r > 0;
    const int footerRow = rowsBefore - 1 != r ? rowsBefore - 1 : -1;
    const QTextCharFormat fieldFormat = PlainCharFormat(cursorAt(field.position + 1).charFormat());
    const QTextBlockFormat fieldBlock = at.blockFormat();
    // Numeric columns are right-aligned whatever the cell flag says. No value means that the
    // alignment of the field's paragraph stays.
    const auto alignOf = [&mt](int fieldNumber) -> std::optional<Qt::Alignment> {
        if (isNumericField(fieldNumber))
            return Qt::AlignRight;
        switch (mt.cellFlag) {
        case 1: return Qt::AlignLeft;
        case 2: return Qt::AlignHCenter;
        case 3: return Qt::AlignRight;
        default: return std::nullopt;
        }
    };

    // Widths: the merge columns share the field column's part of the table.
    QList<double> widths = percentWidths(table);
    const double share = table->columns() == 1 ? 100.0 : widths.value(c, 100.0);
    QList<double> merged;
    for (int i = 0; i < c; ++i)
        merged.append(widths[i]);
    for (const MergeColumn& col : mt.columns)
        merged.append(col.width / 100.0 * share / 100.0);
    for (int i = c + 1; i < widths.size(); ++i)
        merged.append(widths[i]);

    QTextTableFormat tf = table->format();
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    if (mt.tableFlag)
        tf.setProperty(RichProperty::KeepTogether, true);
    table->setFormat(tf);
    // The field's column becomes the first of n, so n - 1 columns are added to its right. The
    // widths follow after that, because merged already has an entry for each of the new columns.
    if (n > 1)
        table->insertColumns(c + 1, n - 1);
    setPercentWidths(table, merged);
    // totalsField uses this width later to line up its amounts, so totals that are merged before
    // the items table get the value preset from the flags.
    for (int k = 0; k < n; ++k)
        if (mt.columns[k].fieldNumber == MergeFieldNo::ItemTotal)
            run_.amountColumnWidth = mt.columns[k].width;

    // Rows that are neither header, data nor footer keep one cell across.
    for (int rr = 0; rr < table->rows() && n > 1; ++rr) {
        if (rr == r || (hasHeader && rr == r - 1) || rr == footerRow)
            continue;
        table->mergeCells(rr, c, 1, n);
    }

    const auto copyCellFormat = [table](int row, int fromCol, int toCol) {
        QTextTableCell from = table->cellAt(row, fromCol);
        QTextTableCell to = table->cellAt(row, toCol);
        to.setFormat(from.format());
        QTextCursor tc = to.firstCursorPosition();
        tc.setBlockFormat(from.firstCursorPosition().blockFormat());
        tc.setBlockCharFormat(from.firstCursorPosition().block().charFormat());
    };

    // The header row: one caption per column.
    if (hasHeader) {
        // The caption cell's formats are read before the loop, because its first pass already
        // overwrites that cell.
        const int hr = r - 1;
        const QTextCharFormat captionFormat = cellCharFormat(table->cellAt(hr, c));
        const QTextBlockFormat captionBlock = table->cellAt(hr, c).firstCursorPosition().blockFormat();
        for (int k = 0; k < n; ++k) {
            if (k > 0)
                copyCellFormat(hr, c, c + k);
            const std::optional<Qt::Alignment> align =
                isNumericField(mt.columns[k].fieldNumber) ? std::optional<Qt::Alignment>(Qt::AlignRight)
                                                          : std::optional<Qt::Alignment>(Qt::AlignLeft);
            setCellText(table->cellAt(hr, c + k), mt.columns[k].caption, captionFormat, &captionBlock, align);
        }
        // Qt counts header rows from the top of the table, so the row can be declared a repeating
        // header just when it is row 0.
        if (hr == 0) {
            tf = table->format();
            tf.setHeaderRowCount(1);
            table->setFormat(tf);
        }
    }
    // The footer row: empty cells of the same widths.
    if (footerRow >= 0) {
        for (int k = 1; k < n; ++k)
            copyCellFormat(footerRow, c, c + k);
    }
    // The first data row: the field keeps column 0, further cells follow.
    for (int k = 1; k < n; ++k) {
        // The format is copied first, then the text is set. Column 0 is left out because the field
        // still stands there; its text is the return value of this method.
        copyCellFormat(r, c, c + k);
        const QString text = mt.columns[k].rows.value(0);
        setCellText(table->cellAt(r, c + k), text, fieldFormat, &fieldBlock, alignOf(mt.columns[k].fieldNumber));
    }
    // Every further row copies the previous data row's cells and their
    // formats, never its text, which still holds the field.
    const QTextTableCellFormat firstCellFormat = table->cellAt(r, c).format().toTableCellFormat();
    const bool banded = firstCellFormat.hasProperty(QTextFormat::BackgroundBrush);
    for (int row = 1; row < mt.rowCount(); ++row) {
        const int dataRow = r + row;
        // The new row goes directly below the previous data row, which keeps the footer last.
        table->insertRows(dataRow, 1);
        for (int col = 0; col < table->columns(); ++col) {
            QTextTableCell from = table->cellAt(dataRow - 1, col);
            // This column is covered by a cell that starts further left or above, so it has no
            // format of its own to copy.
            if (from.column() != col || from.row() != dataRow - 1)
                continue;
            QTextTableCell to = table->cellAt(dataRow, col);
            QTextTableCellFormat cf = from.format().toTableCellFormat();
            if (banded && col >= c && col < c + n) {
                // Shaded data rows alternate with plain ones.
                if (row % 2)
                    cf.clearBackground();
                else
                    cf.setBackground(firstCellFormat.background());
            }
            to.setFormat(cf);
            if (col < c || col >= c + n)
                continue;
            const int k = col - c;
            // The paragraph format comes from the first data row each time. Column 0 gets no
            // alignment of its own, so that it matches the first row, where the field is replaced
            // without touching the paragraph.
            const QTextBlockFormat bf = table->cellAt(r, col).firstCursorPosition().blockFormat();
            setCellText(to, mt.columns[k].rows.value(row), fieldFormat, &bf,
                        k == 0 ? std::optional<Qt::Alignment>() : alignOf(mt.columns[k].fieldNumber));
        }
    }
    return mt.columns[0].rows.value(0);
}

int StoryMerge::totalsField(const MergeFieldInfo& field, const MergeFieldRef& ref)
{
    const MergeTable* table = source_.table(MergeTableId::Totals);
    // Unlike the item fields, a totals field without data just turns blank, and the template's
    // table is kept.
    if (!table)
        return replace(field, QString());
    // The caption and the amount of a line share one cursor: whichever comes first copies the row
    // and moves on, and the other reads the same line.
    if (!table->isEmpty() && nextRow(MergeTableId::Totals, ref.number, table->rowCount()))
        repeatRow(field.position);
    QTextCursor at = cursorAt(field.position);
    QTextTable* qt = at.currentTable();
    if (table->tableFlag && qt) {
        QTextTableFormat tf = qt->format();
        tf.setProperty(RichProperty::KeepTogether, true);
        qt->setFormat(tf);
    }
    const int row = run_.cursors[MergeTableId::Totals].row;
    if (row < 0 || row >= table->totals.size())
        return replace(field, QString());
    const MergeTotal& total = table->totals[row];
    QTextCharFormat format = PlainCharFormat(cursorAt(field.position + 1).charFormat());
    if (total.bold)
        format.setFontWeight(QFont::Bold);
    if (ref.number == MergeFieldNo::TotalsText)
        return replace(field, total.caption, format);
    // The amounts stand under the items table's total column.
    if (run_.amountColumnWidth != 0 && qt) {
        // Widths change only for an amount in the second column of a two-column table. An amount
        // column of 1500 sets the columns to 85 and 15 per cent of the full width, which puts the
        // amounts under those of the items table.
        const QTextTableCell cell = qt->cellAt(at);
        if (cell.column() == 1 && qt->columns() == 2) {
            QTextTableFormat tf = qt->format();
            tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            qt->setFormat(tf);
            setPercentWidths(qt, {(10000 - run_.amountColumnWidth) / 100.0, run_.amountColumnWidth / 100.0});
        }
    }
    return replace(field, total.value, format);
}

bool StoryMerge::hasBankDetails() const
{
    // The three values tested here, together with the bank branch, are the rows of bankBlock that
    // make up the account itself. A customer code alone does not count.
    for (int number : {MergeFieldNo::CompanyBankDetails, MergeFieldNo::CompanyBankAccountNumber,
                       MergeFieldNo::CompanyBankAccountName}) {
        MergeFieldRef ref;
        ref.number = number;
        if (!source_.fieldText(ref).trimmed().isEmpty())
            return true;
    }
    return source_.flags().australia && !source_.flags().bankBranch.trimmed().isEmpty();
}

int StoryMerge::bankBlock(const MergeFieldInfo& field)
{
    const MergeFlags& flags = source_.flags();
    const auto text = [this](int number) {
        MergeFieldRef ref;
        ref.number = number;
        return source_.fieldText(ref);
    };
    QList<QPair<QString, QString>> rows;
    // mergeField comes here only when hasBankDetails() holds, so at least one row survives the
    // filter below and the table is never created with zero rows. The two conditions have to
    // change together.
    rows.append({QStringLiteral("Bank details:"), text(MergeFieldNo::CompanyBankDetails)});
    if (flags.australia)
        rows.append({QStringLiteral("BSB:"), flags.bankBranch});
    rows.append({QStringLiteral("Account No:"), text(MergeFieldNo::CompanyBankAccountNumber)});
    rows.append({QStringLiteral("Account Name:"), text(MergeFieldNo::CompanyBankAccountName)});
    const QString code = text(MergeFieldNo::CustomerCode);
    if (!code.isEmpty())
        rows.append({QStringLiteral("Reference:"), code});
    // A caption without its value is left out.
    rows.removeIf([](const QPair<QString, QString>& row) { return row.second.trimmed().isEmpty(); });

    QTextCursor c = cursorAt(field.position);
    c.setPosition(field.position + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = PlainCharFormat(c.charFormat());
    c.removeSelectedText();
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellSpacing(0);
    tf.setCellPadding(0);
    tf.setMargin(0);
    tf.setBorderCollapse(true);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 35),
                                  QTextLength(QTextLength::PercentageLength, 65)});
    // The paragraph format is taken from around the field before the table exists, so that the
    // cells look like the text they replace.
    const QTextBlockFormat paragraph = c.blockFormat();
    QTextTable* table = c.insertTable(int(rows.size()), 2, tf);
    for (int i = 0; i < rows.size(); ++i) {
        for (int col = 0; col < 2; ++col) {
            QTextTableCell cell = table->cellAt(i, col);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            cf.setLeftPadding(TwipsToPixels(60));
            cf.setRightPadding(TwipsToPixels(60));
            cell.setFormat(cf);
        }
        QTextBlockFormat bf = paragraph;
        // A page break set on the field's paragraph must not be repeated in each cell.
        bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        bf.setAlignment(Qt::AlignLeft);
        setCellText(table->cellAt(i, 0), rows[i].first, format, &bf, std::nullopt);
        setCellText(table->cellAt(i, 1), rows[i].second, format, &bf, std::nullopt);
    }
    // From the last cell the next block is the paragraph behind the table, so the search goes on
    // outside what was just inserted.
    QTextCursor after = table->lastCursorPosition();
    after.movePosition(QTextCursor::NextBlock);
    return after.position();
}

int StoryMerge::logoRule(const MergeFieldInfo& field)
{
    const MergeFlags& flags = source_.flags();
    const bool letterhead = field.text.contains(QLatin1Char('^'));
    int spacing = 0;
    if (letterhead) {
        // The room for the letterhead is set as top margin before the logo is looked at, so the
        // paragraph keeps it when the logo is hidden or its file is absent. A spacing of 0 sets
        // the margin to 0.
        spacing = LetterheadSpacing(flags.letterheadHeightMm);
        QTextCursor c = cursorAt(field.position);
        QTextBlockFormat bf = c.blockFormat();
        bf.setTopMargin(TwipsToPixels(spacing));
        c.setBlockFormat(bf);
    }
    const bool available = !flags.logoFile.isEmpty() && QFile::exists(flags.logoFile);
    if (flags.hideLogo || !available || (letterhead && spacing == 0))
        return replace(field, QString());
    if (letterhead) {
        // No picture goes into the text here. The flag makes MergeTemplate hand the logo over as a
        // page decoration.
        run_.letterhead = true;
        return replace(field, QString());
    }
    QFile file(flags.logoFile);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QImage image;
    // A file that cannot be read or decoded leaves the field blank and the merge goes on.
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return replace(field, QString());
    // Bytes that start like a PNG or JPEG file are stored unchanged, which avoids encoding them a
    // second time.
    if (!bytes.startsWith("\x89PNG") && !bytes.startsWith("\xFF\xD8")) {
        // Other formats (the logo may be a bitmap) are kept as PNG.
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The picture's own size where it says one, else 96 pixels per inch;
    // a logo is kept within 3 by 1 inches so that it stays a letterhead.
    const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
    double w = image.width() * 96.0 / dpi;
    double h = image.height() * 96.0 / dpi;
    const double k = std::min({1.0, 3.0 * 96 / std::max(w, 1.0), 1.0 * 96 / std::max(h, 1.0)});
    w *= k;
    h *= k;
    QTextCursor c = cursorAt(field.position);
    c.setPosition(field.position + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = PlainCharFormat(c.charFormat());
    c.removeSelectedText();
    QTextImageFormat img;
    img.merge(format);
    img.setName(AddPictureResource(doc_, bytes));
    img.setWidth(w);
    img.setHeight(h);
    c.insertImage(img);
    return c.position();
}

// ---------------------------------------------------------------------------
// Removal of what is styled "Empty"

struct Container
{
    // Row and column stay -1 outside a table, so comparing two containers also tells apart cells
    // of one table, for which frameAt returns the same frame.
    QTextFrame* frame = nullptr;
    int row = -1;
    int column = -1;
    bool operator==(const Container&) const = default;
};

Container containerOf(QTextDocument* doc, const QTextBlock& b)
{
    Container c;
    c.frame = doc->frameAt(b.position());
    if (auto* table = qobject_cast<QTextTable*>(c.frame)) {
        const QTextTableCell cell = table->cellAt(b.position());
        c.row = cell.row();
        c.column = cell.column();
    }
    return c;
}

// Removes one paragraph, keeping the formats of its neighbours; a paragraph
// that Qt needs (the only one of a cell, or the one before or after a
// table) is emptied and made as small as a paragraph can be.
void removeBlock(QTextDocument* doc, const QTextBlock& b)
{
    const Container here = containerOf(doc, b);
    const QTextBlock prev = b.previous();
    const QTextBlock next = b.next();
    // Touching positions are not enough to join two paragraphs; they must also share a cell or
    // frame, or the selection would cut through a table marker.
    const bool prevAdjacent =
        prev.isValid() && prev.position() + prev.length() == b.position() && containerOf(doc, prev) == here;
    const bool nextAdjacent =
        next.isValid() && b.position() + b.length() == next.position() && containerOf(doc, next) == here;
    QTextCursor c(doc);
    if (prevAdjacent) {
        // The selection starts at the separator of the previous paragraph and stops before this
        // one's. With "abc" at 0 and "xy" at 4 it covers 3 to 6, and "abc" is left with its own
        // format.
        c.setPosition(prev.position() + prev.length() - 1);
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        return;
    }
    if (nextAdjacent) {
        // The formats of the following paragraph are saved and set again on the joined one.
        // Otherwise it could keep the "Empty" mark of the removed paragraph and be deleted in the
        // next step.
        const QTextBlockFormat keepBlock = next.blockFormat();
        const QTextCharFormat keepChars = next.charFormat();
        c.setPosition(b.position());
        c.setPosition(next.position(), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.setBlockFormat(keepBlock);
        SetMarkFormat(c, keepChars);
        return;
    }
    c.setPosition(b.position());
    c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // The fresh format carries no style name, so the mark is gone and removeOneEmpty does not come
    // back to this paragraph.
    QTextBlockFormat bf;
    bf.setLineHeight(1, QTextBlockFormat::FixedHeight);
    c.setBlockFormat(bf);
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    SetMarkFormat(c, tiny);
}

QList<QTextTable*> tablesOf(QTextDocument* doc)
{
    QList<QTextTable*> out;
    QList<QTextFrame*> pending{doc->rootFrame()};
    while (!pending.isEmpty()) {
        QTextFrame* f = pending.takeFirst();
        if (auto* t = qobject_cast<QTextTable*>(f))
            out.append(t);
        // Child frames go to the front of the queue, so a table is listed before the tables inside
        // it. removeOneEmpty relies on that when it walks the list backwards.
        pending = f->childFrames() + pending;
    }
    return out;
}

// Removes a whole table. Qt's frame markers are also the separators of the
// paragraphs around the table, so the paragraph after it is split off again
// (or, after an empty paragraph, takes its place).
void removeTable(QTextDocument* doc, QTextTable* table)
{
    // This is the position of the table's opening marker, where the text before and behind the
    // table meets once the table is gone. The formats of the paragraph behind are saved first,
    // because that join loses them.
    const int start = table->firstPosition() - 1;
    QTextCursor afterCursor(doc);
    afterCursor.setPosition(table->lastPosition() + 1);
    const QTextBlockFormat afterFormat = afterCursor.blockFormat();
    const QTextCharFormat afterChars = afterCursor.block().charFormat();
    // Removing all rows deletes the table itself in Qt, so the pointer must not be used from here
    // on.
    table->removeRows(0, table->rows());
    const QTextBlock merged = doc->findBlock(start);
    QTextCursor c(doc);
    // Nothing stands before the join, so the paragraph behind takes over the empty one. Otherwise
    // the paragraph is split at the join and the second part gets its saved formats back.
    if (start - merged.position() <= 0) {
        c.setPosition(merged.position());
        c.setBlockFormat(afterFormat);
        SetMarkFormat(c, afterChars);
    } else {
        c.setPosition(start);
        c.insertBlock(afterFormat, afterChars);
    }
}

bool rowAllEmpty(QTextDocument* doc, QTextTable* table, int row)
{
    // A single paragraph without the mark keeps the row, including one in a nested table or in a
    // cell that reaches down from a row above.
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(row, c);
        for (QTextBlock b = doc->findBlock(cell.firstPosition()); b.isValid() && b.position() <= cell.lastPosition();
             b = b.next())
            if (!IsEmptyMarked(b))
                return false;
    }
    return true;
}

// One step of the removal; false when nothing was left to remove.
bool removeOneEmpty(QTextDocument* doc)
{
    // Tables first, the innermost first.
    const QList<QTextTable*> tables = tablesOf(doc);
    // Tables come before paragraphs, so that a marked row goes as a whole instead of leaving cells
    // with shrunken paragraphs. Each step returns after one removal, because the table list and
    // the blocks are out of date by then.
    for (int i = int(tables.size()) - 1; i >= 0; --i) {
        QTextTable* t = tables[i];
        if (IsEmptyMarked(t)) {
            removeTable(doc, t);
            return true;
        }
        for (int r = 0; r < t->rows(); ++r) {
            if (rowAllEmpty(doc, t, r)) {
                // The last row is not removed by itself: that would delete the table without
                // restoring the paragraph behind it, which removeTable takes care of.
                if (t->rows() == 1)
                    removeTable(doc, t);
                else
                    t->removeRows(r, 1);
                return true;
            }
        }
    }
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!IsEmptyMarked(b))
            continue;
        removeBlock(doc, b);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Template sections

bool topLevel(QTextDocument* doc, const QTextBlock& b)
{
    return doc->frameAt(b.position()) == doc->rootFrame();
}

std::unique_ptr<QTextDocument> storyFromRange(QTextDocument* doc, int from, int to)
{
    auto story = NewStory();
    // An empty or reversed range, such as a section whose closing paragraph follows at once, gives
    // an empty story and not a null one.
    if (to > from) {
        QTextCursor sel(doc);
        sel.setPosition(from);
        sel.setPosition(to, QTextCursor::KeepAnchor);
        const QTextBlockFormat firstBlock = doc->findBlock(from).blockFormat();
        const QTextCharFormat firstChars = doc->findBlock(from).charFormat();
        QTextCursor into(story.get());
        into.setBlockFormat(firstBlock);
        into.setBlockCharFormat(firstChars);
        into.insertFragment(sel.selection());
        QTextCursor first(story.get());
        first.setBlockFormat(firstBlock);
        // Pictures come along under their names.
        for (QTextBlock b = story->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isImageFormat()) {
                    // The copied text refers to a picture just by name, so the image data has to
                    // be added to the new document as well.
                    const QUrl url(f.toImageFormat().name());
                    story->addResource(QTextDocument::ImageResource, url,
                                       doc->resource(QTextDocument::ImageResource, url));
                }
            }
    }
    return story;
}

void extractSections(RichDocument& doc, bool keepSlip, std::unique_ptr<QTextDocument>& slip)
{
    QTextDocument* body = doc.body();
    while (true) {
        QTextBlock open;
        // A section opens with an unmarked paragraph outside tables that contains "[*]" and closes
        // with the next such paragraph containing "[". The opening paragraph is removed in each
        // pass, which brings the loop to its end.
        for (QTextBlock b = body->begin(); b.isValid(); b = b.next())
            if (topLevel(body, b) && !IsEmptyMarked(b) && b.text().contains(QLatin1String("[*]"))) {
                open = b;
                break;
            }
        if (!open.isValid())
            break;
        QTextBlock close;
        for (QTextBlock b = open.next(); b.isValid(); b = b.next())
            if (topLevel(body, b) && b.text().contains(QLatin1Char('['))) {
                close = b;
                break;
            }
        const QString title = open.text();
        // A section that starts with a table starts with the paragraph Qt
        // keeps before every table.
        const bool tableFirst = body->frameAt(open.position() + open.length()) != body->rootFrame();
        const int from = open.position() + open.length() - (tableFirst ? 1 : 0);
        const int to = close.isValid() ? close.position() - 1 : body->characterCount() - 1;
        std::unique_ptr<QTextDocument> story;
        // "Document" is tested before "Page", and a page section without "Header" becomes the
        // footer. The content of a section with neither word is dropped, as is the slip when
        // keepSlip is false. If a kind occurs twice, the later one replaces the earlier.
        if (title.contains(QLatin1String("Document"))) {
            if (keepSlip)
                slip = storyFromRange(body, from, to);
        } else if (title.contains(QLatin1String("Page"))) {
            story = storyFromRange(body, from, to);
            if (title.contains(QLatin1String("Header")))
                doc.setHeader(std::move(story));
            else
                doc.setFooter(std::move(story));
        }
        // Everything from the opening to the closing paragraph goes.
        const int end = close.isValid() ? close.position() + close.length() - 1 : body->characterCount() - 1;
        for (QTextBlock b = open; b.isValid() && b.position() <= end; b = b.next())
            markEmpty(b);
        for (QTextTable* t : tablesOf(body))
            if (t->firstPosition() > open.position() && t->lastPosition() <= end)
                markTableEmpty(t);
        const bool closed = close.isValid();
        // The removal is done for each section at once, so that the next search starts on a body
        // without it.
        RemoveEmptyMarked(body);
        if (!closed)
            break;
    }
}

} // namespace

void MergeStory(QTextDocument* doc, MergeSource& source, MergeRun& run)
{
    // The caller owns the run and passes the same one for each story of a document. Marked parts
    // are still in the story afterwards, until RemoveEmptyMarked is called on it.
    StoryMerge merge(doc, source, run);
    merge.run();
}

void RemoveEmptyMarked(QTextDocument* doc)
{
    // Each step removes one thing and searches again from the start. The guard ends the loop after
    // 100000 steps, even if something could not lose its mark.
    for (int guard = 0; guard < 100000 && removeOneEmpty(doc); ++guard) {
    }
}

MergedDocument MergeTemplate(const RichDocument& style, MergeSource& source)
{
    MergedDocument m;
    m.document = style.clone();
    const MergeFlags& flags = source.flags();
    // The slip needs a footer table to show, so without one its section is cut from the body and
    // dropped.
    const bool keepSlip = (flags.remittance || flags.paidCashSale) && source.table(MergeTableId::Footer);
    // Templates from other word processors may carry their own page stories;
    // a document shows its header from page 2 and its footer on every page.
    m.document.titlePage = false;
    // What the template itself has styled "Empty" goes before the merge, so its fields do not move
    // the row cursors. The sections are cut out while they still hold their fields, which are then
    // merged in their own stories.
    RemoveEmptyMarked(m.document.body());
    extractSections(m.document, keepSlip, m.slip);

    MergeRun run;
    run.amountColumnWidth = flags.amountColumnWidth;
    // The order matters because the stories share the run: the slip cannot see an amount column
    // width that the body's items table sets, while the header and footer can. Missing stories are
    // null and skipped.
    QTextDocument* stories[] = {m.slip.get(), m.document.body(), m.document.header(), m.document.footer()};
    for (QTextDocument* story : stories) {
        if (!story)
            continue;
        MergeStory(story, source, run);
        RemoveEmptyMarked(story);
    }
    m.letterhead = run.letterhead;
    m.decorations.headerOnFirstPage = false;
    m.decorations.voidMark = flags.isVoid;
    // A document longer than a page is numbered, unless its template numbers
    // its pages with fields of its own.
    bool ownNumbers = false;
    // This looks at the merged stories, so a page field in a part that was removed does not count.
    // The slip is left out of the test.
    for (const QTextDocument* story : {m.document.body(), m.document.header(), m.document.footer()})
        ownNumbers = ownNumbers || HasPageFields(story);
    m.decorations.pageNumbers = !ownNumbers;
    if (m.letterhead) {
        QImage logo(flags.logoFile);
        // The file is read again here. If it cannot be loaded, the letterhead flag stays set but
        // neither the logo nor its height, which is in twips, is filled in.
        if (!logo.isNull()) {
            m.decorations.letterheadLogo = logo;
            m.decorations.letterheadHeight = LetterheadSpacing(flags.letterheadHeightMm);
        }
    }
    return m;
}

RichDocument NoDataDocument()
{
    RichDocument doc;
    doc.page = PageSetup{11906, 16838, 1880, 1880, 1440, 1440, 720, 720};
    // A new document starts with one empty paragraph, so its alignment is set first and the text
    // then goes straight into it.
    QTextCursor c(doc.body());
    QTextBlockFormat bf;
    bf.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(bf);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(30);
    f.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("No document data available"), f);
    return doc;
}

} // namespace qm
