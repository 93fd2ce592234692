/*
 * Holds the envelope settings in memory, reads and writes them as one INI section, and supplies
 * the unit, paper and input rules the dialog works with. GetEnvelopeSettings hands out one shared
 * object and loads it on first use, so a change made through that reference is seen by later
 * callers even before Save. Offsets are kept in the unit the user chose and become inches only
 * through OffsetInches.
 */
#include "output/labels/envelope_settings.h"

#include "platform/service.h"
#include "settings/dir_manager.h"
#include "settings/ini_serializer.h"

#include <QFileInfo>

#include <cmath>

namespace qm {

namespace {

QString applicationIniFileName()
{
    // Without a directory manager the name is empty; Load then stays with the defaults and Save
    // writes nothing.
    return hasService<TDirManager>() ? GetDirManager().GetAppIniFileName() : QString();
}

} // namespace

// An empty std::function would throw when called, so it is replaced by the application's own
// source here and FileName needs no test.
TEnvelopeSettings::TEnvelopeSettings(FileNameSource fileNameSource)
    : fileNameSource_(fileNameSource ? std::move(fileNameSource) : FileNameSource(&applicationIniFileName))
{
}

QString TEnvelopeSettings::FileName() const
{
    return fileNameSource_();
}

void TEnvelopeSettings::SetDefaults()
{
    // A DL envelope fed long edge first, the address where a window or a
    // hand would put it: the set-up starts from what most users print on.
    Printer_Name.clear();
    Printer_Bin.clear();
    Paper_Orientation = QStringLiteral("Landscape");
    Paper_Size = QPageSize::key(QPageSize::EnvelopeDL);
    // Both offsets are in the unit set below: 95 mm is about 3.74 inches and 45 mm about 1.77.
    // Changing the default unit means converting these two numbers as well.
    X_Start_Position = 95;
    Y_Start_Position = 45;
    Font_Name = QStringLiteral("Liberation Sans");
    Font_Height = 12;
    Measurement_Unit = QStringLiteral("mm");
    UseDefaultPrinter = false;
}

void TEnvelopeSettings::Load()
{
    // Starting from the defaults also drops unsaved values, which is what the dialog relies on
    // when it is cancelled.
    SetDefaults();
    // Set even when no file exists, otherwise GetEnvelopeSettings would load again at each call
    // and wipe values that are only in memory.
    loaded_ = true;
    const QString fileName = FileName();
    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
        (void)LoadObjFromIniFile(*this, fileName, SectionName());
}

void TEnvelopeSettings::Save()
{
    const QString fileName = FileName();
    if (fileName.isEmpty())
        return;
    SaveObjToIniFile(*this, fileName, SectionName());
}

bool TEnvelopeSettings::operator==(const TEnvelopeSettings& o) const
{
    // Compares the stored values only; the file name source and the loaded flag do not count. The
    // offsets are compared exactly. A new setting has to be added here too.
    return Printer_Name == o.Printer_Name && Printer_Bin == o.Printer_Bin && Paper_Orientation == o.Paper_Orientation
           && Paper_Size == o.Paper_Size && X_Start_Position == o.X_Start_Position
           && Y_Start_Position == o.Y_Start_Position && Font_Name == o.Font_Name && Font_Height == o.Font_Height
           && Measurement_Unit == o.Measurement_Unit && UseDefaultPrinter == o.UseDefaultPrinter;
}

TEnvelopeSettings& GetEnvelopeSettings()
{
    TEnvelopeSettings& settings = service<TEnvelopeSettings>();
    if (!settings.Loaded())
        settings.Load();
    return settings;
}

QStringList EnvelopeUnits()
{
    return {QStringLiteral("Inches"), QStringLiteral("cm"), QStringLiteral("mm")};
}

double UnitFactor(const QString& from, const QString& to)
{
    const QStringList units = EnvelopeUnits();
    if (!units.contains(from) || !units.contains(to))
        return 0;
    if (from == to)
        return 1;
    // Equal units have returned above, so two candidates for `from` are left in each branch.
    if (to == QLatin1String("Inches"))
        return from == QLatin1String("cm") ? 0.3937008 : 0.03937008;
    if (to == QLatin1String("cm"))
        return from == QLatin1String("Inches") ? 2.54 : 0.1;
    return from == QLatin1String("Inches") ? 25.4 : 10;
}

double ConvertOffset(double value, const QString& from, const QString& to)
{
    // Going through the text makes the value the same as the one shown: 95 mm times 0.03937008 is
    // 3.7401576, which becomes 3.7402 inches.
    return OffsetText(value * UnitFactor(from, to)).toDouble();
}

double OffsetInches(double value, const QString& unit)
{
    if (unit == QLatin1String("mm"))
        return value / 25.4;
    if (unit == QLatin1String("cm"))
        return value / 2.54;
    return value;
}

QString OffsetText(double value)
{
    QString text = QString::asprintf("%.4f", value);
    // No "-0.0000" for a value that rounds to nothing.
    if (text == QLatin1String("-0.0000"))
        text = QStringLiteral("0.0000");
    return text;
}

QList<QPageSize::PageSizeId> EnvelopePaperSizes()
{
    return {QPageSize::A4,         QPageSize::EnvelopeDL,  QPageSize::EnvelopeC5, QPageSize::EnvelopeC6,
            QPageSize::EnvelopeC4, QPageSize::Envelope10, QPageSize::Letter};
}

QPageSize EnvelopePaperSize(const QString& key)
{
    // Case is ignored, and the returned size is built from the list's own id, so its key has the
    // standard spelling whatever was stored.
    for (QPageSize::PageSizeId id : EnvelopePaperSizes())
        if (QPageSize::key(id).compare(key, Qt::CaseInsensitive) == 0)
            return QPageSize(id);
    return QPageSize(QPageSize::A4);
}

std::optional<EnvelopeProblem> CheckEnvelopeInput(const EnvelopeInput& in)
{
    // The first failure ends the check, so the order of these tests decides which field the user
    // is sent to.
    if (in.printer.isEmpty())
        return EnvelopeProblem{EnvelopeField::Printer, QStringLiteral(" Please select a printer")};
    if (in.bin.isEmpty())
        return EnvelopeProblem{EnvelopeField::Bin, QStringLiteral(" Please select a paper bin")};
    if (in.orientation.isEmpty())
        return EnvelopeProblem{EnvelopeField::Orientation, QStringLiteral(" Please select an orientation")};
    if (in.font.isEmpty())
        return EnvelopeProblem{EnvelopeField::Font, QStringLiteral(" Please select a font")};
    if (in.fontSize < 1 || in.fontSize > 99)
        return EnvelopeProblem{EnvelopeField::FontSize, QStringLiteral(" Please select a font size between 1 and 99")};
    // A unit matters only once an offset is above zero. NaN is not above zero, so a bad text
    // passes here and is caught by the range tests below.
    if (in.unit.isEmpty() && (in.y > 0 || in.x > 0))
        return EnvelopeProblem{EnvelopeField::Units, QStringLiteral(" Please choose the units")};
    // NaN fails both comparisons, so a text that is no number is refused too.
    if (!(in.x >= 0 && in.x <= 999))
        return EnvelopeProblem{EnvelopeField::OffsetX, QStringLiteral(" Please choose an X offset between 0 and 999")};
    if (!(in.y >= 0 && in.y <= 999))
        return EnvelopeProblem{EnvelopeField::OffsetY, QStringLiteral(" Please choose a Y offset between 0 and 999")};
    return std::nullopt;
}

} // namespace qm
