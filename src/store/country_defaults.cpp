/*
 * Supplies the starting tax categories, default tax code and payment terms of a new company,
 * chosen by country number. The three functions share no state but must agree: the code
 * DefaultTaxCode gives has to be among the categories listed for that country. An unknown country
 * gets empty results.
 */
#include "store/country_defaults.h"

namespace qm {

QList<TaxDefault> DefaultTaxCategories(int country, const QString& taxWord, const QDateTime& now)
{
    switch (country) {
    case CountryAustralia:
        return {{QStringLiteral("G"), taxWord + QStringLiteral(" @ 10.0%"), 10000},
                {QStringLiteral("I"), QStringLiteral("Input Taxed"), 0},
                {QStringLiteral("F"), taxWord + QStringLiteral(" Free"), 0}};
    case CountryNewZealand: {
        // Midnight itself counts as raised, taken in the machine's local time zone. The one flag
        // picks both wording and rate, so they can't disagree: 12.5% goes with 12500, 15.0% with
        // 15000.
        const bool raised = now >= QDate(2010, 10, 1).startOfDay();
        return {{QStringLiteral("G"),
                 taxWord + (raised ? QStringLiteral(" @ 15.0%") : QStringLiteral(" @ 12.5%")),
                 raised ? 15000 : 12500},
                {QStringLiteral("E"), QStringLiteral("Exempt"), 0},
                {QStringLiteral("Z"), QStringLiteral("Zero Rated"), 0}};
    }
    case CountryUnitedKingdom: {
        // As for New Zealand, only the standard rate follows the date; the reduced rate is 5000
        // either way.
        const bool raised = now >= QDate(2011, 1, 4).startOfDay();
        return {{QStringLiteral("S"),
                 QStringLiteral("Standard Rate ") + taxWord +
                     (raised ? QStringLiteral(" (20.0%)") : QStringLiteral(" (17.5%)")),
                 raised ? 20000 : 17500},
                {QStringLiteral("R"), QStringLiteral("Reduced Rate ") + taxWord + QStringLiteral(" (5.0%)"),
                 5000},
                {QStringLiteral("Z"), QStringLiteral("Zero Rated (0%)"), 0},
                {QStringLiteral("E"), QStringLiteral("Exempt (0%)"), 0},
                {QStringLiteral("O"), QStringLiteral("Outside Scope (0%)"), 0}};
    }
    default:
        return {};
    }
}

QString DefaultTaxCode(int country)
{
    switch (country) {
    case CountryAustralia:
    case CountryNewZealand:
        return QStringLiteral("G");
    case CountryUnitedKingdom:
        return QStringLiteral("S");
    default:
        return QString();
    }
}

QList<TermsDefault> DefaultPaymentTerms(int country)
{
    const TermsDefault sevenDays{QStringLiteral("N7D"), 0, 7, QStringLiteral("Due in 7 days")};
    switch (country) {
    case CountryAustralia:
    case CountryUnitedKingdom:
        return {sevenDays};
    case CountryNewZealand:
        // The meaning of dueDay depends on type: with 2 it is a day of the next month, with 0 a
        // count of days.
        return {{QStringLiteral("N20"), 2, 20, QStringLiteral("Due 20th of the following month")}, sevenDays};
    default:
        return {};
    }
}

} // namespace qm
