/*
 * Gives the tax-category screen and its dialog their wording and their decisions, as functions
 * that keep no state. The screen takes its captions, row texts, delete question and action states
 * from here, while TaxSaveEnabled and CheckTaxCategory judge a TaxInput. Rates are whole
 * thousandths of a per cent, and chart codes are shown in a shortened form that ChartCodeToStore
 * maps back before a check.
 */
#include "masterdata/tax_rules.h"

#include "core/text_helpers.h"
#include "masterdata/chart_rules.h"
#include "store/company_records.h"
#include "store/document_rules.h"
#include "store/tax_list.h"

namespace qm {

// In the action texts the ampersand makes the letter after it the access key.
TaxScreenCaptions TaxScreenCaptionsFor(const QString& taxWord, const QString& companyName)
{
    TaxScreenCaptions c;
    c.title = companyName + QStringLiteral(" - ") + taxWord + QStringLiteral(" Categories");
    c.group = taxWord + QStringLiteral(" Categories");
    c.add = QStringLiteral("&Add a new ") + taxWord + QStringLiteral(" category");
    c.edit = QStringLiteral("&Change this ") + taxWord + QStringLiteral(" category");
    c.remove = QStringLiteral("&Delete ") + taxWord + QStringLiteral(" category");
    c.learn = QStringLiteral("&Learn about ") + taxWord + QStringLiteral(" categories");
    c.print = QStringLiteral("Print ") + taxWord + QStringLiteral(" category list");
    c.selectAll = QStringLiteral("Select all ") + taxWord + QStringLiteral(" categories");
    c.setDefault = QStringLiteral("Make this ") + taxWord + QStringLiteral(" category the Default");
    return c;
}

QString TaxRateText(Money rate)
{
    return RateToPicture(u"###.###", rate).trimmed();
}

// The company names its default by code, not by record number. The link holds only while the
// category keeps its code, which the dialog writes only when adding.
bool IsDefaultCategory(const Company_Rec& company, const Tax_Rec& category)
{
    return category.Code == company.Default_GST_Code;
}

// The cells are in the order of the grid's columns. The default mark goes onto a copy of the
// description, so it never reaches the record.
QStringList TaxRowTexts(const Company_Rec& company, const Tax_Rec& category)
{
    QString description = category.Description.text();
    if (IsDefaultCategory(company, category))
        description += QStringLiteral("  [Default]");
    return {category.Code.text(), TaxRateText(category.Rate), description,
            StripZeroDecimals(category.Account_Code.text())};
}

// Three decimals are kept, so "12.5" becomes 12500.
std::optional<Money> TaxRateOf(const QString& rateText)
{
    return ParseScaledText(rateText, 3);
}

// The search for a taken code is left out in change mode, where the category would find its own
// code and Save could never be pressed.
bool TaxSaveEnabled(const TaxInput& input, const TTax_Categories& categories)
{
    if (!input.addMode)
        return !input.description.isEmpty();
    return !input.code.isEmpty() && !input.description.isEmpty() && !categories.FindByCode(input.code);
}

QString ShownChartCode(const QString& stored)
{
    return StripZeroDecimals(stored);
}

// Keeps the zero ending that the dialog hides. A stored "1000.000" is shown as "1000"; left alone
// it is stored as "1000.000" again, while a typed "1200" is stored as typed.
QString ChartCodeToStore(const QString& stored, const QString& typed)
{
    return typed == ShownChartCode(stored) ? stored : typed;
}

// Reports the first failure only, the rate before the chart code; nullopt means the input may be
// saved.
std::optional<TaxCheck> CheckTaxCategory(const TaxInput& input, const Company_Rec& company,
                                         const TChart& chart)
{
    const std::optional<Money> rate = TaxRateOf(input.rateText);
    // 100000 is 100 per cent: "100" passes, while "100.001" gives 100001 and is refused, as is a
    // text that is not a number.
    if (!rate || *rate < 0 || *rate > 100000)
        return TaxCheck{TaxField::Rate, QStringLiteral("Please enter a ") + TaxName(company) +
                                            QStringLiteral(" rate between 0 and 100")};
    if (company.Use_Chart_of_Accounts) {
        const QString code = ChartCodeToStore(input.storedChartCode, input.chartCode);
        // A stored code left as it was passes even if the chart has no such account, so the other
        // fields can still be changed. An emptied code passes too.
        if (code != input.storedChartCode && !code.isEmpty() && !AccountCodeExists(chart, code))
            return TaxCheck{TaxField::ChartCode, QStringLiteral("You must enter a valid chart of accounts code")};
    }
    return std::nullopt;
}

// One category is named by its description, several by their codes in the order given, under a
// caption such as "Delete 3 GST categories?".
DeleteQuestion TaxDeleteQuestion(const QString& taxWord, const QList<const Tax_Rec*>& categories)
{
    if (categories.size() == 1) {
        return {QStringLiteral("Delete ") + taxWord + QStringLiteral(" category?"),
                QStringLiteral("Are you sure you want to delete \"") + categories.first()->Description.text() + u'"',
                QStringLiteral("Delete ") + taxWord + QStringLiteral(" Category")};
    }
    QStringList codes;
    for (const Tax_Rec* category : categories)
        codes << category->Code.text();
    return {QStringLiteral("Delete %1 %2 categories?").arg(categories.size()).arg(taxWord),
            QStringLiteral("Are you sure you want to delete ") + taxWord + QStringLiteral(" categories ") +
                codes.join(QStringLiteral(", ")) + u'?',
            QStringLiteral("Delete ") + taxWord + QStringLiteral(" Categories")};
}

// The order of the tests decides the wording: a selection that is both in use and holds the
// default reads "(Active)". An empty selection gets the plain singular caption, disabled.
ActionState TaxDeleteAction(const QString& taxWord, const TaxSelection& selection)
{
    const QString one = taxWord + QStringLiteral(" category");
    const QString many = taxWord + QStringLiteral(" categories");
    const QString what = selection.state == 2 ? many : one;
    if (selection.state == 0)
        return {false, QStringLiteral("Delete ") + one};
    if (selection.inUse)
        return {false, QStringLiteral("Can't delete ") + what + QStringLiteral(" (Active)")};
    // New document lines take the default category's code: it must always
    // name a category.
    if (selection.holdsDefault)
        return {false, QStringLiteral("Can't delete ") + what + QStringLiteral(" (Default)")};
    return {true, QStringLiteral("Delete ") + what};
}

bool TaxSetDefaultEnabled(const Company_Rec& company, const Tax_Rec* selected)
{
    return selected && !IsDefaultCategory(company, *selected);
}

// Judges each category by itself and keeps the order: of A, B and C with only B in use, and none
// the default, A and C are returned.
QList<const Tax_Rec*> DeletableCategories(const Company_Rec& company, const QList<const Tax_Rec*>& categories,
                                          const QSet<qint32>& inUse)
{
    QList<const Tax_Rec*> free;
    for (const Tax_Rec* category : categories)
        if (!inUse.contains(category->LRN) && !IsDefaultCategory(company, *category))
            free << category;
    return free;
}

} // namespace qm
