#include "app/runtime.h"

#include "app/company_in_use.h"
#include "frame/child_form.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "settings/debug_trace.h"
#include "store/company_open.h"

#include <QScopeGuard>


namespace qm {

void CheckWrappers(TCompanyListManager& companies)
{
    for (const auto& item : companies.List()) {
        if (item->DataVersion != 0)
            continue;
        // A file that cannot be converted is left as it was (with a trace)
        // and start-up goes on with the others.
        (void)ConvertOldCompanyFile(*item);
    }
}

void StoreCompanyAccess::RescanCompanies()
{
    companies_.SetOnChange(&CheckWrappers);
    companies_.Refresh();
}

void StoreCompanyAccess::SetCurrentCompany(const QString& guid) { companies_.SetCurrent(guid); }

void StoreCompanyAccess::ReadAheadLastCompany()
{
    // The company list is left to the rescan at the window's first showing.
    const QString dataFile = companies_.GuessDataFile(GetIniFileSettings().Last_Company);
    if (!dataFile.isEmpty()) system_.ReadAhead(dataFile);
}

QString StoreCompanyAccess::LoadCompany()
{
    quitChosen_ = false;
    // Whichever company opens, the reading ahead has done its part.
    const auto dropReadAhead = qScopeGuard([this] { system_.DropReadAhead(); });
    for (;;) {
        try {
            (void)qm::LoadCompany(system_, QString(), QString());
            return {};
        } catch (const TCompanyInUseException& e) {
            // The company is open elsewhere and is saved over meanwhile:
            // what was read of it ahead is not held while the user answers.
            system_.DropReadAhead();
            switch (AskCompanyInUse(e.message())) {
            case CompanyInUseChoice::Wait:
                // However the wait ends (free, timed out or cancelled), the
                // company is tried again, and the question comes back while
                // it is still in use.
                if (const TCompanyListItem* wanted = companies_.FindByGUID(e.key()))
                    (void)WaitForCompany(*wanted);
                companies_.SetCurrent(e.key());
                break;
            case CompanyInUseChoice::ChooseAnother:
                if (const QString key = ChooseCompany(companies_, e.key()); !key.isEmpty())
                    companies_.SetCurrent(key);
                break;
            case CompanyInUseChoice::Quit:
                quitChosen_ = true;
                return {};
            }
        } catch (const TDBSystemException& e) {
            return e.message();
        }
    }
}

void StoreCompanyAccess::SaveCurrentCompany() { system_.SaveCurrentCompany(false); }

Runtime::Runtime(const QString& exePath, const QString& version)
    : appInfo_(exePath, version),
      dirs_(exePath),
      iniSettings_(dirs_.GetAppIniFileName()),
      companySettings_(&CurrentCompanySettingsFileName),
      help_(dirs_.ExeFolder(), dirs_.ExeName()),
      branding_(dirs_.ExeFolder(), dirs_.ExeName())
{
    iniSettings_.Load();
    SetBrandingLogoSource(&BrandingLogo);
}

Runtime::~Runtime()
{
    Finish();
    SetBrandingLogoSource(nullptr);
}

QString Runtime::OpenLockFile()
{
    const QString failure = locks_.Start(dirs_.GetLockFileName());
    lockFileOpen_ = failure.isEmpty();
    return failure;
}

void Runtime::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    // Each step on its own: a settings file that cannot be written must not
    // keep the lock file open or the others unwritten.
    Guarded([] { ReleaseCompanyLock(); });
    Guarded([this] { appSettings_.CompanyClosing(); });
    Guarded([this] { iniSettings_.Save(); });
    Guarded([this] { profiler_.Finish(); });
    if (lockFileOpen_)
        locks_.Finish();
    lockFileOpen_ = false;
}

} // namespace qm
