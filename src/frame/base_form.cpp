/*
 * Sets the dialog font at construction, before child widgets inherit it.
 */
#include "frame/base_form.h"

#include "frame/dialog_font.h"

namespace qm {

TBaseForm::TBaseForm(QWidget* parent) : QDialog(parent)
{
    QFont f = font();
    SetDialogFont(f);
    setFont(f);
}

} // namespace qm
