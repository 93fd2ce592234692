#pragma once

#include <QLineEdit>
#include <QtGlobal>

#include <optional>

namespace qm {

class TMsgAsHint;

// A right-aligned editor for money, rates, percentages and days. It admits a
// sign, digits and one point, at most `maxTyped` digits before the point and
// no more decimals than the stored unit keeps; separators take no room, and
// typing that does not fit is refused with a hint, never cut;
// while it does not have the focus it shows the value with thousands
// separators and, for money, the currency sign. The value is read exactly,
// in the stored unit, through ParseScaledText: no floating point.
class DecimalEdit : public QLineEdit
{
    Q_OBJECT
public:
    // decimals: the places of the stored unit (2 cents, 3 thousandths, 0 days).
    DecimalEdit(int decimals, int shownDecimals, QWidget* parent = nullptr);

    void setMaxTyped(int count);
    int maxTyped() const { return maxTyped_; }
    int decimals() const { return decimals_; }
    // Tells the user that what was typed does not fit.
    void showTooLongHint();
    void setAllowNegative(bool on) { allowNegative_ = on; }
    bool allowNegative() const { return allowNegative_; }
    // Shown before the value while the editor does not have the focus.
    void setCurrencySign(const QString& sign);

    // The value in the stored unit; nothing when the text is not a number.
    std::optional<qint64> value() const;
    void setValue(qint64 value);

    // The text without its display decoration: sign, digits and point only.
    QString typedText() const;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void decorate();

    int decimals_;
    int shownDecimals_;
    int maxTyped_ = 10;
    bool allowNegative_ = true;
    QString currency_;
    TMsgAsHint* hint_ = nullptr;
};

} // namespace qm
