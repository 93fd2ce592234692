/*
 * Drives the style editor and its Save As and Open dialogs as a user would, and checks the files
 * left behind. Dialogs and message boxes do not wait for a person: the fixture's answers object
 * replies from entries queued beforehand, so a test pushes its replies in advance of the call that
 * asks, and pendingAnswers() shows whether any were left over. An editor is given its type first
 * and its style next, since the style's file depends on both. Edits go through a QTextCursor, and
 * setTextCursor puts a changed cursor back into the editor.
 */
#include "output/style_fixture.h"

#include "frame/msg_as_hint.h"
#include "output/richtext/merge_field_object.h"
#include "output/richtext/rtf_reader.h"
#include "output/templates/save_style_as_form.h"
#include "output/templates/style_templates.h"
#include "output/templates/template_editor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {

using namespace qm;

// A stand-in for the document's field menu.
QList<MergeFieldMenuGroup> standInMenu(int type)
{
    // Two groups hold a "Name", so an entry must be looked up by group and caption together. The
    // last group is named after the type, which lets a test see the menu change with SetType.
    return {{QStringLiteral("Company"), {{1, QStringLiteral("Name")}, {15, QStringLiteral("Logo")}}},
            {QStringLiteral("Customer"), {{16, QStringLiteral("Name")}}},
            {StyleTypeName(type), {{29, QStringLiteral("Number")}, {60, QStringLiteral("Items")}}}};
}

// Adds helpers to the shared fixture: one finds a field's menu entry, one reads a file for before
// and after comparisons, one queues the reply to Save As.
class StyleEditor : public qmtest::StyleFixture
{
protected:
    QAction* menuItem(TEditTemplateFrm& editor, const QString& group, const QString& caption)
    {
        // Searches the groups and then their entries; a null result is also what tests use to show
        // that an entry is gone.
        for (QAction* g : editor.mergeFieldMenu()->actions())
            if (g->text() == group && g->menu())
                for (QAction* a : g->menu()->actions())
                    if (a->text() == caption)
                        return a;
        return nullptr;
    }

