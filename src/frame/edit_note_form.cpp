/*
 * Runs a frameless modal note window around a TPostit and gives the text back to the caller only
 * when it was saved and differs. The note's buttons end the dialog through modalResult, while
 * Escape arrives at reject and ends it with mrCancel. The window's mask follows from its size, so
 * it is set in the constructor and again at each resize.
 */
#include "frame/edit_note_form.h"

#include "frame/colour_scheme.h"
#include "frame/help.h"
#include "frame/msg_as_hint.h"
#include "frame/postit.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegion>
#include <QVBoxLayout>

namespace qm {

TEditNoteForm::TEditNoteForm(QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow(), Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("EditNoteForm"));
    setWindowTitle(QStringLiteral("Note"));
    resize(600, 400);
    postit_ = new TPostit(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(postit_);
    postit_->SetWithButtons(true);
    postit_->SetNoteColor(NoteHintColour());
    auto* hint = new TMsgAsHint(this);
    connect(postit_, &TPostit::modalResult, this, [this, hint](int result) {
        // A text that CheckStoredText turns down leaves the dialog open, with what was typed still
        // in it.
        if (result == mrOk && !CheckStoredText(postit_, *hint))
            return;
        done(result);
    });
    postit_->memo()->setFocus(Qt::OtherFocusReason);
    setMask(NoteRegion(size()));
}

QRegion TEditNoteForm::NoteRegion(const QSize& size)
{
    // Two overlapping rectangles: the note from the top left, and a second one reaching the bottom
    // right corner. What neither covers, the right strip above kRightShadowTop and the bottom
    // strip left of kBottomShadowLeft, is cut out of the window.
    const int w = size.width();
    const int h = size.height();
    QRegion region(0, 0, w - TPostit::kRightShadowWidth, h - TPostit::kBottomShadowHeight);
    region += QRegion(TPostit::kBottomShadowLeft, TPostit::kRightShadowTop, w - TPostit::kBottomShadowLeft,
                      h - TPostit::kRightShadowTop);
    return region;
}

void TEditNoteForm::SetNoteText(const QString& text)
{
    postit_->SetText(text);
}

QString TEditNoteForm::GetNoteText() const
{
    return postit_->Text();
}

void TEditNoteForm::reject()
{
    done(mrCancel);
}

void TEditNoteForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centred on the top-level window that holds the parent, not on the parent widget itself.
    // Without a parent the position is left as it was.
    if (QWidget* owner = parentWidget()) {
        QRect frame = geometry();
        frame.moveCenter(owner->window()->geometry().center());
        move(frame.topLeft());
    }
    postit_->Expand();
    postit_->memo()->setFocus(Qt::OtherFocusReason);
}

void TEditNoteForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    setMask(NoteRegion(size()));
}

bool EditNote(QString& note, const QString& secondText, int helpContext, QWidget* parent)
{
    Q_UNUSED(secondText);
    TEditNoteForm form(parent);
    SetHelpContext(&form, helpContext);
    form.SetNoteText(note);
    ApplyColourScheme(&form);
    if (ExecDialog(form) != mrOk)
        return false;
    const QString text = form.GetNoteText();
    // Saving an unaltered note counts as no change, so the caller has nothing to store.
    if (text == note)
        return false;
    note = text;
    return true;
}

} // namespace qm
