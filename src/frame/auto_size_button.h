#pragma once

#include <QPushButton>

namespace qm {

// A push button whose width follows its caption: the caption's width in the
// button's font and 30 pixels more. Left, top and height stay.
class TAutoSizeButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TAutoSizeButton(const QString& text = {}, QWidget* parent = nullptr);

    void setCaption(const QString& text);
    static int widthForCaption(const QFontMetrics& metrics, const QString& text);

protected:
    bool event(QEvent* e) override;

private:
    void fitToCaption();
};

} // namespace qm
