#pragma once

#include "frame/modal_base_form.h"

#include <functional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace qm {

// The base of the master-data dialogs. Its Save button takes the focus
// before the checks run, so every editor has handed over its text; a failed
// check shows its hint under the field and keeps the dialog open. The key
// that opened the dialog from a grid may still be held down: its repeats
// never reach the dialog, so they cannot confirm it.
class TMasterDataDialog : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TMasterDataDialog(QWidget* parent = nullptr);

    // Prepares the dialog as it is about to be shown (mode, captions, rows)
    // and runs it modally.
    int Run();

    // The hint under the control, lines broken at "\r".
    void ShowHint(QWidget* control, const QString& text);

protected:
    // Decides what depends on the dialog's content as it is shown; runs
    // before every showing.
    virtual void PrepareToShow() {}

    QFormLayout* form() const { return form_; }
    // A captioned row of the form; the caption's accelerator focuses the field.
    QLabel* AddRow(const QString& caption, QWidget* field);
    // A trimmed editor loses the blanks at both ends when it is left.
    static void TrimOnExit(QLineEdit* editor);
    // Letters typed into the editor turn to capitals where they stand.
    static void UpperCaseAsTyped(QLineEdit* editor);

    // The row of the chart code: the code (capitals as typed, trimmed when
    // left) and the button beside it that, like F2 anywhere in the dialog,
    // runs lookUp to choose an account.
    struct ChartCodeRow
    {
        QWidget* row = nullptr;
        QLineEdit* code = nullptr;
        QToolButton* lookUp = nullptr;
    };
    ChartCodeRow AddChartCodeRow(const QString& codeName, std::function<void()> lookUp);
    // Every editor in the dialog's way of posting its text before a check.
    void TakeFocusForSave();

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void filterChildren();

    QFormLayout* form_ = nullptr;
};

} // namespace qm
