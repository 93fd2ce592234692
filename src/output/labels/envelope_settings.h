#pragma once

// The envelope printer and where the address goes on the envelope: section
// "Envelope Settings" of the application INI, with the rules of the dialog
// that edits them (unit conversion and checks) kept apart from any window.

#include <QObject>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qm {

class TEnvelopeSettings
{
    Q_GADGET
    Q_PROPERTY(QString Printer_Name MEMBER Printer_Name)
    Q_PROPERTY(QString Printer_Bin MEMBER Printer_Bin)
    Q_PROPERTY(QString Paper_Orientation MEMBER Paper_Orientation)
    Q_PROPERTY(QString Paper_Size MEMBER Paper_Size)
    Q_PROPERTY(double X_Start_Position MEMBER X_Start_Position)
    Q_PROPERTY(double Y_Start_Position MEMBER Y_Start_Position)
    Q_PROPERTY(QString Font_Name MEMBER Font_Name)
    Q_PROPERTY(int Font_Height MEMBER Font_Height)
    Q_PROPERTY(QString Measurement_Unit MEMBER Measurement_Unit)
    Q_PROPERTY(bool UseDefaultPrinter MEMBER UseDefaultPrinter)

public:
    // fileNameSource names the application INI; by default the directory
    // manager's.
    using FileNameSource = std::function<QString()>;
    explicit TEnvelopeSettings(FileNameSource fileNameSource = {});

    static QString SectionName() { return QStringLiteral("Envelope Settings"); }

    QString FileName() const;
    // The defaults, then the section when the file exists.
    void Load();
    // Writes the section (creating the file when it is missing); raises
    // IniFileError when it cannot be written.
    void Save();
    void SetDefaults();
    bool Loaded() const { return loaded_; }

    QString Printer_Name;        // empty: no envelope printer set up yet
    QString Printer_Bin;         // a paper source of that printer
    QString Paper_Orientation;   // "Portrait" or "Landscape"; empty prints landscape
    QString Paper_Size = QStringLiteral("A4"); // a paper key as QPageSize names it ("A4", "EnvDL"...)
    double X_Start_Position = 0; // in the measurement unit
    double Y_Start_Position = 0;
    QString Font_Name;
    int Font_Height = 0;         // points; 0 until set (the dialog offers 10)
    QString Measurement_Unit;    // "Inches", "cm" or "mm"; empty means inches
    bool UseDefaultPrinter = false;

    bool operator==(const TEnvelopeSettings& o) const;

private:
    FileNameSource fileNameSource_;
    bool loaded_ = false;
};

// The settings of the run, loaded on first use.
TEnvelopeSettings& GetEnvelopeSettings();

// The units of the offsets, in the dialog's order.
QStringList EnvelopeUnits();
// The factor that turns an offset in one unit into the other; 1 from a unit
// to itself, 0 when either is none of the three.
double UnitFactor(const QString& from, const QString& to);
// The offset in the new unit, rounded to four decimals as the dialog shows it.
double ConvertOffset(double value, const QString& from, const QString& to);
// An offset in inches; any unit but "mm" and "cm" counts as inches.
double OffsetInches(double value, const QString& unit);
// "%.4f".
QString OffsetText(double value);

// The paper sizes offered for envelopes, in the dialog's order, and their
// texts; an unknown key counts as A4.
QList<QPageSize::PageSizeId> EnvelopePaperSizes();
QPageSize EnvelopePaperSize(const QString& key);

// The dialog's values and its check (for OK and the test page).
struct EnvelopeInput
{
    QString printer;
    QString bin;
    QString orientation;
    QString font;
    int fontSize = 0;
    QString unit;
    double x = 0;
    double y = 0;
};
enum class EnvelopeField { Printer, Bin, Orientation, Font, FontSize, Units, OffsetX, OffsetY };
struct EnvelopeProblem
{
    EnvelopeField field;
    QString message;
};
std::optional<EnvelopeProblem> CheckEnvelopeInput(const EnvelopeInput& input);

} // namespace qm