    static QString fileText(const QString& name)
    {
        // A file that cannot be opened reads as empty, so a test that compares contents first
        // makes sure it has some.
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Answers the Save As dialog with a name and a type.
    void answerSaveAs(const QString& name, int type)
    {
        // The lambda runs after this method has returned, so it holds copies of the name and type.
        // The cast to a reference throws if some other dialog opens, and clicking the button lets
        // the dialog's own checks decide the result.
        answers.pushDialog([name, type](QDialog& d) {
            auto& form = dynamic_cast<TSaveStyleAsFrm&>(d);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Save Style As"));
            form.cbStylename()->setEditText(name);
            form.cbStyletype()->setCurrentIndex(form.cbStyletype()->findData(type));
            form.okButton()->click();
            return form.result();
        });
    }
};

TEST_F(StyleEditor, CaptionMenuAndFieldInsertion)
{
    TEditTemplateFrm editor(standInMenu);
    editor.SetType(kInvoiceType);
    editor.LoadStyle(QStringLiteral("Plain"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Invoice \"Plain\" style"));
    EXPECT_TRUE(editor.editor()->toPlainText().isEmpty()); // no such file yet
    QAction* item = menuItem(editor, QStringLiteral("Customer"), QStringLiteral("Name"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data().toInt(), 16);
    ASSERT_TRUE(menuItem(editor, QStringLiteral("Invoice"), QStringLiteral("Number")));
    ASSERT_TRUE(menuItem(editor, QStringLiteral("Invoice"), QStringLiteral("Items")));

    // Five characters fill positions 0 to 4, so the field triggered next must stand at position 5.
    editor.editor()->insertPlainText(QStringLiteral("Dear "));
    item->trigger();
    EXPECT_TRUE(editor.IsModified());
    const QList<MergeFieldInfo> fields = MergeFieldsOf(editor.editor()->document());
    ASSERT_EQ(fields.size(), 1);
    // Group and caption together make the field's name, and a new field shows its name as its
    // text.
    EXPECT_EQ(fields[0].name, QStringLiteral("Customer Name"));
    EXPECT_EQ(fields[0].text, QStringLiteral("Customer Name"));
    EXPECT_EQ(fields[0].position, 5);

    // The menu follows the type.
    editor.SetType(kStatementType);
    EXPECT_TRUE(menuItem(editor, QStringLiteral("Statement"), QStringLiteral("Number")));
    EXPECT_FALSE(menuItem(editor, QStringLiteral("Invoice"), QStringLiteral("Number")));
}

TEST_F(StyleEditor, FieldAndTextShowTheFieldAtTheCaretAndTheTextCanChange)
{
    TEditTemplateFrm editor(standInMenu);
    editor.SetType(kInvoiceType);
    editor.LoadStyle(QStringLiteral("Plain"));
    QTextCursor c = editor.editor()->textCursor();
    c.insertText(QStringLiteral("Fax: "));
    InsertMergeField(c, QStringLiteral("Customer Fax"), QStringLiteral("Customer Fax"));
    c.insertText(QStringLiteral(" end"));

    // textCursor() returns a copy, so moving it does nothing to the editor until setTextCursor.
    // Position 5 is where the field starts, after the five characters of "Fax: ".
    QTextCursor at = editor.editor()->textCursor();
    at.setPosition(5);
    editor.editor()->setTextCursor(at);
    EXPECT_EQ(editor.fieldDisplay()->text(), QStringLiteral("Customer Fax"));
    EXPECT_EQ(editor.textDisplay()->text(), QStringLiteral("Customer Fax"));

    // setText does not emit editingFinished, so the signal is sent by hand to make the editor take
    // the new text.
    editor.textDisplay()->setText(QStringLiteral("<"));
    emit editor.textDisplay()->editingFinished();
    EXPECT_EQ(MergeFieldsOf(editor.editor()->document()).first().text, QStringLiteral("<"));

    // Position 1 lies in the plain text, where there is no field to show or change.
    at.setPosition(1);
    editor.editor()->setTextCursor(at);
    EXPECT_TRUE(editor.fieldDisplay()->text().isEmpty());
    EXPECT_TRUE(editor.textDisplay()->text().isEmpty());
    EXPECT_FALSE(editor.textDisplay()->isEnabled());
}

TEST_F(StyleEditor, CopiedFieldsPasteAsFields)
{
    TEditTemplateFrm editor(standInMenu);
    editor.SetType(kInvoiceType);
    editor.LoadStyle(QStringLiteral("Plain"));
    QTextCursor c = editor.editor()->textCursor();
    c.insertText(QStringLiteral("To "));
    // The text differs from the name, so the check at the end shows that the copy carries both and
    // does not rebuild one from the other.
    InsertMergeField(c, QStringLiteral("Customer Name"), QStringLiteral("<"));
    c.setPosition(0);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    editor.editor()->setTextCursor(c);
    editor.editor()->copy();
    // Moving without KeepAnchor drops the selection; otherwise the paste would replace the text it
    // was copied from.
    c.movePosition(QTextCursor::End);
    editor.editor()->setTextCursor(c);
    editor.editor()->paste();
    const QList<MergeFieldInfo> fields = MergeFieldsOf(editor.editor()->document());
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[1].name, QStringLiteral("Customer Name"));
    EXPECT_EQ(fields[1].text, QStringLiteral("<"));
}

TEST_F(StyleEditor, SaveWritesRtfAndSetsTheSavedFlagOnlyForChanges)
{
    TEditTemplateFrm editor(standInMenu);
    editor.SetType(kQuoteType);
    editor.LoadStyle(QStringLiteral("Bold Left logo"));
    ASSERT_FALSE(editor.editor()->toPlainText().isEmpty()); // the shipped style
    ASSERT_TRUE(editor.Save());
    EXPECT_FALSE(editor.Saved());
    editor.editor()->textCursor().insertText(QStringLiteral("Quoted with care. "));
    ASSERT_TRUE(editor.Save());
    EXPECT_TRUE(editor.Saved());
    EXPECT_FALSE(editor.IsModified());
    RichDocument back;
    ASSERT_TRUE(ReadRtfFile(StyleFileName(kQuoteType, QStringLiteral("Bold Left logo")), back));
    EXPECT_TRUE(back.body()->toPlainText().contains(QStringLiteral("Quoted with care.")));
}

// Saving over an existing style, of this type or another, asks first; names
// that would leave the templates folder are refused in the dialog.
TEST_F(StyleEditor, SaveAsAsksBeforeReplacingAndRefusesPathNames)
{
    const QString receiptStyle = StyleFileName(kReceiptType, QStringLiteral("Bold Left logo"));
    const QString receiptBefore = fileText(receiptStyle);
    // Nothing here wrote this file, so it holds a default style. Without text in it, the later
    // comparison could pass on two empty strings.
    ASSERT_FALSE(receiptBefore.isEmpty());

    TEditTemplateFrm editor(standInMenu);
    editor.SetType(kInvoiceType);
    editor.LoadStyle(QStringLiteral("Bold Left logo"));
    const QString invoiceBefore = fileText(StyleFileName(kInvoiceType, QStringLiteral("Bold Left logo")));
    editor.editor()->textCursor().insertText(QStringLiteral("Changed "));

    answerSaveAs(QStringLiteral("Bold Left logo"), kReceiptType);
    // Two replies are needed, the dialog's and then the one to the question about replacing.
    answers.pushAnswer(mrNo);
    EXPECT_FALSE(editor.SaveAs());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Save Style As"));
    EXPECT_EQ(answers.messages[0].text,
              QStringLiteral("The Receipt style \"Bold Left logo\" already exists.\r\rDo you want to replace it?"));
    // No is the default, so pressing Enter by habit does not replace a style.
    EXPECT_EQ(answers.messages[0].defaultResult, int(mrNo));
    EXPECT_EQ(fileText(receiptStyle), receiptBefore);
    EXPECT_EQ(editor.Type(), kInvoiceType);

    answerSaveAs(QStringLiteral("Bold Left logo"), kReceiptType);
    answers.pushAnswer(mrYes);
    // The replies of the first attempt are used up, so both were queued again. After Yes the
    // editor itself moves to the type it saved under.
    EXPECT_TRUE(editor.SaveAs());
    EXPECT_TRUE(fileText(receiptStyle).contains(QStringLiteral("Changed")));
    EXPECT_EQ(editor.Type(), kReceiptType);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Receipt \"Bold Left logo\" style"));
    EXPECT_TRUE(editor.Saved());
    // The style of the editor's former type is left as it was.
    EXPECT_EQ(fileText(StyleFileName(kInvoiceType, QStringLiteral("Bold Left logo"))), invoiceBefore);

    // "../" and its kin are refused in the dialog; a good name is then taken.
    bool refused = false;
    answers.pushDialog([&refused](QDialog& d) {
        auto& form = dynamic_cast<TSaveStyleAsFrm&>(d);
        // Each bad name is tried in the same dialog, which must stay open with its hint showing.
        // The first one let through ends the dialog with mrCancel and leaves refused false.
        for (const char* bad : {"../../escape", "a\\b", ".hidden"}) {
            form.cbStylename()->setEditText(QString::fromLatin1(bad));
            form.okButton()->click();
            refused = form.result() != mrOk && form.msgHint()->isShowing();
            if (!refused)
                return int(mrCancel);
        }
        form.cbStylename()->setEditText(QStringLiteral("Modern"));
        form.okButton()->click();
        return form.result();
    });
    EXPECT_TRUE(editor.SaveAs());
    EXPECT_TRUE(refused);
    EXPECT_TRUE(QFile::exists(templates() + QStringLiteral("Receipts/Modern.hyt")));
    EXPECT_FALSE(QFile::exists(where.root() + QStringLiteral("escape.hyt")));
    EXPECT_EQ(answers.pendingAnswers(), 0);
}

