/*
 * Drives the note dialog and the postit inside it as a user would, with typed text, clicks, keys
 * and focus changes. For EditNote a handler has to be queued on the ScriptedResponder before the
 * call; it receives the dialog, works the postit's memo and buttons, and hands back the dialog's
 * result. The form and the bare postit are then exercised directly, and the postit tests count
 * callbacks to see when a size or text change is announced.
 */
#include "frame/edit_note_form.h"
#include "frame/postit.h"
#include "frame/scripted_responder.h"
#include "platform/service.h"
#include "common/qt_print.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

// What the user does in the note window.
enum class NoteAction { Save, Cancel, Escape, ClearThenSave };

// Without typed the memo keeps the text it was loaded with, which differs from passing an empty
// string: that would blank the memo.
std::function<int(QDialog&)> noteHandler(NoteAction action, std::optional<QString> typed = std::nullopt)
{
    // Both parameters are captured by value, because the handler runs after this function has
    // returned.
    return [action, typed](QDialog& dialog) {
        // The cast to a reference throws std::bad_cast for any other dialog, so a wrong window
        // fails here instead of being misread.
        auto& form = dynamic_cast<TEditNoteForm&>(dialog);
        TPostit* note = form.Postit();
        if (typed)
            note->memo()->setPlainText(*typed);
        switch (action) {
        case NoteAction::Save:
            note->saveButton()->click();
            break;
        case NoteAction::Cancel:
            note->cancelButton()->click();
            break;
        case NoteAction::Escape:
            QTest::keyClick(note->memo(), Qt::Key_Escape);
            break;
        case NoteAction::ClearThenSave:
            note->clearButton()->click();
            note->saveButton()->click();
            break;
        }
        // Read after the click or key, since that is what sets the result.
        return dialog.result();
    };
}

TEST(EditNote, SavesOnlyAChangedTrimmedText)
{
    struct Case
    {
        const char* what;
        const char* note;
        NoteAction action;
        std::optional<QString> typed;
        // The expected return value of EditNote; after is the expected content of the caller's
        // string, which has to stay as it was when nothing is saved.
        bool changed;
        const char* after;
    };
    // Comparison is between the trimmed text and the stored one. "Pays late" with blanks typed
    // behind it trims back to itself, so nothing changed; a stored "Pays late  " saved untouched
    // trims to something shorter than what was stored, so it counts as a change. Line breaks are
    // \n in the memo and \r\n in the stored text.
    const Case cases[] = {
        {"saved without changes", "Pays late", NoteAction::Save, std::nullopt, false, "Pays late"},
        {"blanks and line breaks added at the end", "Pays late", NoteAction::Save,
         QStringLiteral("Pays late  \n\n "), false, "Pays late"},
        {"stored with trailing blanks, saved unchanged", "Pays late  ", NoteAction::Save, std::nullopt, true,
         "Pays late"},
        {"a new line keeps the data file's line break", "Pays late", NoteAction::Save,
         QStringLiteral("Pays late\nCall first"), true, "Pays late\r\nCall first"},
        {"a stored line break comes back as it was", "Pays late\r\nCall first", NoteAction::Save, std::nullopt,
         false, "Pays late\r\nCall first"},
        {"cleared and saved", "Pays late", NoteAction::ClearThenSave, std::nullopt, true, ""},
        {"typed then cancelled", "Pays late", NoteAction::Cancel, QStringLiteral("Changed"), false, "Pays late"},
        {"typed then escaped", "Pays late", NoteAction::Escape, QStringLiteral("Changed"), false, "Pays late"},
        {"a first note", "", NoteAction::Save, QStringLiteral("  New customer "), true, "New customer"},
    };
    for (const Case& c : cases) {
        ScriptedResponder answers;
        // Declared after answers and so destroyed before it, which keeps the responder alive for
        // as long as it is installed.
        ServiceInstall<DialogResponder> use(answers);
        answers.pushDialog(noteHandler(c.action, c.typed));
        QString note = QString::fromLatin1(c.note);
        EXPECT_EQ(EditNote(note, QString(), 0), c.changed) << c.what;
        EXPECT_EQ(note, QString::fromLatin1(c.after)) << c.what;
        // Comparing the whole list also shows that one dialog was opened, not several.
        EXPECT_EQ(answers.dialogs, QStringList{QStringLiteral("qm::TEditNoteForm")}) << c.what;
    }
}

