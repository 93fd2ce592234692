#pragma once

#include <QObject>
#include <QString>
#include <QTextObjectInterface>

#include <functional>
#include <optional>

class QTextCursor;
class QTextDocument;

namespace qm {

// A merge field is one atomic character of the text (an object replacement
// character) whose char format carries the field's name and its own text, the
// text the template holds inside the field. In RTF it is a standard field,
// {\field{\*\fldinst { MERGEFIELD "Name" }}{\fldrslt {own text}}}.

inline constexpr int kMergeFieldObjectType = QTextFormat::UserObject + 20;
// A page field is one object character too: the number of the page it is
// printed on, or the number of pages of the document. In RTF it is the
// standard {\field{\*\fldinst { PAGE }}{\fldrslt {1}}} (or NUMPAGES).
inline constexpr int kPageFieldObjectType = QTextFormat::UserObject + 21;
enum class PageFieldKind { Page = 1, PageCount = 2 };

struct MergeFieldInfo
{
    QString name;
    QString text;   // the field's own text
    int position = -1;
};

// The char format of a merge field: the given character attributes (font,
// colour...) plus the field.
QTextCharFormat MergeFieldFormat(const QString& name, const QString& ownText,
                                 const QTextCharFormat& base = QTextCharFormat());
bool IsMergeField(const QTextFormat& format);
QString MergeFieldName(const QTextFormat& format);
QString MergeFieldOwnText(const QTextFormat& format);
// The character attributes of a field without the field itself: the format
// that a merged value takes.
QTextCharFormat PlainCharFormat(const QTextCharFormat& format);

// The char format of a page field in the given character attributes.
QTextCharFormat PageFieldFormat(PageFieldKind kind, const QTextCharFormat& base = QTextCharFormat());
bool IsPageField(const QTextFormat& format);
PageFieldKind PageFieldKindOf(const QTextFormat& format);
bool HasPageFields(const QTextDocument* doc);

// Inserts a field at the cursor (replacing its selection).
void InsertMergeField(QTextCursor& cursor, const QString& name, const QString& ownText);

// The field whose character sits at the position, if any.
std::optional<MergeFieldInfo> MergeFieldAt(const QTextDocument* doc, int position);
// Every field of the document in text order (table cells included).
QList<MergeFieldInfo> MergeFieldsOf(const QTextDocument* doc);

// Replaces fields by plain text. The callback gets a field and returns its
// value, or nullopt to keep the field. Values enter as plain text in the
// field's character attributes: "\r" starts a new paragraph, "\n" breaks the
// line. Returns the number of fields replaced.
int ReplaceMergeFields(QTextDocument* doc,
                       const std::function<std::optional<QString>(const MergeFieldInfo&)>& valueOf);

// Inserts a value as plain text at the cursor in the given attributes with
// the line rules above.
void InsertPlainValue(QTextCursor& cursor, const QString& value, const QTextCharFormat& format);

// Draws merge fields. Editors show a chip (a tinted box around the name) so
// that a field stands out from the text about it; printing shows the text.
class MergeFieldObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    enum class Look { Chip, Text };

    explicit MergeFieldObject(Look look, QObject* parent = nullptr) : QObject(parent), look_(look) {}

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // A chip names its field and shows the field's own text beside the name
    // when it says something else; printed, a field shows its own text.
    QString displayText(const QTextFormat& format) const;

private:
    Look look_;
};

// Draws page fields: in an editor a chip that names the field; printed, the
// number. The page a field of a paged document (the body) is printed on
// follows from where it lies; other stories (page headers and footers) are
// laid out once per page with that page set here first.
class PageFieldObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PageFieldObject(MergeFieldObject::Look look, QObject* parent = nullptr) : QObject(parent), look_(look) {}

    void setPage(int page, int pageCount)
    {
        page_ = page;
        pageCount_ = pageCount;
    }

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;
    QString displayText(const QTextDocument* doc, const QRectF& rect, const QTextFormat& format) const;

private:
    MergeFieldObject::Look look_;
    int page_ = 1;
    int pageCount_ = 1;
};

// Registers the handlers of merge fields and page fields (owned by the
// document) with the document's layout and returns the merge-field one. A
// document that holds fields needs them before it is laid out.
MergeFieldObject* InstallMergeFieldHandler(QTextDocument* doc, MergeFieldObject::Look look);
// The page-field handler installed with it, nullptr when none is.
PageFieldObject* PageFieldHandlerOf(const QTextDocument* doc);

} // namespace qm
