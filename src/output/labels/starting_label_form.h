#pragma once

// "Label Printing": where on the sheet a label run starts, how many copies
// of each label and which address goes on them.

#include "frame/modal_base_form.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace qm {

class TGetStartingLabelForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TGetStartingLabelForm(QWidget* parent = nullptr);

    QSpinBox* seFirstLabel() const { return seFirstLabel_; }
    QSpinBox* seCopies() const { return seCopies_; }
    QComboBox* cbAddress() const { return cbAddress_; }
    QWidget* liCopies() const { return liCopies_; }
    QWidget* liAddress() const { return liAddress_; }

protected:
    void OkClicked() override;

private:
    QSpinBox* seFirstLabel_;
    QSpinBox* seCopies_;
    QComboBox* cbAddress_;
    QWidget* liCopies_;
    QWidget* liAddress_;
};

// The dialog; true on "&Print" with firstLabel, copies and useStreet written
// back. The copies row shows with showCopies, the address row with
// showAddress ("Street" chosen when useStreet is set).
bool GetStartingLabel(int count, int& firstLabel, bool showCopies, bool& useStreet, bool showAddress, int helpContext,
                      int& copies);
// Item labels: the copies, no address.
bool GetStartingItemLabel(int count, int& firstLabel, int& copies, int helpContext);
// Address labels: the address, no copies.
bool GetStartingAddressLabel(int count, int& firstLabel, bool& useStreet, int helpContext);

} // namespace qm
