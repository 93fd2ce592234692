/*
 * Checks the tax categories, payment terms and default tax code that a country number yields. The
 * tax lookup takes the time as an argument, so both sides of a rate change can be tested without
 * setting a clock. Tax lists are flattened to text and compared whole, while terms are checked
 * field by field.
 */
#include "store/country_defaults.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Joins the entries in list order, so one comparison catches a missing, extra or reordered
// category as well as a wrong field; an empty list gives an empty string.
QString describe(const QList<TaxDefault>& list)
{
    QStringList parts;
    for (const auto& t : list)
        parts << QStringLiteral("%1|%2|%3").arg(t.code, t.description).arg(t.rate);
    return parts.join(QLatin1Char(';'));
}

} // namespace

TEST(CountryDefaults, TaxCategoriesEitherSideOfTheRateDates)
{
    struct Case
    {
        int country;
        QString word;
        QDateTime now;
        const char* expected;
    };
    // Rates are in thousandths of a percent: 12.5% is 12500. For country 1 the last second of 30
    // September 2010 still gives 12500, and midnight gives 15000.
    const Case cases[] = {
        {0, QStringLiteral("GST"), QDateTime(QDate(2009, 1, 1), QTime(12, 0)),
         "G|GST @ 10.0%|10000;I|Input Taxed|0;F|GST Free|0"},
        {1, QStringLiteral("GST"), QDateTime(QDate(2010, 9, 30), QTime(23, 59, 59)),
         "G|GST @ 12.5%|12500;E|Exempt|0;Z|Zero Rated|0"},
        {1, QStringLiteral("GST"), QDateTime(QDate(2010, 10, 1), QTime(0, 0)),
         "G|GST @ 15.0%|15000;E|Exempt|0;Z|Zero Rated|0"},
        {2, QStringLiteral("VAT"), QDateTime(QDate(2011, 1, 3), QTime(23, 59)),
         "S|Standard Rate VAT (17.5%)|17500;R|Reduced Rate VAT (5.0%)|5000;Z|Zero Rated (0%)|0;E|Exempt "
         "(0%)|0;"
         "O|Outside Scope (0%)|0"},
        {2, QStringLiteral("VAT"), QDateTime(QDate(2011, 1, 4), QTime(0, 0)),
         "S|Standard Rate VAT (20.0%)|20000;R|Reduced Rate VAT (5.0%)|5000;Z|Zero Rated (0%)|0;E|Exempt "
         "(0%)|0;"
         "O|Outside Scope (0%)|0"},
        {3, QStringLiteral("GST"), QDateTime(QDate(2020, 1, 1), QTime(0, 0)), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(DefaultTaxCategories(c.country, c.word, c.now)), QString::fromLatin1(c.expected))
            << c.country << " " << c.now.toString(Qt::ISODate).toStdString();
}

TEST(CountryDefaults, TermsAndDefaultCode)
{
    const auto nz = DefaultPaymentTerms(CountryNewZealand);
    // Stops the test here on a wrong size, since indexing past the end of the list is invalid.
    ASSERT_EQ(nz.size(), 2);
    EXPECT_EQ(nz[0].code, QStringLiteral("N20"));
    EXPECT_EQ(nz[0].type, 2);
    EXPECT_EQ(nz[0].dueDay, 20);
    EXPECT_EQ(nz[0].description, QStringLiteral("Due 20th of the following month"));
    EXPECT_EQ(nz[1].code, QStringLiteral("N7D"));
    for (int country : {0, 2}) {
        const auto terms = DefaultPaymentTerms(country);
        ASSERT_EQ(terms.size(), 1);
        EXPECT_EQ(terms[0].code, QStringLiteral("N7D"));
        // With type 0 dueDay counts days, here 7; with type 2 above it is a day of the following
        // month.
        EXPECT_EQ(terms[0].type, 0);
        EXPECT_EQ(terms[0].dueDay, 7);
        EXPECT_EQ(terms[0].description, QStringLiteral("Due in 7 days"));
    }
    EXPECT_TRUE(DefaultPaymentTerms(5).isEmpty());
    EXPECT_EQ(DefaultTaxCode(0), QStringLiteral("G"));
    EXPECT_EQ(DefaultTaxCode(1), QStringLiteral("G"));
    EXPECT_EQ(DefaultTaxCode(2), QStringLiteral("S"));
    // A null QString equals an empty one, so either passes.
    EXPECT_EQ(DefaultTaxCode(3), QString());
}
