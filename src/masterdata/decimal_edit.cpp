/*
 * Keeps a number editor's text in two forms: bare digits while it has the focus, grouped with an
 * optional currency sign while it does not. The validator strips the separators before it judges
 * the typing, so it can handle either form. Reading goes through typedText for the same reason,
 * and the value is the same with or without the focus. Losing the focus leads to decorate, which
 * rebuilds the shown text from the parsed value.
 */
#include "masterdata/decimal_edit.h"

#include "core/decimal_text.h"
#include "frame/msg_as_hint.h"
#include "masterdata/master_data_rules.h"

#include <QValidator>

namespace qm {

namespace {

bool isDecoration(QChar c)
{
    // 0x00A3 is the pound sign and 0x00A0 the no-break space.
    return c == u' ' || c == u',' || c == u'$' || c == QChar(0x00A3) || c == QChar(0x00A0);
}

QString withoutDecoration(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (!isDecoration(c))
            out.append(c);
    return out;
}

class DecimalValidator : public QValidator
{
public:
    DecimalValidator(DecimalEdit& edit, bool fraction) : QValidator(&edit), edit_(edit), fraction_(fraction) {}

    State validate(QString& input, int&) const override
    {
        const QString bare = withoutDecoration(input);
        // The limits are read from the editor at each call, so setMaxTyped also takes effect on a
        // validator that already exists.
        if (!FitsDigitLimit(bare, edit_.maxTyped(), edit_.decimals())) {
            // The typing is refused whole, never cut, and the user is told.
            edit_.showTooLongHint();
            return Invalid;
        }
        bool point = false;
        for (qsizetype i = 0; i < bare.size(); ++i) {
            const QChar c = bare[i];
            // isDigit accepts the digits of other scripts too; the second test leaves only 0 to 9.
            if (c.isDigit() && c.unicode() < 128)
                continue;
            if (c == u'-' && i == 0 && edit_.allowNegative())
                continue;
            if (c == u'.' && fraction_ && !point) {
                point = true;
                continue;
            }
            return Invalid;
        }
        // An empty text or a lone "-" gets through the loop as well, so value() still has to
        // decide whether the text is a number.
        return Acceptable;
    }


private:
    DecimalEdit& edit_;
    bool fraction_;
};

QString grouped(const QString& plain)
{
    // The sign is split off first, otherwise "-123" would be grouped as "-,123".
    const bool negative = plain.startsWith(u'-');
    const QString body = negative ? plain.mid(1) : plain;
    const qsizetype point = body.indexOf(u'.');
    QString whole = point < 0 ? body : body.left(point);
    const QString rest = point < 0 ? QString() : body.mid(point);
    // Working from the right keeps the remaining positions valid: 1234567 gets a comma at 4, then
    // at 1, and becomes 1,234,567.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

} // namespace

DecimalEdit::DecimalEdit(int decimals, int shownDecimals, QWidget* parent)
    : QLineEdit(parent), decimals_(decimals), shownDecimals_(shownDecimals)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new DecimalValidator(*this, decimals > 0));
}

void DecimalEdit::setMaxTyped(int count)
{
    maxTyped_ = count;
}

void DecimalEdit::showTooLongHint()
{
    if (!hint_)
        hint_ = new TMsgAsHint(this);
    hint_->ShowMsg(this, DigitLimitHint(maxTyped_, decimals_));
}

void DecimalEdit::setCurrencySign(const QString& sign)
{
    currency_ = sign;
    if (!hasFocus())
        decorate();
}

std::optional<qint64> DecimalEdit::value() const
{
    return ParseScaledText(typedText(), decimals_);
}

void DecimalEdit::setValue(qint64 value)
{
    QString text = ScaledToText(value, decimals_);
    // Places beyond those shown are zero in every stored value shown here.
    if (shownDecimals_ < decimals_ && text.contains(u'.')) {
        // With three places stored and two shown, "12.500" becomes "12.50", while "12.505" keeps
        // its last digit.
        while (text.endsWith(u'0') && text.size() - text.indexOf(u'.') - 1 > shownDecimals_)
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    setText(text);
    if (!hasFocus())
        decorate();
}

QString DecimalEdit::typedText() const
{
    return withoutDecoration(text());
}

void DecimalEdit::focusInEvent(QFocusEvent* e)
{
    setText(typedText());
    QLineEdit::focusInEvent(e);
}

void DecimalEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    decorate();
}

void DecimalEdit::decorate()
{
    // Text that is empty or does not parse stays as it was typed.
    const std::optional<qint64> v = value();
    if (!v || typedText().isEmpty())
        return;
    QString plain = ScaledToText(*v, decimals_);
    if (shownDecimals_ < decimals_ && plain.contains(u'.')) {
        const qsizetype cut = plain.indexOf(u'.') + 1 + shownDecimals_;
        // Cuts only when every place beyond the shown ones is zero: with three stored and two
        // shown, 1234.500 is cut to 1234.50 but 1234.505 stays whole. With no places shown, the
        // point goes too.
        if (plain.mid(cut).count(u'0') == plain.size() - cut)
            plain.truncate(shownDecimals_ == 0 ? cut - 1 : cut);
    }
    QString shown = grouped(plain);
    // The currency sign goes behind the minus: -1,234.50 is shown as -$1,234.50.
    if (!currency_.isEmpty())
        shown = shown.startsWith(u'-') ? u'-' + currency_ + shown.mid(1) : currency_ + shown;
    setText(shown);
}

} // namespace qm
