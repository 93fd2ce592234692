#pragma once

// "Envelope Printing": the envelope printer, its paper, the font and where
// the address goes, with a test envelope.

#include "frame/modal_base_form.h"
#include "output/labels/envelope_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qm {

class TEnvelopeSettingsForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TEnvelopeSettingsForm(QWidget* parent = nullptr);

    // Fills the controls from the settings.
    void Fill(const TEnvelopeSettings& settings);
    // The controls' values into the settings (the paper, the font and the
    // offsets as shown).
    void Store(TEnvelopeSettings& settings) const;
    EnvelopeInput Input() const;
    // The check of OK and of the test page: false with the hint shown.
    bool Validate();

    QComboBox* ePrinter() const { return ePrinter_; }
    QComboBox* ePaperBin() const { return ePaperBin_; }
    QComboBox* ePaperSize() const { return ePaperSize_; }
    QComboBox* eOrientation() const { return eOrientation_; }
    QComboBox* eFont() const { return eFont_; }
    QSpinBox* eFontSize() const { return eFontSize_; }
    QComboBox* eUnits() const { return eUnits_; }
    QLineEdit* eOffsetY() const { return eOffsetY_; }
    QLineEdit* eOffsetX() const { return eOffsetX_; }
    QCheckBox* cxDefault() const { return cxDefault_; }
    QPushButton* btnTestPage() const { return btnTestPage_; }
    const QString& RememberedUnit() const { return lastUnit_; }

    // "&Print Test Page": when the values pass, into the shared settings
    // (not saved) and the test envelope printed.
    void btnTestPageClick();

protected:
    void OkClicked() override;

private:
    void fillPrinterLists(const QString& printer);
    // Shows `wanted` when the printer offers it, else the printer's default
    // bin, else its first.
    void selectBin(const QString& wanted);
    void unitsChanged();
    QWidget* controlOf(EnvelopeField field) const;

    QComboBox* ePrinter_;
    QComboBox* ePaperBin_;
    QComboBox* ePaperSize_;
    QComboBox* eOrientation_;
    QComboBox* eFont_;
    QSpinBox* eFontSize_;
    QComboBox* eUnits_;
    QLineEdit* eOffsetY_;
    QLineEdit* eOffsetX_;
    QCheckBox* cxDefault_;
    QPushButton* btnTestPage_;
    QString lastUnit_;
    bool filling_ = false;
};

// The dialog over the shared settings: OK stores and saves them (true);
// Cancel reads them back from the file, undoing what a test page stored.
bool EditEnvelopeSettings();

// The bin shown for a printer that reports no paper source: the printer
// then takes its own.
QString AutomaticBinName();

} // namespace qm
