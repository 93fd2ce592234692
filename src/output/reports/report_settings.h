#pragma once

#include "output/pages/text_measure.h"

#include <QFlags>
#include <QObject>
#include <QString>

namespace qm {

// A font of the report settings as the settings file keeps it: a sub-section
// of its own with these keys.
class TReportFont
{
    Q_GADGET
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(TFontStyles Style READ style WRITE setStyle)

public:
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    TReportFont() = default;
    TReportFont(const QString& name, int size, TFontStyles style) : Name(name), Size(size), Style(style) {}

    int Color = 0; // black
    QString Name = QStringLiteral("Arial");
    int Size = 8;
    TFontStyles Style;

    // moc handles flag properties only through functions.
    TFontStyles style() const { return Style; }
    void setStyle(TFontStyles s) { Style = s; }
    bool operator==(const TReportFont&) const = default;

    OutputFont toOutputFont() const;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TReportFont::TFontStyles)

// The page and font settings of one report, kept in an INI file per report
// title in the Reports folder of the data root, section "Report Details".
// One instance serves every report (ReportSettings); it remembers the title
// it was last loaded for, so a report of the same title again reuses what is
// in memory.
class TReportSettings
{
    Q_GADGET
    Q_PROPERTY(QString ReportName MEMBER ReportName)
    Q_PROPERTY(QString PrinterName MEMBER PrinterName)
    Q_PROPERTY(double PageWidthInches MEMBER PageWidthInches)
    Q_PROPERTY(double PageLengthInches MEMBER PageLengthInches)
    Q_PROPERTY(qm::TReportFont StandardFont MEMBER StandardFont)
    Q_PROPERTY(qm::TReportFont HeadingFont MEMBER HeadingFont)
    Q_PROPERTY(qm::TReportFont PageHeaderFont MEMBER PageHeaderFont)

public:
    static QString SectionName() { return QStringLiteral("Report Details"); }

    TReportSettings() { SetDefaults(); }

    // Nothing when the name (in that folder) is the one loaded last;
    // otherwise the defaults, then the file folder + name + ".INI" when it
    // exists. folder ends in "/".
    void Load(const QString& name, const QString& folder);
    // Writes every setting to folder + ReportName + ".INI"; raises
    // "TReportSettings.Save error, ReportName is blank!" without a name.
    void Save();
    void SetDefaults();
    // Forgets what was loaded, so the next Load reads the file again.
    void Forget();

    QString ReportName;
    QString PrinterName;
    // Kept and stored; reports are laid out on A4.
    double PageWidthInches = 8.25;
    double PageLengthInches = 11.7;
    TReportFont StandardFont;
    TReportFont HeadingFont;
    TReportFont PageHeaderFont;

private:
    QString loadedName_;
    QString folder_;
    bool loaded_ = false;
};

// The settings of the report being built, made on first use.
TReportSettings& ReportSettings();

} // namespace qm
