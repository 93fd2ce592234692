#pragma once

#include "frame/modal_base_form.h"

class QComboBox;
class QListWidget;

namespace qm {

// The style editor's dialog for opening a style and for saving one under a
// new name. Open lists the styles of the chosen type; Save As takes a free
// name, refused (with a hint under the name) when it is empty, holds "/" or
// "\" or starts with ".".
class TSaveStyleAsFrm : public TModalBaseForm
{
    Q_OBJECT
public:
    enum class Mode { Open, SaveAs };

    TSaveStyleAsFrm(Mode mode, int type, const QString& styleName, QWidget* parent = nullptr);

    // The chosen name: the list's selected style (Open) or the typed name
    // (Save As), and the chosen type.
    QString StyleName() const;
    int StyleType() const;

    QListWidget* lbStylenames() const { return lbStylenames_; }
    QComboBox* cbStylename() const { return cbStylename_; }
    QComboBox* cbStyletype() const { return cbStyletype_; }

protected:
    void OkClicked() override;

private:
    void fillStyles();

    Mode mode_;
    QListWidget* lbStylenames_ = nullptr;
    QComboBox* cbStylename_ = nullptr;
    QComboBox* cbStyletype_ = nullptr;
};

} // namespace qm
