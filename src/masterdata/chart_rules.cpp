#include "masterdata/chart_rules.h"

#include "store/chart_list.h"

namespace qm {

bool AccountCodeExists(const TChart& chart, const QString& code)
{
    // The look-up cuts a longer text to the field's capacity first, so the
    // found account is compared once more in full.
    const Account_Rec* account = chart.FindByCode(code);
    return account && account->Account_Code.text() == code;
}

int AccountIndexIgnoringCase(const TChart& chart, const QString& code)
{
    for (int i = 0; i < chart.Count(); ++i)
        if (chart.At(i)->Account_Code.text().compare(code, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace qm
