/*
 * Checks that text the company file cannot hold in Windows-1252 is named to the user and stops OK.
 * The first test calls the text functions directly; the other two drive a small dialog whose
 * fields are marked as stored, except for one. One of these fills the fields from code and clicks
 * OK, the other sends keys and looks for a hint while the user types. Expected messages are built
 * with UnkeptCharactersText, whose exact wording the first test pins down.
 */
#include "core/text_codec.h"
#include "frame/modal_base_form.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"
#include "common/qt_print.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Types the text key by key, as a keyboard or an input method does; QTest's
// own key clicks know only Latin-1 letters.
void typeText(QWidget* field, const QString& text)
{
    // One event per UTF-16 unit: a character beyond the basic plane would arrive as two halves, so
    // the texts typed here stay within it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST(TextKeep, TheCharactersTheCompanyFileCannotHoldAreNamedOnce)
{
    // The euro sign, dash and ellipsis are in Windows-1252 though not in Latin-1, and a "?" the
    // user typed does not count as a lost character.
    EXPECT_TRUE(CharactersNotInWin1252(u"Straße Café €5 \"?\" – …").isEmpty());
    // 東 stands in the text twice but is listed once, in order of first appearance.
    EXPECT_EQ(CharactersNotInWin1252(u"Straße 東京 5 東"), (QStringList{QStringLiteral("東"), QStringLiteral("京")}));
    // A character beyond the basic plane is one character, as ToWin1252 makes one "?" of it.
    EXPECT_EQ(CharactersNotInWin1252(u"ok 😀 ok"), QStringList{QStringLiteral("😀")});
    EXPECT_EQ(UnkeptCharactersText({QStringLiteral("東"), QStringLiteral("京")}),
              QStringLiteral("The company file cannot keep \"東\", \"京\": it would be saved as \"?\". "
                             "Please type it another way or leave it out."));
}

// A dialog with stored fields on two tab pages and one field that is not
// stored (as a file name or a fax number sent elsewhere).
struct StoringDialog : TModalBaseForm
{
    QTabWidget* tabs = new QTabWidget(lcForm());
    QLineEdit* name = new QLineEdit;
    QPlainTextEdit* notes = new QPlainTextEdit;
    QLineEdit* elsewhere = new QLineEdit;
    int oks = 0;

    StoringDialog()
    {
        // The fields join the dialog after this mark, yet the tests expect name and notes to be
        // covered, so the mark has to reach fields added later.
        MarkStoredText(this);
        auto* first = new QWidget;
        auto* firstLayout = new QVBoxLayout(first);
        firstLayout->addWidget(name);
        firstLayout->addWidget(elsewhere);
        // Overrides the dialog's mark for this one field.
        MarkStoredText(elsewhere, false);
        tabs->addTab(first, QStringLiteral("General"));
        tabs->addTab(notes, QStringLiteral("Notes"));
        (new QVBoxLayout(lcForm()))->addWidget(tabs);
    }
    void OkClicked() override
    {
        // Counts before the base class acts, so oks shows whether the click got as far as
        // OkClicked at all.
        ++oks;
        TModalBaseForm::OkClicked();
    }
};

TEST(TextKeep, OkIsRefusedWhileAStoredFieldHoldsWhatCannotBeKept)
{
    struct Case
    {
        const char* what;
        QString name;
        QString notes;
        QString elsewhere;
        QStringList unkept; // empty: OK goes through
        // Compared for refused rows alone.
        int page;           // the page shown afterwards
    };
    const Case cases[] = {
        {"all kept", QStringLiteral("Straße 5"), QStringLiteral("Café"), QStringLiteral("東京.pdf"), {}, 0},
        {"a line edit", QStringLiteral("Straße 東京 5"), QStringLiteral(""), QStringLiteral(""), {QStringLiteral("東"), QStringLiteral("京")}, 0},
        {"a note on another page", QStringLiteral("Müller"), QStringLiteral("line one\nЖ line two"), QStringLiteral(""), {QStringLiteral("Ж")}, 1},
    };
    for (const Case& c : cases) {
        StoringDialog dialog;
        dialog.show();
        dialog.name->setText(c.name);
        dialog.notes->setPlainText(c.notes);
        dialog.elsewhere->setText(c.elsewhere);
        // Goes through the button, since a direct call to OkClicked would raise oks whatever the
        // fields hold.
        dialog.okButton()->click();
        if (c.unkept.isEmpty()) {
            EXPECT_EQ(dialog.oks, 1) << c.what;
            EXPECT_EQ(dialog.result(), int(mrOk)) << c.what;
            continue;
        }
        EXPECT_EQ(dialog.oks, 0) << c.what << ": the dialog's own checks never ran";
        EXPECT_EQ(dialog.result(), int(mrNone)) << c.what;
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(dialog.msgHint()->text(), UnkeptCharactersText(c.unkept)) << c.what;
        // In the last row the dialog opens on page 0 and the Ж is in the notes, so the refusal
        // must have turned to page 1.
        EXPECT_EQ(dialog.tabs->currentIndex(), c.page) << c.what;
        dialog.close();
    }
}

TEST(TextKeep, AStoredFieldSaysSoAsTheUserTypes)
{
    StoringDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    typeText(dialog.name, QStringLiteral("Straße "));
    EXPECT_FALSE(dialog.msgHint()->isShowing()) << "ß is kept";
    typeText(dialog.name, QStringLiteral("東"));
    // The hint shown while typing need not be the dialog's own msgHint, so those found under the
    // application are searched and one match is enough.
    const QList<TMsgAsHint*> hints = qApp->findChildren<TMsgAsHint*>();
    ASSERT_FALSE(hints.isEmpty());
    bool told = false;
    for (TMsgAsHint* h : hints)
        told = told || (h->isShowing() && h->text() == UnkeptCharactersText({QStringLiteral("東")}));
    EXPECT_TRUE(told);

    // A field that is not stored stays quiet.
    typeText(dialog.elsewhere, QStringLiteral("東京"));
    for (TMsgAsHint* h : hints)
        EXPECT_NE(h->text(), UnkeptCharactersText({QStringLiteral("東"), QStringLiteral("京")}));
}

} // namespace
} // namespace qm
