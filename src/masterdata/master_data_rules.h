#pragma once

// What the master-data screens and dialogs share: a failed check and the
// field it points at, the texts of a delete question, typed numbers turned
// into the stored integer units, and the selection scan of the list screens.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace qm {

// A failed check: the field whose hint shows the message.
template <class Field>
struct FieldCheck
{
    Field field;
    QString message;
    friend bool operator==(const FieldCheck&, const FieldCheck&) = default;
};

// The question before a delete: caption, text and the two button captions
// (the second, Cancel, is the default).
struct DeleteQuestion
{
    QString caption;
    QString text;
    QString confirm;
    QString cancel = QStringLiteral("Cancel");
};

// A number as typed into a money, rate or day editor, in the stored unit with
// `decimals` places (2 for cents, 3 for thousandths of a per cent, 0 for
// days): the nearest integer to value x 10^decimals x 10000, halves to even,
// then RoundFourDecimals, worked out exactly from the digits. Blanks,
// thousands separators and a leading currency sign are ignored; an empty text
// is 0; anything else that is not a number gives nothing.
std::optional<qint64> ParseScaledText(const QString& text, int decimals);
// The value back as the editor shows it: "1234.50", "-0.125", "30".
QString ScaledToText(qint64 value, int decimals);

// The selection scan of a list screen over the counted rows' records (those
// without a record are left out before): the state goes 0, 1 (the row
// remembered) and 2 (forgotten); each record in use clears `free`; the scan
// stops once the state is 2 and `free` is clear, so a large selection with a
// used record in it costs only as far as that record.
struct SelectionScan
{
    quint8 state = 0;  // 0 none, 1 one, 2 several
    int remembered = -1; // index into the scanned list of the single selection
    bool free = true;  // nothing scanned is in use
};
SelectionScan ScanSelection(int count, const std::function<bool(int index)>& inUse);

// "item", "Item", "items" or "Items".
QString EntityNameText(const QString& singular, bool capitalise, bool plural);

// The list screens' title: the company name, " - " and the screen's name.
// The title label shows an "&" as it is, so the name needs no doubling.
QString ScreenTitle(const QString& companyName, const QString& what);

// "text" cut to `limit` characters with "..." after it when it was longer.
QString Shortened(const QString& text, int limit);

} // namespace qm