TEST(EditNoteForm, BorderlessNoteWithShadowAndButtons)
{
    TEditNoteForm form;
    EXPECT_EQ(form.size(), QSize(600, 400));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    TPostit* note = form.Postit();
    EXPECT_TRUE(note->WithButtons());
    EXPECT_EQ(note->NoteColor(), NoteHintColour());
    EXPECT_EQ(note->saveButton()->text(), QStringLiteral("&Save"));
    EXPECT_EQ(note->clearButton()->text(), QStringLiteral("&Clear"));
    EXPECT_EQ(note->cancelButton()->text(), QStringLiteral("Cancel"));

    // The corners beside the shadow strips let the window below show.
    const QRegion region = TEditNoteForm::NoteRegion(QSize(600, 400));
    // The points lie on both sides of the edges. At the right, x 594 is inside at row 16 while x
    // 595 is cut out, and the strip beyond it is back by row 17. At the bottom, x 13 is cut out at
    // row 394 and x 14 is inside at row 399.
    EXPECT_TRUE(region.contains(QPoint(0, 0)));
    EXPECT_TRUE(region.contains(QPoint(594, 16)));
    EXPECT_FALSE(region.contains(QPoint(595, 16))) << "above the right shadow";
    EXPECT_TRUE(region.contains(QPoint(599, 17)));
    EXPECT_FALSE(region.contains(QPoint(13, 394))) << "left of the bottom shadow";
    EXPECT_TRUE(region.contains(QPoint(14, 399)));
    EXPECT_TRUE(region.contains(QPoint(599, 399)));

    form.SetNoteText(QStringLiteral("Pays late\r\nCall first"));
    EXPECT_EQ(note->memo()->toPlainText(), QStringLiteral("Pays late\nCall first"));
    EXPECT_EQ(form.GetNoteText(), QStringLiteral("Pays late\r\nCall first"));
    EXPECT_EQ(note->memo()->textCursor().position(), note->memo()->toPlainText().size()) << "caret at the end";
}

TEST(Postit, WithoutButtonsAnEmptyNoteIsAnIcon)
{
    // The postit is a stack object with host as parent. Declared after host, it is destroyed first
    // and leaves the parent's child list, so host does not delete it again.
    QWidget host;
    TPostit note(&host);
    note.resize(200, 150);
    int sizeChanges = 0;
    note.SetOnSizeChange([&] { ++sizeChanges; });
    EXPECT_TRUE(note.Sizable());
    EXPECT_EQ(note.NoteColor(), NoteHintColour());

    // An empty text folds the note to its icon; the 200 by 150 set above has to be remembered for
    // the later click.
    note.SetText(QString());
    EXPECT_TRUE(note.Iconised());
    EXPECT_EQ(note.size(), QSize(25, 25));
    EXPECT_EQ(sizeChanges, 1);
    // The host is not shown, so isVisible would be false for both widgets; isVisibleTo asks about
    // the state relative to the note.
    EXPECT_FALSE(note.memo()->isVisibleTo(&note));
    EXPECT_TRUE(note.iconWidget()->isVisibleTo(&note));
    const QPixmap shown = static_cast<QLabel*>(note.iconWidget())->pixmap();
    EXPECT_EQ(shown.toImage(), TPostit::NoteIcon(1).toImage()) << "the empty note";

    // A click on the icon opens the note at its noted size.
    QTest::mouseClick(note.iconWidget(), Qt::LeftButton);
    EXPECT_FALSE(note.Iconised());
    EXPECT_EQ(note.size(), QSize(200, 150));
    EXPECT_EQ(sizeChanges, 2);
    EXPECT_TRUE(note.memo()->isVisibleTo(&note));

    note.SetText(QStringLiteral("Pays late"));
    EXPECT_FALSE(note.Iconised());
    // Mouse events of a scroll area arrive at its viewport, so the double click goes there. It
    // folds even a note with text, which then shows icon 0, not icon 1.
    QTest::mouseDClick(note.memo()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(note.Iconised());
    EXPECT_EQ(static_cast<QLabel*>(note.iconWidget())->pixmap().toImage(), TPostit::NoteIcon(0).toImage());

    // Being sizable depends on a size callback being set.
    note.SetOnSizeChange(nullptr);
    EXPECT_FALSE(note.Sizable());
}

TEST(Postit, LeavingTheMemoWithAChangedTextTellsOnce)
{
    QWidget host;
    TPostit note(&host);
    QLineEdit* other = new QLineEdit(&host);
    host.show();
    // Focus moves between widgets only in an active window, so without this the focus steps below
    // would prove nothing.
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    int changes = 0;
    note.SetOnTextChange([&] { ++changes; });
    note.SetText(QStringLiteral("Pays late"));

    note.memo()->setFocus();
    other->setFocus();
    EXPECT_EQ(changes, 0) << "nothing changed";

    note.memo()->setFocus();
    note.memo()->setPlainText(QStringLiteral("Pays very late "));
    other->setFocus();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(note.Text(), QStringLiteral("Pays very late"));

    // Entering and leaving again without typing must not report the same text twice.
    note.memo()->setFocus();
    other->setFocus();
    EXPECT_EQ(changes, 1) << "the trimmed text is the one last told";

    note.clearButton()->click();
    EXPECT_EQ(changes, 2) << "clearing a note tells too";
    note.clearButton()->click();
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace qm
