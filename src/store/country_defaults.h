#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace qm {

// Countries a company can belong to; the company record keeps the number.
enum : quint8 { CountryAustralia = 0, CountryNewZealand = 1, CountryUnitedKingdom = 2 };

// One tax category or payment terms entry a new company starts with.
struct TaxDefault
{
    QString code;
    QString description;
    qint64 rate; // thousandths of a per cent
};

struct TermsDefault
{
    QString code;
    quint8 type;
    qint32 dueDay;
    QString description;
};

// The country's tax categories in the order they are added. The standard
// rates changed on a known day (New Zealand 1 October 2010, United Kingdom
// 4 January 2011); which one a new company gets depends on the moment given.
QList<TaxDefault> DefaultTaxCategories(int country, const QString& taxWord, const QDateTime& now);

// The code of the category new documents use by default ("G" or "S"; empty
// for an unknown country).
QString DefaultTaxCode(int country);

QList<TermsDefault> DefaultPaymentTerms(int country);

} // namespace qm
