/*
 * Ties one company's INI values to whichever company is open now. GetCompanySettings runs
 * EnsureCurrent on each call, which compares the name from fileNameSource_ with loadedFrom_ and
 * loads again when they differ. An empty name stands for no company: Load then gives defaults and
 * Save writes nothing.
 */
#include "settings/company_settings.h"

#include "platform/service.h"
#include "settings/dir_manager.h"
#include "settings/ini_serializer.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

TCompanySettings::TCompanySettings(FileNameSource fileNameSource)
    : fileNameSource_(fileNameSource ? std::move(fileNameSource) : FileNameSource(&CurrentCompanySettingsFileName))
{
}

QString TCompanySettings::GetFileName() const
{
    return fileNameSource_();
}

void TCompanySettings::Load()
{
    // Cleared before the file is looked for, so a company without one does not inherit the
    // previous company's folder.
    Last_Report_Folder.clear();
    loadedFrom_ = GetFileName();
    // Set even when no file exists; otherwise EnsureCurrent would load on every call.
    loaded_ = true;
    if (!loadedFrom_.isEmpty() && QFileInfo::exists(loadedFrom_))
        (void)LoadObjFromIniFile(*this, loadedFrom_, SectionName());
}

void TCompanySettings::Save()
{
    const QString fileName = GetFileName();
    if (fileName.isEmpty())
        return;
    SaveObjToIniFile(*this, fileName, SectionName());
    loadedFrom_ = fileName;
    loaded_ = true;
}

void TCompanySettings::EnsureCurrent()
{
    if (!loaded_ || GetFileName() != loadedFrom_)
        Load();
}

QString CurrentCompanySettingsFileName()
{
    if (!hasService<TDirManager>())
        return QString();
    const QString dataFile = GetDirManager().GetDataFileName();
    if (dataFile.isEmpty())
        return QString();
    const QFileInfo info(dataFile);
    if (!info.dir().exists())
        return QString();
    return info.dir().filePath(QStringLiteral("COMPANY.INI"));
}

TCompanySettings& GetCompanySettings()
{
    TCompanySettings& settings = service<TCompanySettings>();
    settings.EnsureCurrent();
    return settings;
}

} // namespace qm
