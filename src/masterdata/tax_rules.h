#pragma once

// The rules of the tax-category screen and its dialog, without a window.
// "Tax word" is the company's "GST", or "VAT" for a United Kingdom company.

#include "core/money.h"
#include "masterdata/item_rules.h"
#include "masterdata/master_data_rules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class TChart;
class TTax_Categories;
struct Company_Rec;
struct Tax_Rec;

// Every caption of the screen that carries the tax word.
struct TaxScreenCaptions
{
    QString title;
    QString group;
    QString add;
    QString edit;
    QString remove;
    QString learn;
    QString print;
    QString selectAll;
    QString setDefault;
};
TaxScreenCaptions TaxScreenCaptionsFor(const QString& taxWord, const QString& companyName);

// The grid's cells: code, rate ("###.###"), description (with "  [Default]"
// for the company's default category) and chart code (without a ".000"
// ending).
QStringList TaxRowTexts(const Company_Rec& company, const Tax_Rec& category);
QString TaxRateText(Money rate);
bool IsDefaultCategory(const Company_Rec& company, const Tax_Rec& category);

enum class TaxField { Code, Description, Rate, ChartCode };
using TaxCheck = FieldCheck<TaxField>;

// What the dialog holds when Save is pressed.
struct TaxInput
{
    bool addMode = true;
    QString code;
    QString description;
    QString rateText;    // as typed
    QString chartCode;   // as shown and perhaps changed
    QString storedChartCode; // the category's code as stored (change mode)
};

// Whether Save can be pressed: adding needs a code no category has and a
// description; changing needs a description.
bool TaxSaveEnabled(const TaxInput& input, const TTax_Categories& categories);
// The rate check (0 to 100 inclusive) and, with the chart of accounts, a
// changed non-empty chart code must be an account.
std::optional<TaxCheck> CheckTaxCategory(const TaxInput& input, const Company_Rec& company,
                                         const TChart& chart);
// The typed rate in thousandths of a per cent; nothing for a text that is
// not a number.
std::optional<Money> TaxRateOf(const QString& rateText);
// The chart code the dialog shows for a stored one.
QString ShownChartCode(const QString& stored);
// The chart code to store: the stored one when the shown text was left as
// it was shown, else the text as typed.
QString ChartCodeToStore(const QString& stored, const QString& typed);

// The delete question for the selected categories.
DeleteQuestion TaxDeleteQuestion(const QString& taxWord, const QList<const Tax_Rec*>& categories);

// The selection's effect on the delete action: a category in use, and the
// company's default category, are never deleted.
struct TaxSelection
{
    quint8 state = 0;
    bool inUse = false;
    bool holdsDefault = false;
};
ActionState TaxDeleteAction(const QString& taxWord, const TaxSelection& selection);
// Make-default is offered for one category that is not the default.
bool TaxSetDefaultEnabled(const Company_Rec& company, const Tax_Rec* selected);

// The categories of the list that may be deleted now.
QList<const Tax_Rec*> DeletableCategories(const Company_Rec& company, const QList<const Tax_Rec*>& categories,
                                          const QSet<qint32>& inUse);

} // namespace qm
