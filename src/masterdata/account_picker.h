#pragma once

#include "frame/modal_base_form.h"

#include <QString>

namespace qm {

class ScreenRegistry;
class TChildPages;
class TDBSystem;
class TRzChildForm;

// A modal dialog whose pages host child screens; the program keeps one for
// the whole run, and its one page is the chart screen, which makes it the
// account picker.
class TChildFormDialog : public TModalBaseForm
{
    Q_OBJECT
public:
    // Creates the chart screen ("ChartForm" of the registry) on a page of its
    // own, listed in the system object, so the chart's change messages reach
    // it from now on.
    TChildFormDialog(const ScreenRegistry& screens, TDBSystem* system, QWidget* parent = nullptr);

    // The screen registered under the name, made the dialog's active page
    // (the dialog itself is not shown); null when there is none.
    TRzChildForm* ShowPage(const QString& name);

    // Lets the user pick an account, the one with the given code (ignoring
    // case) pre-selected. True with the chosen account's code in result;
    // false with result the given code when the user cancels or chooses
    // nothing.
    bool SelectAccountCode(const QString& code, QString& result);

    TChildPages* pcPages() const { return pages_; }

private:
    TChildPages* pages_ = nullptr;
};

} // namespace qm
