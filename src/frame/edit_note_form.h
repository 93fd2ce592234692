#pragma once

#include <QDialog>

namespace qm {

class TPostit;

// The sticky-note window: a borderless note with a drop shadow whose corners
// let the window below show through, and "&Clear", "&Save" and "Cancel".
class TEditNoteForm : public QDialog
{
    Q_OBJECT
public:
    // parent: the window it is centred on; null: the active window.
    explicit TEditNoteForm(QWidget* parent = nullptr);

    void SetNoteText(const QString& text);
    // The note's text, trimmed.
    QString GetNoteText() const;

    TPostit* Postit() const { return postit_; }

    // The window's shape for its size: the note without the shadow strips,
    // joined with the shadow's reach to the bottom right corner.
    static QRegion NoteRegion(const QSize& size);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TPostit* postit_ = nullptr;
};

// Edits a customer's or a document's note. True only when the user pressed
// "&Save" and the text (trimmed) differs from the note, which then holds it;
// the caller stores it and tells the screens. The second text is not used.
[[nodiscard]] bool EditNote(QString& note, const QString& secondText, int helpContext, QWidget* parent = nullptr);

} // namespace qm
