#pragma once

#include <QColor>
#include <QFrame>
#include <QSize>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qm {

// The colour of the program's hints, which notes share.
QColor NoteHintColour();

// A sticky note: the text on a coloured sheet with a drop shadow to the right
// and below, optionally with "&Clear", "&Save" and "Cancel" under it. Without
// the buttons the note shrinks to a small icon when empty (or on a double
// click) and opens again when the icon is clicked.
//
// The text keeps its line breaks as "\r\n", the form the data file holds.
class TPostit : public QFrame
{
    Q_OBJECT
public:
    explicit TPostit(QWidget* parent = nullptr);

    // The memo's text, trimmed of surrounding blanks and line breaks.
    QString Text() const;
    void SetText(const QString& text);

    QColor NoteColor() const { return noteColor_; }
    void SetNoteColor(const QColor& colour);
    QColor BackgroudColor() const { return backgroundColor_; }
    void SetBackgroudColor(const QColor& colour);
    QColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(const QColor& colour);

    bool WithButtons() const { return withButtons_; }
    void SetWithButtons(bool with);
    bool Sizable() const { return sizable_; }
    // Also gives the note the hint colour and notes its size as the size to
    // come back to when it opens from an icon.
    void SetSizable(bool sizable);

    // Runs when the user leaves the memo with a changed text (and after
    // "&Clear"). Assigning it gives the note the hint colour.
    void SetOnTextChange(std::function<void()> handler);
    // Runs when the note shrinks to its icon or opens again; assigning one
    // makes the note sizable, clearing it makes it fixed.
    void SetOnSizeChange(std::function<void()> handler);

    void Iconise();
    void Expand();
    bool Iconised() const { return iconised_; }

    QPlainTextEdit* memo() const { return mNotes_; }
    QPushButton* clearButton() const { return btnClear_; }
    QPushButton* saveButton() const { return btnOK_; }
    QPushButton* cancelButton() const { return btnCancel_; }
    QWidget* iconWidget() const;
    QWidget* rightShadow() const { return PRight_; }
    QWidget* bottomShadow() const { return pBottom_; }
    QWidget* buttonPanel() const { return pBtn_; }

    // The two pictures of the icon: a note with text (0) and an empty one (1).
    static QPixmap NoteIcon(int index);

    // Shadow strips: the right one is this wide and starts this far down, the
    // bottom one this high and starts this far in.
    static constexpr int kRightShadowWidth = 5;
    static constexpr int kRightShadowTop = 17;
    static constexpr int kBottomShadowHeight = 6;
    static constexpr int kBottomShadowLeft = 14;

signals:
    // "&Save" (mrOk) or "Cancel" (mrCancel) was pressed.
    void modalResult(int result);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void memoLeft();
    void clearClicked();
    void layoutParts();
    void applyColours();
    void drawIcon();

    QWidget* PRight_ = nullptr;
    QWidget* pBottom_ = nullptr;
    QWidget* Panel1_ = nullptr;
    QFrame* Shape1_ = nullptr;
    QPlainTextEdit* mNotes_ = nullptr;
    QLabel* IIcon_ = nullptr;
    QWidget* pBtn_ = nullptr;
    QPushButton* btnClear_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;

    QColor noteColor_;
    QColor backgroundColor_;
    QColor shadowColor_;
    bool withButtons_ = false;
    bool sizable_ = false;
    bool iconised_ = false;
    QString lastText_;
    QSize expandedSize_;
    std::function<void()> onTextChange_;
    std::function<void()> onSizeChange_;
};

} // namespace qm
