/*
 * Builds the note's parts once in the constructor and places them by hand according to iconised_
 * and withButtons_. SetText fills the memo and, on a note without buttons, chooses between Iconise
 * and Expand; both switch the parts' visibility, resize a sizable note and end in layoutParts,
 * which resizeEvent also runs. User actions arrive through eventFilter: leaving the memo leads to
 * memoLeft, which compares Text with lastText_ and runs the text handler on a difference. The
 * three colours are kept as members and spread over the parts by applyColours.
 */
#include "frame/postit.h"

#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolTip>

namespace qm {

namespace {

constexpr int kIconSize = 24;
constexpr int kMemoMargin = 6;

// Blanks and control characters at either end go, as the note has always
// been trimmed.
QString trimNote(const QString& text)
{
    // Everything up to U+0020 counts as blank, a no-break space does not. " \r\nHi\r\n" gives
    // begin 3 and end 5, so "Hi"; in a text of blanks begin runs up to end and the result is
    // empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QWidget* plainPanel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setAutoFillBackground(true);
    return w;
}

void fill(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

} // namespace

QColor NoteHintColour()
{
    return QToolTip::palette().color(QPalette::ToolTipBase);
}

QPixmap TPostit::NoteIcon(int index)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect sheet(3, 2, 17, 19);
    p.fillRect(sheet.translated(2, 2), QColor(128, 128, 128));
    p.fillRect(sheet, QColor(255, 240, 140));
    p.setPen(QColor(150, 120, 30));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the outline
    // is shortened to stay on the sheet.
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    if (index == 0) {
        p.setPen(QColor(60, 60, 60));
        // The sheet spans y 2 to 20, so the writing falls on y = 7, 10, 13 and 16. Any index other
        // than 0 leaves the sheet blank.
        for (int y = sheet.top() + 5; y < sheet.bottom() - 2; y += 3)
            p.drawLine(sheet.left() + 3, y, sheet.right() - 3, y);
    }
    return pixmap;
}

TPostit::TPostit(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Postit"));
    MarkStoredText(this);
    setAutoFillBackground(true);
    // The starting colours are read from the inherited palette before applyColours overwrites it.
    noteColor_ = palette().color(QPalette::Base);
    backgroundColor_ = palette().color(QPalette::Window);
    shadowColor_ = palette().color(QPalette::Dark);

    PRight_ = plainPanel(this, "PRight");
    pBottom_ = plainPanel(this, "pBottom");
    Panel1_ = plainPanel(this, "Panel1");

    Shape1_ = new QFrame(Panel1_);
    Shape1_->setObjectName(QStringLiteral("Shape1"));
    Shape1_->setFrameShape(QFrame::Box);
    Shape1_->setLineWidth(1);
    Shape1_->setAutoFillBackground(true);

    mNotes_ = new QPlainTextEdit(Panel1_);
    mNotes_->setObjectName(QStringLiteral("mNotes"));
    mNotes_->setFrameShape(QFrame::NoFrame);
    // Both filters are needed: focus events go to the text edit itself, mouse events to its
    // viewport.
    mNotes_->installEventFilter(this);
    mNotes_->viewport()->installEventFilter(this);
    // The selection stays visible while the buttons have the focus.
    QPalette memoPalette = mNotes_->palette();
    memoPalette.setColor(QPalette::Inactive, QPalette::Highlight, memoPalette.color(QPalette::Active, QPalette::Highlight));
    memoPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         memoPalette.color(QPalette::Active, QPalette::HighlightedText));
    mNotes_->setPalette(memoPalette);

    // Siblings made later lie on top, so the icon covers the memo, which stays visible when a note
    // with buttons is iconised.
    IIcon_ = new QLabel(Panel1_);
    IIcon_->setObjectName(QStringLiteral("IIcon"));
    IIcon_->setFixedSize(kIconSize, kIconSize);
    IIcon_->installEventFilter(this);
    IIcon_->hide();

