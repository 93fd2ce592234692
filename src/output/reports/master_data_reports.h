#pragma once

// The lists of tax categories and payment terms, and the chart balances.

#include "output/reports/report.h"

#include <QList>

namespace qm {

// "GST Category List" (or "VAT ..."): code, description and rate.
class TRptTaxCategories : public TReport
{
public:
    explicit TRptTaxCategories(const ReportContext& context);
};

// "Payment Terms List": code, description and the terms in words.
class TRptTerms : public TReport
{
public:
    explicit TRptTerms(const ReportContext& context);
};

// One account's share of what customers owed at a date.
struct ChartBalance
{
    QString code; // as printed: blanks removed
    Money total = 0;
};

// The part of every invoice still open at the as-at date, spread over the
// chart accounts of its lines (and, for a registered company, the accounts
// of their tax categories), ordered by code right-aligned in ten characters.
// An invoice with a zero total has nothing open to spread.
QList<ChartBalance> ChartBalancesAt(const TTollisSystem& system, Date asAt);

// "Chart Balances": the debtors' total as a debit against each account's
// share as a credit, and both totals.
class TRptChartBalances : public TReport
{
public:
    TRptChartBalances(const ReportContext& context, Date asAt);
};

} // namespace qm
