#include "frame/msg_as_hint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace qm {

namespace {

constexpr int kMargin = 4;
constexpr int kFrame = 1; // a line round the hint sets it apart from the labels it may lie on
constexpr int kGap = 2;

// A widget the user works with: one that takes the focus, or a button.
bool isControl(const QWidget* w)
{
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(w) != nullptr;
}

// The screen rectangles of the window's visible controls, other than the
// control itself, what it is made of and what holds it.
QList<QRect> otherControls(QWidget* control)
{
    QList<QRect> rects;
    QWidget* window = control->window();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w == control || !w->isVisible() || w->isWindow() || !isControl(w))
            continue;
        if (control->isAncestorOf(w) || w->isAncestorOf(control))
            continue;
        rects << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    return rects;
}

bool coversAny(const QRect& r, const QList<QRect>& rects)
{
    for (const QRect& other : rects)
        if (r.intersects(other))
            return true;
    return false;
}

} // namespace

TMsgAsHint::TMsgAsHint(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { hideHint(); });
}

TMsgAsHint::~TMsgAsHint()
{
    delete window_;
}

int TMsgAsHint::Timeout() const { return timer_.interval(); }
void TMsgAsHint::SetTimeout(int milliseconds) { timer_.setInterval(milliseconds); }

QRect TMsgAsHint::hintRectFor(const QFont& font, const QString& text, int maxWidth)
{
    const QFontMetrics fm(font);
    const int inner = qMax(1, maxWidth - 2 * (kMargin + kFrame));
    const QRect r = fm.boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, text);
    return QRect(0, 0, r.width() + 2 * (kMargin + kFrame), r.height() + 2 * (kMargin + kFrame));
}

QRect TMsgAsHint::placeFor(QWidget* control, const QSize& size)
{
    const QRect c(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QList<QRect> others = otherControls(control);
    const QRect frame = control->window()->frameGeometry();
    const QScreen* screen = control->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    auto onScreen = [&area](const QRect& r) { return area.isEmpty() || area.contains(r); };
    const QPoint candidates[] = {
        {c.left(), c.bottom() + 1},                 // under
        {c.left(), c.top() - size.height() - kGap}, // above
        {c.right() + 1 + kGap, c.top()},            // right of
        {c.left() - size.width() - kGap, c.top()},  // left of
    };
    for (const QPoint& p : candidates) {
        const QRect r(p, size);
        if (!coversAny(r, others) && onScreen(r))
            return r;
    }
    // Outside the window there is nothing of it to hide: under it, or above
    // it when it reaches the bottom of the screen.
    const QRect below(QPoint(c.left(), frame.bottom() + 1 + kGap), size);
    if (onScreen(below))
        return below;
    const QRect above(QPoint(c.left(), frame.top() - size.height() - kGap), size);
    if (onScreen(above))
        return above;
    // A window that fills the screen: under the control after all, where it
    // is read beside its field, even if it covers a control for a moment.
    return keptOnScreen(QRect(QPoint(c.left(), c.bottom() + 1), size));
}

QRect TMsgAsHint::keptOnScreen(const QRect& rect)
{
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::screenAt(rect.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    const QRect area = screen->availableGeometry();
    QRect r = rect;
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

void TMsgAsHint::ShowMsg(QWidget* control, const QString& text)
{
    timer_.stop();
    if (!control)
        return;
    const QRect r = placeFor(control, hintRectFor(QToolTip::font(), text, control->width()).size());
    if (control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
    QApplication::beep();
    owner_ = control->window();
    showAt(r, text);
}

void TMsgAsHint::ShowMsgAt(const QPoint& screenPoint, const QString& text, int maxWidth)
{
    timer_.stop();
    QRect r = hintRectFor(QToolTip::font(), text, maxWidth);
    r.moveTopLeft(screenPoint);
    QApplication::beep();
    owner_ = QApplication::activeWindow();
    showAt(keptOnScreen(r), text);
}

bool TMsgAsHint::isShowing() const
{
    return window_ && window_->isVisible();
}

QString TMsgAsHint::text() const
{
    return window_ ? window_->text() : QString();
}

void TMsgAsHint::showAt(const QRect& rect, const QString& text)
{
    if (!window_) {
        // It only tells: a click on it goes to what lies beneath, and it never
        // takes the focus from the field it is about.
        window_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                          Qt::WindowDoesNotAcceptFocus);
        window_->setAttribute(Qt::WA_TransparentForMouseEvents);
        window_->setAttribute(Qt::WA_ShowWithoutActivating);
        window_->setFocusPolicy(Qt::NoFocus);
        window_->setObjectName(QStringLiteral("msgHintWindow"));
        window_->setWordWrap(true);
        window_->setTextFormat(Qt::PlainText);
        window_->setMargin(kMargin);
        window_->setFrameShape(QFrame::Box);
        window_->setLineWidth(kFrame);
        window_->setFont(QToolTip::font());
        window_->setAutoFillBackground(true);
    }
    window_->setPalette(QToolTip::palette());
    window_->setText(text);
    rect_ = rect;
    window_->setGeometry(rect);
    window_->show();
    window_->raise();
    if (timer_.interval() > 0)
        timer_.start();
    if (!watching_) {
        watching_ = true;
        qApp->installEventFilter(this);
    }
}

void TMsgAsHint::hideHint()
{
    timer_.stop();
    if (watching_) {
        watching_ = false;
        qApp->removeEventFilter(this);
    }
    if (window_)
        window_->hide();
}

bool TMsgAsHint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Alt or Shift alone is no answer yet.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
            hideHint();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        hideHint();
        break;
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowDeactivate:
        if (watched == owner_)
            hideHint();
        break;
    case QEvent::ApplicationDeactivate:
        hideHint();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qm
