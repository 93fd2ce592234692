/*
 * Holds the page and font settings of one report at a time and keeps them in an INI file named
 * after the report. Load fills the shared object and sets the name and folder from which Save
 * later builds its path, so it has to come first. Loading the same name and folder again keeps the
 * values in memory.
 */
#include "output/reports/report_settings.h"

#include "core/exception.h"
#include "settings/ini_serializer.h"

#include <QFileInfo>

namespace qm {

// Carries over family, size, bold and italic only; colour, underline and strikeout are left out.
OutputFont TReportFont::toOutputFont() const
{
    OutputFont f;
    f.family = Name;
    f.pointSize = Size;
    f.bold = Style.testFlag(fsBold);
    f.italic = Style.testFlag(fsItalic);
    return f;
}

void TReportSettings::SetDefaults()
{
    ReportName.clear();
    PrinterName.clear();
    PageWidthInches = 8.25;
    PageLengthInches = 11.7;
    StandardFont = TReportFont(QStringLiteral("Arial"), 8, {});
    HeadingFont = TReportFont(QStringLiteral("Arial"), 10, TReportFont::fsBold);
    PageHeaderFont = TReportFont(QStringLiteral("Arial"), 14, TReportFont::fsBold);
}

void TReportSettings::Forget()
{
    loaded_ = false;
    loadedName_.clear();
}

void TReportSettings::Load(const QString& name, const QString& folder)
{
    if (loaded_ && name == loadedName_ && folder == folder_)
        return;
    // Clears out the previous report's values, which would otherwise remain when the new report
    // has no file.
    SetDefaults();
    const QString file = folder + name + QStringLiteral(".INI");
    if (QFileInfo::exists(file)) {
        try {
            LoadObjFromIniFile(TrtObjectRef(*this), file, SectionName());
        } catch (const EPropertyConvertError&) {
            // A damaged settings file must not keep the report from printing.
            SetDefaults();
        }
    }
    loaded_ = true;
    loadedName_ = name;
    folder_ = folder;
    // Set last, because SetDefaults clears it and the file holds a ReportName of its own.
    ReportName = name;
}

void TReportSettings::Save()
{
    if (ReportName.isEmpty())
        throw Exception(QStringLiteral("TReportSettings.Save error, ReportName is blank!"));
    SaveObjToIniFile(TrtObjectRef(*this), folder_ + ReportName + QStringLiteral(".INI"), SectionName());
}

TReportSettings& ReportSettings()
{
    static TReportSettings settings;
    return settings;
}

} // namespace qm