TEST_F(StyleEditor, ClosingWithChangesAsksAndCancelKeepsTheWindow)
{
    TEditTemplateFrm editor(standInMenu);
    editor.SetType(kInvoiceType);
    editor.LoadStyle(QStringLiteral("Draft"));
    editor.editor()->textCursor().insertText(QStringLiteral("Unsaved"));

    answers.pushAnswer(mrCancel);
    // A close event starts out accepted, so the editor has to ignore it to stay open. sendEvent
    // calls the handler at once, which is why the answer is queued first.
    QCloseEvent keep;
    QApplication::sendEvent(&editor, &keep);
    EXPECT_FALSE(keep.isAccepted());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Save changes"));
    EXPECT_EQ(answers.messages[0].text, QStringLiteral("Save Changes"));

    answers.pushAnswer(mrNo);
    QCloseEvent discard;
    QApplication::sendEvent(&editor, &discard);
    EXPECT_TRUE(discard.isAccepted());
    EXPECT_FALSE(QFile::exists(StyleFileName(kInvoiceType, QStringLiteral("Draft"))));

    // Yes saves before the window goes.
    editor.editor()->textCursor().insertText(QStringLiteral("Kept"));
    // The editor is still usable after the accepted event, since it lives on the stack and
    // sendEvent just delivers the event. The new text gives it something to ask about.
    answers.pushAnswer(mrYes);
    QCloseEvent save;
    QApplication::sendEvent(&editor, &save);
    EXPECT_TRUE(save.isAccepted());
    EXPECT_TRUE(QFile::exists(StyleFileName(kInvoiceType, QStringLiteral("Draft"))));
    EXPECT_TRUE(editor.Saved());
    EXPECT_EQ(answers.pendingAnswers(), 0);
}

