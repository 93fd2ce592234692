#pragma once

#include <QDialog>

namespace qm {

// A top-level form in the dialog font.
class TBaseForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr);
};

} // namespace qm
