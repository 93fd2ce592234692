/*
 * Builds and runs the dialog that edits the envelope settings. Fill copies settings into the
 * controls, Input reads the controls as they stand, Validate checks them, and Store writes them
 * back. Choosing a printer reloads the bins and fonts, and choosing a unit converts the offsets;
 * both reactions are held off by filling_ while Fill works. The test page and OK both validate
 * before the shared settings are touched, but only OK leads to a save.
 */
#include "output/labels/envelope_settings_form.h"

#include "frame/help.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "output/labels/envelopes.h"
#include "platform/ini_file.h"
#include "platform/printers.h"
#include "platform/service.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace qm {

namespace {

constexpr int EnvelopeSettingsHelp = 92;

// The index of a text in a fixed list, or -1 (nothing shown).
void selectText(QComboBox* box, const QString& text)
{
    // An empty or unknown text gives -1, which clears the selection, so a caller can test
    // currentIndex to see whether the text was found. The match is on the whole text and minds the
    // case.
    box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// An offset as typed; a text that is no number gives NaN, which the check
// refuses.
double offsetValue(const QLineEdit* edit)
{
    bool ok = false;
    // The conversion uses the C locale whatever the system is set to: "12.5" is accepted, while
    // "12,5" and an empty field give NaN.
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

QString AutomaticBinName()
{
    return QStringLiteral("Automatic");
}

// Only the fixed lists are filled here; printers, bins and fonts stay empty until Fill is called.
// The signals are connected last, so adding the first items does not set off the handlers.
TEnvelopeSettingsForm::TEnvelopeSettingsForm(QWidget* parent) : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("TEnvelopeSettingsForm"));
    setWindowTitle(QStringLiteral("Envelope Printing"));
    SetHelpContext(this, EnvelopeSettingsHelp);

    auto* group = new QGroupBox(QStringLiteral("Settings"), lcForm());
    const auto combo = [group](const char* name, const char* hint) {
        auto* box = new QComboBox(group);
        box->setObjectName(QLatin1String(name));
        box->setToolTip(QLatin1String(hint));
        return box;
    };
    ePrinter_ = combo("ePrinter", "Select the printer you want to use for envelopes.");
    ePaperBin_ = combo("ePaperBin", "Select the paper bin where the envelopes are loaded.");
    ePaperSize_ = combo("ePaperSize", "Select the size of the paper or envelope in that bin.");
    // The readable name is shown and the key rides along as item data; Fill finds the entry by
    // that key and Store saves it.
    for (QPageSize::PageSizeId id : EnvelopePaperSizes())
        ePaperSize_->addItem(QPageSize::name(id), QPageSize::key(id));
    eOrientation_ = combo("eOrientation", "What paper orientation do you need for envelopes?");
    eOrientation_->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    eFont_ = combo("eFont", "What font do you want to use for envelope printing?");
    eFontSize_ = new QSpinBox(group);
    eFontSize_->setObjectName(QStringLiteral("eFontSize"));
    // Zero can be entered, but the check accepts 1 to 99 only.
    eFontSize_->setRange(0, 99);
    eFontSize_->setToolTip(QStringLiteral("Choose a font size, 12 is a good value."));
    eUnits_ = combo("eUnits", "Select the units of measurement for the adjustments below.");
    eUnits_->addItems(EnvelopeUnits());
    eOffsetY_ = new QLineEdit(group);
    eOffsetY_->setObjectName(QStringLiteral("eOffsetY"));
    eOffsetY_->setToolTip(QStringLiteral("Enter a vertical offset value for the address."));
    eOffsetX_ = new QLineEdit(group);
    eOffsetX_->setObjectName(QStringLiteral("eOffsetX"));
    eOffsetX_->setToolTip(QStringLiteral("Enter a horizontal offset value for the address."));
    for (QLineEdit* edit : {eOffsetY_, eOffsetX_}) {
        // Eight characters are just enough for the largest offset as OffsetText writes it,
        // "999.0000".
        edit->setMaxLength(8);
        edit->setAlignment(Qt::AlignRight);
    }

    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Printer:"), ePrinter_);
    form->addRow(QStringLiteral("Paper Bin:"), ePaperBin_);
    form->addRow(QStringLiteral("Paper Size:"), ePaperSize_);
    form->addRow(QStringLiteral("Orientation:"), eOrientation_);
    form->addRow(QStringLiteral("Font:"), eFont_);
    form->addRow(QStringLiteral("Size:"), eFontSize_);
    form->addRow(QStringLiteral("Measurement Units:"), eUnits_);
    form->addRow(QStringLiteral("Y Offset:"), eOffsetY_);
    form->addRow(QStringLiteral("X Offset:"), eOffsetX_);

    cxDefault_ = new QCheckBox(QStringLiteral("Always use the default printer for Envelopes"), lcForm());
    cxDefault_->setObjectName(QStringLiteral("cxDefault"));
    btnTestPage_ = new QPushButton(QStringLiteral("&Print Test Page"), lcForm());
    btnTestPage_->setObjectName(QStringLiteral("btnTestPage"));

    auto* layout = new QVBoxLayout(lcForm());
    layout->addWidget(group);
    layout->addWidget(cxDefault_);
    layout->addWidget(btnTestPage_, 0, Qt::AlignLeft);
    layout->addStretch(1);
    setMinimumWidth(440);

    connect(ePrinter_, &QComboBox::currentTextChanged, this, [this](const QString& printer) {
        if (!filling_)
            fillPrinterLists(printer);
    });
    connect(eUnits_, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            unitsChanged();
    });
    connect(btnTestPage_, &QPushButton::clicked, this, [this] { Guarded([this] { btnTestPageClick(); }); });
    connect(this, &TModalBaseForm::helpRequested, this, [this] { ShowHelpContext(HelpContext(this)); });
}

