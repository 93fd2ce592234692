#include "frame/msg_as_hint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QToolTip>
#include <QWidget>

namespace qm {

namespace {

constexpr int kMargin = 4;

} // namespace

TMsgAsHint::TMsgAsHint(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(2500);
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
    const int inner = qMax(1, maxWidth - 2 * kMargin);
    const QRect r = fm.boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, text);
    return QRect(0, 0, r.width() + 2 * kMargin, r.height() + 2 * kMargin);
}

void TMsgAsHint::ShowMsg(QWidget* control, const QString& text)
{
    timer_.stop();
    if (!control)
        return;
    QRect r = hintRectFor(QToolTip::font(), text, control->width());
    r.moveTopLeft(control->mapToGlobal(QPoint(0, control->height())));
    if (control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
    QApplication::beep();
    showAt(r, text);
}

void TMsgAsHint::ShowMsgAt(const QPoint& screenPoint, const QString& text, int maxWidth)
{
    timer_.stop();
    QRect r = hintRectFor(QToolTip::font(), text, maxWidth);
    r.moveTopLeft(screenPoint);
    QApplication::beep();
    showAt(r, text);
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
        window_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        window_->setObjectName(QStringLiteral("msgHintWindow"));
        window_->setWordWrap(true);
        window_->setTextFormat(Qt::PlainText);
        window_->setMargin(kMargin);
        window_->setFont(QToolTip::font());
        window_->setAutoFillBackground(true);
    }
    window_->setPalette(QToolTip::palette());
    window_->setText(text);
    rect_ = rect;
    window_->setGeometry(rect);
    window_->show();
    window_->raise();
    timer_.start();
}

void TMsgAsHint::hideHint()
{
    timer_.stop();
    if (window_)
        window_->hide();
}

} // namespace qm
