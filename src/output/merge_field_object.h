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

// Registers a handler (owned by the document) with the document's layout and
// returns it. A document that holds fields needs one before it is laid out.
MergeFieldObject* InstallMergeFieldHandler(QTextDocument* doc, MergeFieldObject::Look look);

} // namespace qm