void TEnvelopeSettingsForm::fillPrinterLists(const QString& printer)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Printers& printers = service<Printers>();
    // Without a printer chosen, the lists are those of the printer the
    // system prints on.
    const QString shown = printer.isEmpty() ? printers.defaultPrinterName() : printer;
    // The current choices are read before the lists are cleared, so they can be selected again if
    // the new printer offers them too.
    const QString bin = ePaperBin_->currentText();
    const QString font = eFont_->currentText();
    QStringList bins = shown.isEmpty() ? QStringList() : printers.binNames(shown);
    // A printer that reports no bins still gets one entry, so a bin can be selected and the check
    // for an empty bin passes.
    if (bins.isEmpty())
        bins.append(AutomaticBinName());
    ePaperBin_->clear();
    ePaperBin_->addItems(bins);
    selectBin(bin);
    eFont_->clear();
    eFont_->addItems(printers.fontNames(shown));
    // If the new printer lacks the font, nothing is selected and the check will ask for one;
    // unlike the bin, no substitute is chosen.
    selectText(eFont_, font);
    QApplication::restoreOverrideCursor();
}

void TEnvelopeSettingsForm::selectBin(const QString& wanted)
{
    selectText(ePaperBin_, wanted);
    // Done when the wanted bin was found, or when there is no entry to fall back on.
    if (ePaperBin_->currentIndex() >= 0 || ePaperBin_->count() == 0)
        return;
    const Printers& printers = service<Printers>();
    // The same fallback as in fillPrinterLists, so the default bin is asked of the printer whose
    // bins are listed.
    const QString printer = ePrinter_->currentText().isEmpty() ? printers.defaultPrinterName() : ePrinter_->currentText();
    selectText(ePaperBin_, printers.defaultBinName(printer));
    if (ePaperBin_->currentIndex() < 0)
        ePaperBin_->setCurrentIndex(0);
}

void TEnvelopeSettingsForm::Fill(const TEnvelopeSettings& s)
{
    // Clearing and selecting below emit change signals. Without the flag, selecting the unit would
    // convert the offset texts left from an earlier fill, and each printer change would reload the
    // lists.
    filling_ = true;
    const Printers& printers = service<Printers>();
    ePrinter_->clear();
    ePrinter_->addItems(printers.printerNames());
    selectText(ePrinter_, s.Printer_Name);
    // Without a saved printer that is still there, the one the system
    // prints on is proposed.
    if (ePrinter_->currentIndex() < 0)
        selectText(ePrinter_, printers.defaultPrinterName());
    // A saved font the printer does not offer is not shown; a saved bin it
    // does not offer gives way to the printer's own.
    ePaperBin_->clear();
    eFont_->clear();
    // The lists depend on the printer, so this has to come after the printer is selected and
    // before the saved bin and font are looked up. The boxes were emptied first so that no earlier
    // choice is carried over.
    fillPrinterLists(ePrinter_->currentText());
    selectBin(s.Printer_Bin);
    selectText(eFont_, s.Font_Name);
    selectText(eOrientation_, s.Paper_Orientation);
    // Going through EnvelopePaperSize turns an unknown key into A4 and a differently cased one
    // into the standard spelling, so findData can match it.
    const int paper = ePaperSize_->findData(EnvelopePaperSize(s.Paper_Size).key());
    ePaperSize_->setCurrentIndex(paper >= 0 ? paper : 0);
    eFontSize_->setValue(s.Font_Height == 0 ? 10 : s.Font_Height);
    selectText(eUnits_, s.Measurement_Unit);
    // Taken from the box rather than from the settings, so it names the unit really shown, or is
    // empty when the saved one is unknown.
    lastUnit_ = eUnits_->currentText();
    eOffsetY_->setText(OffsetText(s.Y_Start_Position));
    eOffsetX_->setText(OffsetText(s.X_Start_Position));
    cxDefault_->setChecked(s.UseDefaultPrinter);
    filling_ = false;
}

