/*
 * Moves the application-wide settings between their object and one INI section; with an empty file
 * name both directions do nothing, so the name must be set first.
 */
#include "settings/ini_file_settings.h"

#include "platform/service.h"
#include "settings/ini_serializer.h"

#include <QFileInfo>

namespace qm {

void TIniFileSettings::Load()
{
    if (!fileName_.isEmpty() && QFileInfo::exists(fileName_))
        (void)LoadObjFromIniFile(*this, fileName_, SectionName());
}

void TIniFileSettings::Save() const
{
    if (!fileName_.isEmpty())
        SaveObjToIniFile(*this, fileName_, SectionName());
}

TIniFileSettings& GetIniFileSettings()
{
    return service<TIniFileSettings>();
}

} // namespace qm
