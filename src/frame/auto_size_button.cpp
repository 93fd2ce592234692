/*
 * Keeps a push button as wide as its caption by fixing minimum and maximum width to the measured
 * value, again after each setCaption, font change or parent change.
 */
#include "frame/auto_size_button.h"

#include <QEvent>
#include <QFontMetrics>

namespace qm {

TAutoSizeButton::TAutoSizeButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    fitToCaption();
}

void TAutoSizeButton::setCaption(const QString& text)
{
    setText(text);
    fitToCaption();
}

int TAutoSizeButton::widthForCaption(const QFontMetrics& metrics, const QString& text)
{
    // Measured as the button draws it: one line, tabs expanded, the "&" of
    // the accelerator not shown.
    return metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&')).replace(QLatin1Char('\t'), QStringLiteral("        "))) + 30;
}

bool TAutoSizeButton::event(QEvent* e)
{
    // The base class goes first, so that the measuring below sees the state after the change.
    const bool result = QPushButton::event(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::ParentChange)
        fitToCaption();
    return result;
}

void TAutoSizeButton::fitToCaption()
{
    // Without a parent nothing is sized; the ParentChange event catches up later.
    if (!parentWidget())
        return;
    const int w = widthForCaption(fontMetrics(), text());
    setMinimumWidth(w);
    setMaximumWidth(w);
    resize(w, height());
    update();
}

} // namespace qm