EnvelopeInput TEnvelopeSettingsForm::Input() const
{
    EnvelopeInput in;
    in.printer = ePrinter_->currentText();
    in.bin = ePaperBin_->currentText();
    in.orientation = eOrientation_->currentText();
    in.font = eFont_->currentText();
    in.fontSize = eFontSize_->value();
    in.unit = eUnits_->currentText();
    in.x = offsetValue(eOffsetX_);
    in.y = offsetValue(eOffsetY_);
    return in;
}

// Copies without checking, so Validate has to pass first; an offset that is no number would
// otherwise be stored as NaN.
void TEnvelopeSettingsForm::Store(TEnvelopeSettings& s) const
{
    const EnvelopeInput in = Input();
    s.Printer_Name = in.printer;
    s.Printer_Bin = in.bin;
    s.Paper_Orientation = in.orientation;
    s.Paper_Size = ePaperSize_->currentData().toString();
    s.Font_Name = in.font;
    s.Font_Height = in.fontSize;
    s.Measurement_Unit = in.unit;
    s.X_Start_Position = in.x;
    s.Y_Start_Position = in.y;
    s.UseDefaultPrinter = cxDefault_->isChecked();
}

QWidget* TEnvelopeSettingsForm::controlOf(EnvelopeField field) const
{
    switch (field) {
    case EnvelopeField::Printer:
        return ePrinter_;
    case EnvelopeField::Bin:
        return ePaperBin_;
    case EnvelopeField::Orientation:
        return eOrientation_;
    case EnvelopeField::Font:
        return eFont_;
    case EnvelopeField::FontSize:
        return eFontSize_;
    case EnvelopeField::Units:
        return eUnits_;
    case EnvelopeField::OffsetX:
        return eOffsetX_;
    case EnvelopeField::OffsetY:
        return eOffsetY_;
    }
    // Reached only by a value outside the enumeration, as the cases cover all its names.
    return ePrinter_;
}

bool TEnvelopeSettingsForm::Validate()
{
    if (const auto problem = CheckEnvelopeInput(Input())) {
        msgHint()->ShowMsg(controlOf(problem->field), problem->message);
        return false;
    }
    return true;
}

void TEnvelopeSettingsForm::unitsChanged()
{
    const QString unit = eUnits_->currentText();
    for (QLineEdit* edit : {eOffsetY_, eOffsetX_}) {
        const double value = offsetValue(edit);
        // A text that is no number stays for the check to point at.
        if (value == value)
            edit->setText(OffsetText(ConvertOffset(value, lastUnit_, unit)));
    }
    // Updated after both fields, since they are converted from the old unit: "95.0000" in mm
    // becomes "9.5000" on a change to cm, and the next change then starts from cm.
    lastUnit_ = unit;
}

void TEnvelopeSettingsForm::btnTestPageClick()
{
    if (!Validate())
        return;
    // PrintEnvelope reads the shared settings and not the controls, so they are stored first. As
    // the check guarantees a printer name, PrintEnvelope does not open this dialog a second time.
    Store(GetEnvelopeSettings());
    (void)PrintEnvelope(nullptr);
}

void TEnvelopeSettingsForm::OkClicked()
{
    // While the check fails the base class does not get the OK, and the hint shows what to
    // correct.
    if (Validate())
        TModalBaseForm::OkClicked();
}

bool EditEnvelopeSettings()
{
    TEnvelopeSettings& settings = GetEnvelopeSettings();
    TEnvelopeSettingsForm form;
    form.Fill(settings);
    form.SizeToFit();
    if (form.Execute() != mrOk) {
        // Without a file this restores the defaults, whose printer name is empty, so the next
        // envelope asks for the set-up again.
        settings.Load();
        return false;
    }
    form.Store(settings);
    // A failed write is reported but still counts as OK, because the shared settings already hold
    // the new values.
    try {
        settings.Save();
    } catch (const IniFileError& e) {
        // The settings serve this run all the same.
        ShowErrorMessage(e.text());
    }
    return true;
}

} // namespace qm
