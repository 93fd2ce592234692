#pragma once

// The rules of the payment-terms screen and its dialog, without a window.

#include "masterdata/item_rules.h"
#include "masterdata/master_data_rules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class TPayment_Terms;
class TTollisSystem;
struct Payment_Terms_Rec;

// The dialog's fixed list of kinds, in `Type` order.
QStringList TermsTypeNames();

enum class TermsField { DueDay, DueNextMonthDays, Discount, DiscountDays };
using TermsCheck = FieldCheck<TermsField>;

// The values as typed, in their stored units: days as whole numbers, the
// discount in thousandths of a per cent. A text that is not a number is -1,
// which every range refuses.
struct TermsEntry
{
    int type = 0; // -1: no kind chosen
    qint64 dueDay = 0;
    qint64 dueNextMonthDays = 0;
    qint64 discount = 0;
    qint64 discountDays = 0;
};
qint64 TermsDaysOf(const QString& text);
qint64 TermsDiscountOf(const QString& text);

// The checks of the entry's kind, in order; the first that fails, or nothing.
std::optional<TermsCheck> CheckTerms(const TermsEntry& entry);

// Whether Save can be pressed: adding needs a code no terms have and a
// description; changing needs a description.
bool TermsSaveEnabled(bool addMode, const QString& code, const QString& description, const TPayment_Terms& terms);

// The captions of the dialog's option rows for a kind.
struct TermsLayout
{
    QString due;
    QString due1;
    QString discount1;
    QString discount2;
    bool nextMonthShown = false;
};
std::optional<TermsLayout> TermsLayoutFor(int type);

// The grid's cells: code, description, and the terms' sentence.
QStringList TermsRowTexts(const Payment_Terms_Rec& terms);

DeleteQuestion TermsDeleteQuestion(const QList<const Payment_Terms_Rec*>& terms);
// Terms in use can be neither changed nor deleted.
ActionState TermsDeleteAction(const SelectionScan& scan);
ActionState TermsEditAction(const SelectionScan& scan);

// Deletes the terms: every customer that names them is set to none, the
// change is broadcast and the record freed. Terms in use (their record number
// in `used`, see PaymentTermsUsed) are left alone; returns whether they were
// deleted.
bool DeletePaymentTerms(TTollisSystem& system, const Payment_Terms_Rec* terms, const QSet<qint32>& used);

} // namespace qm