    pBtn_ = new QWidget(Panel1_);
    pBtn_->setObjectName(QStringLiteral("pBtn"));
    btnClear_ = new QPushButton(QStringLiteral("&Clear"), pBtn_);
    btnClear_->setObjectName(QStringLiteral("btnClear"));
    btnOK_ = new QPushButton(QStringLiteral("&Save"), pBtn_);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), pBtn_);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout(pBtn_);
    buttons->setContentsMargins(kMemoMargin, 4, kMemoMargin, 6);
    buttons->addWidget(btnClear_);
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    pBtn_->hide();

    connect(btnClear_, &QPushButton::clicked, this, [this] { clearClicked(); });
    connect(btnOK_, &QPushButton::clicked, this, [this] { emit modalResult(mrOk); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { emit modalResult(mrCancel); });

    applyColours();
    resize(200, 150);
}

QWidget* TPostit::iconWidget() const
{
    return IIcon_;
}

QString TPostit::Text() const
{
    QString text = mNotes_->toPlainText();
    text.replace(u'\n', QLatin1String("\r\n"));
    return trimNote(text);
}

void TPostit::SetText(const QString& text)
{
    // Taken over before the memo changes, so a text set from code is not reported as an edit, even
    // if hiding a focused memo below raises FocusOut.
    lastText_ = text;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    mNotes_->setPlainText(shown);
    mNotes_->moveCursor(QTextCursor::End);
    // With the buttons the note stays as it is. The test is on the untrimmed text, so one of
    // blanks alone still opens the note.
    if (!withButtons_) {
        if (text.isEmpty())
            Iconise();
        else
            Expand();
    }
}

void TPostit::SetNoteColor(const QColor& colour)
{
    noteColor_ = colour;
    applyColours();
}

void TPostit::SetBackgroudColor(const QColor& colour)
{
    backgroundColor_ = colour;
    applyColours();
}

void TPostit::SetShadowColor(const QColor& colour)
{
    shadowColor_ = colour;
    applyColours();
}

void TPostit::applyColours()
{
    fill(this, QPalette::Window, backgroundColor_);
    fill(Panel1_, QPalette::Window, backgroundColor_);
    fill(PRight_, QPalette::Window, shadowColor_);
    fill(pBottom_, QPalette::Window, shadowColor_);
    fill(Shape1_, QPalette::Window, noteColor_);
    fill(pBtn_, QPalette::Window, noteColor_);
    // Starts from the memo's current palette, which keeps the highlight colours set in the
    // constructor.
    QPalette p = mNotes_->palette();
    p.setColor(QPalette::Base, noteColor_);
    mNotes_->setPalette(p);
}

void TPostit::SetWithButtons(bool with)
{
    withButtons_ = with;
    pBtn_->setVisible(with);
    layoutParts();
}

void TPostit::SetSizable(bool sizable)
{
    // Replaces any note colour set earlier; a caller with its own colour must set it afterwards.
    // The size is recorded here and not on later resizes, so call this while the note is open, not
    // while it is an icon.
    sizable_ = sizable;
    SetNoteColor(NoteHintColour());
    expandedSize_ = size();
}

void TPostit::SetOnTextChange(std::function<void()> handler)
{
    onTextChange_ = std::move(handler);
    SetNoteColor(NoteHintColour());
}

void TPostit::SetOnSizeChange(std::function<void()> handler)
{
    // Stored first because the parameter is empty or unspecified after the move; the stored
    // handler decides whether the note is sizable.
    onSizeChange_ = std::move(handler);
    SetSizable(bool(onSizeChange_));
}

void TPostit::drawIcon()
{
    IIcon_->clear();
    IIcon_->setPixmap(NoteIcon(mNotes_->toPlainText().trimmed().isEmpty() ? 1 : 0));
}

