#include "settings/app_settings.h"

#include "platform/service.h"
#include "platform/ini_file.h"
#include "settings/debug_trace.h"
#include "settings/ini_serializer.h"

#include <QFileInfo>

namespace qm {

void TApplicationSettings::CompanyOpened(const QString& companyIniFileName)
{
    CompanyClosing();
    const TDebugOptions debug = Debug_Options;
    *this = TApplicationSettings();
    Debug_Options = debug;
    companyIni_ = companyIniFileName;
    if (companyIni_.isEmpty() || !QFileInfo::exists(companyIni_))
        return;
    IniFile file(companyIni_);
    TclIniSerializer serializer(file);
    // One property at a time: a value edited by hand into nonsense keeps its
    // default without costing the options after it, which the exit save
    // would otherwise overwrite with defaults.
    const TrtWrapper all{TrtObjectRef(*this)};
    QStringList names;
    for (int i = 0; i < all.Count(); ++i)
        names.append(all.Properties(i).PropName());
    for (const QString& name : names) {
        if (name == QLatin1String("Debug_Options"))
            continue;
        QStringList others = names;
        others.removeAll(name);
        try {
            (void)serializer.DoDeserializeTo(TrtWrapper(TrtObjectRef(*this), {}, others), SectionName());
        } catch (const EPropertyConvertError& e) {
            DebugMsg(QStringLiteral("TApplicationSettings: ") + e.message());
        }
    }
}

void TApplicationSettings::CompanyClosing()
{
    Save();
    companyIni_.clear();
}

void TApplicationSettings::Save() const
{
    if (companyIni_.isEmpty() || !QFileInfo::exists(companyIni_))
        return;
    SaveObjToIniFile(*this, companyIni_, SectionName());
}

TApplicationSettings& GetApplicationSettings()
{
    return service<TApplicationSettings>();
}

} // namespace qm