TEST_F(StyleEditor, OpenAsksAboutChangesThenLoadsTheChosenStyle)
{
    TEditTemplateFrm editor(standInMenu);
    editor.SetType(kInvoiceType);
    editor.LoadStyle(QStringLiteral("Bold Left logo"));
    editor.editor()->textCursor().insertText(QStringLiteral("Unsaved"));

    answers.pushAnswer(mrCancel); // the question: nothing else happens
    editor.Open();
    EXPECT_EQ(answers.dialogs.size(), 0);
    EXPECT_TRUE(editor.IsModified());

    answers.pushAnswer(mrNo);
    QStringList listed;
    // The question is answered with No first, then this dialog opens. Choosing another type
    // refills the list, whose names are gathered here and checked after Open returns.
    answers.pushDialog([&listed](QDialog& d) {
        auto& form = dynamic_cast<TSaveStyleAsFrm&>(d);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Open style"));
        EXPECT_EQ(form.okButton()->text(), QStringLiteral("Open"));
        form.cbStyletype()->setCurrentIndex(form.cbStyletype()->findData(kStatementType));
        for (int i = 0; i < form.lbStylenames()->count(); ++i)
            listed << form.lbStylenames()->item(i)->text();
        form.lbStylenames()->setCurrentRow(0);
        form.okButton()->click();
        return form.result();
    });
    editor.Open();
    EXPECT_EQ(listed, QStringList{"Bold"});
    EXPECT_EQ(editor.Type(), kStatementType);
    // A style that exists only with variants opens its first variant.
    EXPECT_EQ(editor.StyleName(), QStringLiteral("Bold Left logo"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Statement \"Bold Left logo\" style"));
    EXPECT_FALSE(editor.IsModified());
    EXPECT_TRUE(editor.editor()->toPlainText().contains(QStringLiteral("Account ageing")));
}

TEST_F(StyleEditor, EditStyleReportsWhetherTheStyleWasSaved)
{
    // EditStyle runs the editor as a dialog, so the lambda plays the user inside it and reaches
    // the editor by casting.
    answers.pushDialog([](QDialog& d) {
        auto& editor = dynamic_cast<TEditTemplateFrm&>(d);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Credit Note \"Bold Right logo\" style"));
        editor.editor()->textCursor().insertText(QStringLiteral("Edited "));
        EXPECT_TRUE(editor.Save());
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(EditStyle(QStringLiteral("Bold Right logo"), kCreditNoteType, standInMenu));
    answers.pushDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(EditStyle(QStringLiteral("Bold Right logo"), kCreditNoteType, standInMenu));
}

} // namespace
