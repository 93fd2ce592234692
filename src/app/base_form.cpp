/*
 * Passes the dialog's font through SetDialogFont before derived constructors add widgets.
 */
#include "app/base_form.h"

#include "app/dialog_font.h"

namespace qm {

TBaseForm::TBaseForm(QWidget* parent) : QDialog(parent)
{
    QFont f = font();
    SetDialogFont(f);
    setFont(f);
}

} // namespace qm
