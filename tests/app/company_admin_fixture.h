#pragma once

// A data root of its own with companies in it, the services that opening,
// adding and deleting companies use, scripted answers to every dialog, and a
// stand-in main window that keeps the messages posted to it.

#include "app/company_admin.h"
#include "frame/messages.h"
#include "frame/scripted_responder.h"
#include "platform/byte_range_lock.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/company_list.h"
#include "settings/file_locks.h"
#include "settings/ini_file_settings.h"
#include "settings/location_fixture.h"
#include "store/company_open.h"
#include "store/fake_system_host.h"
#include "store/tollis_system.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QObject>

#include <functional>

namespace qm::test {

// Keeps the numbers of the program messages posted to it.
class PostBox : public QObject
{
public:
    QList<int> posted;
    // Delivers what is queued and gives the numbers received so far.
    QList<int> take()
    {
        QCoreApplication::sendPostedEvents(this);
        return posted;
    }

protected:
    bool event(QEvent* e) override
    {
        if (const ProgramMessage* m = AsProgramMessage(e)) {
            posted << m->number();
            return true;
        }
        return QObject::event(e);
    }
};

struct AdminFixture
{
    qmtest::Locations places;
    TApplicationSettings appSettings;
    ServiceInstall<TApplicationSettings> appInstall{appSettings};
    TIniFileSettings iniSettings;
    ServiceInstall<TIniFileSettings> iniInstall{iniSettings};
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 30))};
    ServiceInstall<Clock> clockInstall{clock};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> answersInstall{answers};
    TTollisSystem system;
    FakeSystemHost host;
    PostBox mainWindow;
    int leaveQuestions = 0;
    bool leaveAnswer = true;
    int saves = 0;
    QStringList endedWith; // the texts the program was ended with
    CompanyAdministration admin{system, places.companies, *places.dirs, &mainWindow, nullptr,
                                CompanyAdministration::Hooks{[this] {
                                                                 ++leaveQuestions;
                                                                 return leaveAnswer;
                                                             },
                                                             [this] { ++saves; },
                                                             [this](const QString& text) { endedWith << text; }}};

    AdminFixture()
    {
        system.SetHost(&host);
        host.onBroadcast = nullptr;
    }
    ~AdminFixture()
    {
        ReleaseCompanyLock();
        system.SetHost(nullptr);
    }

    TCompanyListManager& list() { return places.companies; }

    // A company with a data file, named, in the next free folder; the
    // details dialog of a new company is answered by the host.
    QString makeCompany(const QString& name)
    {
        const QString key = list().AddCompany(name, QString(), QString());
        TCompanyListItem* item = list().FindByGUID(key);
        list().SetCurrent(key);
        TTollisSystem fresh(key);
        fresh.Company().Company_Name.setText(name);
        item->DataVersion = CurrentDataVersion;
        InitNewCompany(fresh);
        CreateDefaultTaxAndTerms(fresh);
        fresh.SaveCurrentCompany(false);
        list().SetCurrent(QString());
        return key;
    }

    // Opens the company as the program does.
    void open(const QString& key)
    {
        list().SetCurrent(key);
        (void)LoadCompany(system, key, QString());
    }

    QString folderOf(const QString& key) { return list().FindByGUID(key)->Folder; }

    int broadcasts(quint32 message) const
    {
        int n = 0;
        for (const Delivery& d : host.deliveries)
            n += d.message == message;
        return n;
    }
};

// Another workstation: its own opening of the lock file.
struct OtherWorkstation
{
    ByteRangeLockFile file;
    explicit OtherWorkstation(const QString& lockFile)
    {
        if (!file.open(lockFile))
            throw std::runtime_error("lock file");
    }
    bool take(const TCompanyListItem& item)
    {
        return file.lock(LockOffset(LockTypeCompanyFile, item.LockReference())) ==
               ByteRangeLockFile::Attempt::Taken;
    }
};

} // namespace qm::test
