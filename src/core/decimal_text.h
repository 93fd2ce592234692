#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace qm {

// A decimal number typed as text, as a whole number of units of 10^-scale:
// "1.2345" at scale 4 is 12345, "12.5" at scale 3 is 12500. Digits beyond the
// scale are rounded half away from zero. Blanks around the number are
// ignored and an empty text is 0. Nothing for a text that is not a plain
// decimal number (no exponent, no thousands separators) or whose value does
// not fit in 64 bits; no floating point is involved, so every digit typed is
// kept exactly.
std::optional<qint64> ParseScaledDecimal(QStringView text, int scale);

// The value the entry screens read from a cell for their checks: the number,
// or 0 when the text is not one.
qint64 ScaledDecimalOrZero(QStringView text, int scale);

// Whether a number being typed keeps within an editor's room: at most
// `wholeDigits` digits before the point and `decimals` after it. The sign and
// the separators (the point, thousands commas, blanks) take no room, so a
// value typed with its thousands separators fits exactly as without them.
bool FitsDigitLimit(QStringView text, int wholeDigits, int decimals);

// The hint for typing that does not fit that room.
QString DigitLimitHint(int wholeDigits, int decimals);

// value / 10^scale with `places` decimals ("%.<places>f"), rounding half away
// from zero when fewer decimals than the scale are shown.
QString ScaledDecimalText(qint64 value, int scale, int places);

} // namespace qm
