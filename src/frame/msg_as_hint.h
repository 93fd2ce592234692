#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QLabel;
class QWidget;

namespace qm {

// A validation message shown as a hint directly under the control in question,
// with a warning beep. Message boxes are kept for questions; a wrong field
// only gets this.
//
// The hint stays until the user acts (a key, a click) or moves on (another
// window, the window closing), so it is read before it goes; a Timeout above
// 0 also ends it after that many milliseconds.
//
// The hint never hides another control of the window: when the place under
// the control is taken it goes above it, beside it, or under the window; and
// it is always wholly on the screen. Clicks pass through it to whatever lies
// beneath.
class TMsgAsHint : public QObject
{
    Q_OBJECT
public:
    explicit TMsgAsHint(QObject* parent = nullptr);
    ~TMsgAsHint() override;

    int Timeout() const;
    // 0: no time limit.
    void SetTimeout(int milliseconds);

    // Under the control, at most as wide as it; focuses the control.
    void ShowMsg(QWidget* control, const QString& text);
    // With its top-left corner at the screen point; focuses nothing.
    void ShowMsgAt(const QPoint& screenPoint, const QString& text, int maxWidth);

    bool isShowing() const;
    QString text() const;
    QRect hintRect() const { return rect_; }
    int remainingTime() const { return timer_.remainingTime(); }

    // The hint's rectangle for a text when it may be at most maxWidth wide.
    static QRect hintRectFor(const QFont& font, const QString& text, int maxWidth);
    // Where a hint of that size goes for the control (screen coordinates):
    // the first of under, above, right of, left of the control and under its
    // window that covers none of the window's other controls.
    static QRect placeFor(QWidget* control, const QSize& size);

private:
    void showAt(const QRect& rect, const QString& text);
    void hideHint();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The rectangle moved onto the screen that holds most of it.
    static QRect keptOnScreen(const QRect& rect);

    QTimer timer_;
    QLabel* window_ = nullptr;
    QRect rect_;
    QPointer<QWidget> owner_; // the window the hint is about
    bool watching_ = false;
};

} // namespace qm