void TPostit::Iconise()
{
    // Set before the resize below, since a resize event runs layoutParts, which reads this flag.
    iconised_ = true;
    Shape1_->hide();
    IIcon_->show();
    IIcon_->setEnabled(true);
    drawIcon();
    // Hiding a memo that has the focus takes the focus away, so a pending edit is reported through
    // memoLeft on the way.
    if (!withButtons_) {
        mNotes_->hide();
        PRight_->hide();
        pBottom_->hide();
    }
    if (sizable_) {
        resize(kIconSize + 1, kIconSize + 1);
        if (onSizeChange_)
            onSizeChange_();
    }
    // Still needed after the resize: a note that is not sizable keeps its size, and a hidden one
    // gets its resize event later.
    layoutParts();
}

void TPostit::Expand()
{
    iconised_ = false;
    IIcon_->hide();
    Shape1_->show();
    mNotes_->show();
    PRight_->show();
    pBottom_->show();
    // This also happens when the note is already open: a sizable note goes back to the recorded
    // size and the handler runs again.
    if (sizable_) {
        if (expandedSize_.isValid())
            resize(expandedSize_);
        if (onSizeChange_)
            onSizeChange_();
    }
    layoutParts();
}

void TPostit::memoLeft()
{
    if (!onTextChange_)
        return;
    // The comparison uses the trimmed text, so typing a blank after "abc" is no change.
    const QString text = Text();
    if (text == lastText_)
        return;
    // Updated before the call, so a handler that moves the focus, for instance by opening a
    // dialog, does not get the same change reported twice.
    lastText_ = text;
    onTextChange_();
}

void TPostit::clearClicked()
{
    mNotes_->clear();
    // Clearing the memo from code raises no FocusOut, so the change is reported here; a memo that
    // was already empty reports nothing.
    memoLeft();
    mNotes_->setFocus(Qt::OtherFocusReason);
}

void TPostit::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    layoutParts();
}

void TPostit::layoutParts()
{
    const int w = width();
    const int h = height();
    // An icon without buttons has no shadows and the panel takes the whole note. With buttons the
    // shadows stay, iconised or not.
    const bool shadows = !(iconised_ && !withButtons_);
    if (shadows) {
        // At 200 by 150 the right strip is at (195, 17), 5 by 133, the bottom one at (14, 144),
        // 186 by 6, and the panel gets 195 by 144. qMax keeps the lengths from going negative in a
        // tiny note.
        PRight_->setGeometry(w - kRightShadowWidth, kRightShadowTop, kRightShadowWidth, qMax(0, h - kRightShadowTop));
        pBottom_->setGeometry(kBottomShadowLeft, h - kBottomShadowHeight, qMax(0, w - kBottomShadowLeft),
                              kBottomShadowHeight);
        Panel1_->setGeometry(0, 0, qMax(0, w - kRightShadowWidth), qMax(0, h - kBottomShadowHeight));
    } else {
        Panel1_->setGeometry(rect());
    }
    const QRect panel = Panel1_->rect();
    Shape1_->setGeometry(panel);
    IIcon_->move(0, 0);
    const int buttonsHeight = withButtons_ ? pBtn_->sizeHint().height() : 0;
    if (withButtons_)
        pBtn_->setGeometry(0, panel.height() - buttonsHeight, panel.width(), buttonsHeight);
    mNotes_->setGeometry(panel.adjusted(kMemoMargin, kMemoMargin, -kMemoMargin, -kMemoMargin - buttonsHeight));
}

bool TPostit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == mNotes_ && e->type() == QEvent::FocusOut) {
        memoLeft();
    } else if (watched == IIcon_ && e->type() == QEvent::MouseButtonRelease) {
        // Expand comes first because a hidden memo cannot take the focus.
        Expand();
        mNotes_->setFocus(Qt::MouseFocusReason);
        return true;
    } else if (watched == mNotes_->viewport() && e->type() == QEvent::MouseButtonDblClick && !withButtons_) {
        Iconise();
        // Swallowed so that the memo does not also select the word under the pointer; with the
        // buttons shown it still does.
        return true;
    }
    return QFrame::eventFilter(watched, e);
}

} // namespace qm
