#pragma once

// The program around labels, envelopes and statements: the report tests'
// company and services, plus the application and envelope settings.

#include "output/labels/envelope_settings.h"
#include "output/labels/starting_label_form.h"
#include "output/report_fixture.h"
#include "settings/app_settings.h"
#include "settings/debug_trace.h"
#include "store/customer_list.h"
#include "store/item_list.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

namespace qm::test {

struct LabelEnvelopeFixture : OutputFixture
{
    TApplicationSettings appSettings;
    ServiceInstall<TApplicationSettings> appSettingsInstall{appSettings};
    TEnvelopeSettings envelopeSettings{[this] { return appIni(); }};
    ServiceInstall<TEnvelopeSettings> envelopeSettingsInstall{envelopeSettings};

    LabelEnvelopeFixture() { SetTestingSwitch(false); }
    ~LabelEnvelopeFixture() { SetTestingSwitch(false); }

    QString appIni() const { return dir.filePath(QStringLiteral("Qmark.INI")); }

    TCustomer* customer(const char* code) const { return system.Customers().FindByCode(QLatin1String(code)); }
    Item_Rec* item(const char* code) const { return system.Items().FindByCode(QLatin1String(code)); }

    // Puts the customers into a view (in code order, as every view keeps them).
    void fill(TCustomerView& view, std::initializer_list<const char*> codes) const
    {
        for (const char* code : codes)
            view.Add(customer(code));
    }
};

// Answers the next dialog, which must be the starting-label dialog, with the
// values given and "&Print"; the dialog's own check decides. A null copies
// leaves the copies as shown.
inline void answerStartingLabel(ScriptedResponder& answers, int firstLabel, std::optional<int> copies = {},
                                std::optional<bool> street = {}, QString* caption = nullptr)
{
    answers.pushDialog([=](QDialog& dialog) {
        auto& form = dynamic_cast<TGetStartingLabelForm&>(dialog);
        if (caption)
            *caption = form.windowTitle();
        form.seFirstLabel()->setValue(firstLabel);
        if (copies)
            form.seCopies()->setValue(*copies);
        if (street)
            form.cbAddress()->setCurrentIndex(*street ? 1 : 0);
        form.setResult(mrNone);
        form.okButton()->click();
        return form.result();
    });
}

} // namespace qm::test
