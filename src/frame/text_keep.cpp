/*
 * Warns about characters that the company file would replace with "?", while the user types and
 * again when a dialog is confirmed. Marks are dynamic properties on widgets, and a field obeys the
 * nearest one on the way up to its window. The first true mark starts an application-wide event
 * filter, which connects a field to the check at its first focus or key. The typing check and
 * CheckStoredText share one property on the field listing what was last reported.
 */
#include "frame/text_keep.h"

#include "core/text_codec.h"
#include "frame/msg_as_hint.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

namespace qm {

namespace {

const char* storedProperty = "qmStoredText";
const char* watchedProperty = "qmStoredTextWatched";
const char* toldProperty = "qmStoredTextTold";

// Read-only fields do not count: the user could not correct them, so they neither warn nor hold up
// a dialog.
bool isTextField(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return false;
}

// Tells the user, as they type, which characters a stored field cannot keep:
// once for each character that newly appears, so typing on past it does not
// beep at every key.
class StoredTextWatch final : public QObject
{
public:
    explicit StoredTextWatch(QObject* parent) : QObject(parent), hint_(new TMsgAsHint(this)) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The first key or focus a field gets is early enough: its text
        // changes only after either.
        const QEvent::Type type = e->type();
        if (type == QEvent::FocusIn || type == QEvent::KeyPress || type == QEvent::InputMethod) {
            auto* field = qobject_cast<QWidget*>(watched);
            // A field that fails this test is not flagged, so it is tested again at its next focus
            // or key and a later mark still takes effect.
            if (field && isTextField(field) && IsStoredTextField(field) && !field->property(watchedProperty).toBool())
                watch(field);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void watch(QWidget* field)
    {
        // Set before connecting, so each field is connected once however often it gets the focus.
        field->setProperty(watchedProperty, true);
        QPointer<QWidget> guarded(field);
        auto changed = [this, guarded] {
            if (guarded)
                check(guarded);
        };
        if (auto* line = qobject_cast<QLineEdit*>(field))
            connect(line, &QLineEdit::textChanged, this, changed);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            connect(plain, &QPlainTextEdit::textChanged, this, changed);
    }

    void check(QWidget* field)
    {
        const QStringList unkept = CharactersNotInWin1252(FieldText(field));
        const QStringList told = field->property(toldProperty).toStringList();
        // Replaced even when nothing is new, so a character that was deleted is reported again
        // when it returns. Typing Ω warns and stores it; a following "a" finds Ω already told and
        // stays quiet; a following Ж warns again, naming both.
        field->setProperty(toldProperty, unkept);
        for (const QString& c : unkept)
            if (!told.contains(c)) {
                hint_->ShowMsg(field, UnkeptCharactersText(unkept));
                return;
            }
    }

    TMsgAsHint* hint_;
};

void startWatch()
{
    // Turns null when the application deletes its child, so a later call under a new application
    // can build a new watch.
    static QPointer<StoredTextWatch> watch;
    if (watch || !qApp)
        return;
    watch = new StoredTextWatch(qApp);
    qApp->installEventFilter(watch);
}

// Makes the page that holds the widget the current one of every stack
// (tab widget, page control) on the way up, so the field can be seen.
void bringForward(QWidget* w, const QWidget* root)
{
    for (QWidget* child = w; child && child != root; child = child->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget())) {
            // The pages of a QTabWidget sit in a stack inside it. Going through the tab widget
            // keeps its tab bar in step with the page; switching the stack alone would not.
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
}

} // namespace

void MarkStoredText(QWidget* area, bool stored)
{
    if (!area)
        return;
    area->setProperty(storedProperty, stored);
    if (stored)
        startWatch();
}

bool IsStoredTextField(const QWidget* field)
{
    // The nearest mark wins: a search box marked false inside an area marked true gives false. The
    // window's own mark still counts, but the walk ends there, so a dialog does not inherit from
    // its parent window.
    for (const QWidget* w = field; w; w = w->parentWidget()) {
        const QVariant mark = w->property(storedProperty);
        if (mark.isValid())
            return mark.toBool();
        if (w->isWindow())
            break;
    }
    return false;
}

QString FieldText(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->toPlainText();
    return {};
}

QString UnkeptCharactersText(const QStringList& characters)
{
    QStringList quoted;
    for (const QString& c : characters)
        quoted << u'"' + c + u'"';
    return QStringLiteral("The company file cannot keep ") + quoted.join(QStringLiteral(", "))
           + QStringLiteral(": it would be saved as \"?\". Please type it another way or leave it out.");
}

bool CheckStoredText(QWidget* root, TMsgAsHint& hint)
{
    if (!root)
        return true;
    // The focus chain gives the order the user meets the fields in.
    QList<QWidget*> fields;
    // The chain is a ring through the whole window, hence the ancestor test and the stop on coming
    // back to root.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && !fields.contains(w))
            fields << w;
    // Adds the descendants that the walk along the chain did not yield, after those in focus
    // order.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (!fields.contains(w))
            fields << w;
    for (QWidget* field : fields) {
        if (!isTextField(field) || !IsStoredTextField(field))
            continue;
        const QStringList unkept = CharactersNotInWin1252(FieldText(field));
        if (unkept.isEmpty())
            continue;
        // The page must be current before the hint is shown at the field.
        bringForward(field, root);
        // Recorded as told, so the typing check does not repeat these characters at the next key.
        field->setProperty(toldProperty, unkept);
        hint.ShowMsg(field, UnkeptCharactersText(unkept));
        return false;
    }
    return true;
}

} // namespace qm
