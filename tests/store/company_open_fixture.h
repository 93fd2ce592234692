#pragma once

// A data root of its own with the services that opening a company uses, a
// main window that answers the company details dialog, and a maker of company
// data files of any data version.

#include "platform/clock.h"
#include "settings/app_settings.h"
#include "settings/company_list.h"
#include "settings/ini_file_settings.h"
#include "settings/location_fixture.h"
#include "store/company_fixture.h"
#include "store/company_open.h"
#include "store/fake_system_host.h"
#include "store/tollis_system.h"

#include <QDir>

namespace qm::test {

// Confirms the details dialog by naming the company, or cancels it.
class DetailsHost : public FakeSystemHost
{
  public:
    explicit DetailsHost(TTollisSystem& system) : system_(system) {}
    bool editCompanyDetails(const QString& presetName) override
    {
        events << QStringLiteral("details ") + presetName;
        if (!detailsAnswer) return false;
        system_.Company().Company_Name.setText(companyName);
        return true;
    }
    QString companyName = QStringLiteral("Acme Pty Ltd");

  private:
    TTollisSystem& system_;
};

struct OpenFixture
{
    qmtest::Locations places;
    TApplicationSettings appSettings;
    ServiceInstall<TApplicationSettings> appInstall{appSettings};
    TIniFileSettings iniSettings;
    ServiceInstall<TIniFileSettings> iniInstall{iniSettings};
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 30))};
    ServiceInstall<Clock> clockInstall{clock};
    TTollisSystem system;
    DetailsHost host{system};

    OpenFixture() { system.SetHost(&host); }
    ~OpenFixture() { ReleaseCompanyLock(); }

    QString root() const { return places.root(); }
    QString dataFile(const QString& folder) const { return root() + folder + QStringLiteral("/QMARK.DB"); }
    TCompanyListManager& list() { return places.companies; }
};

// The company block of a listed company.
class BlockPlace : public CompanyPlace
{
  public:
    BlockPlace(QString guid, QString name) : guid_(std::move(guid)), name_(std::move(name)) {}
    bool IsListed(const QString& key) override { return key == guid_; }
    QByteArray CompanyBlock(const QString&) override
    {
        TCompanyListItem item;
        item.GUID = guid_;
        item.CompanyName = name_;
        item.DataVersion = CurrentDataVersion;
        item.EncodeHeader();
        return item.Header;
    }
    QString OpenFirstAvailable() override { return guid_; }
    CompanyFileNames FileNames() override { return {}; }

  private:
    QString guid_;
    QString name_;
};

// The bytes of a data file of the given version holding the company of the
// builder: versions up to 8 carry no company block.
inline QByteArray DataFileOfVersion(TTollisSystem& company, qint32 version, const QString& guid)
{
    BlockPlace place(guid, company.Company().Company_Name.text());
    company.SetPlace(&place);
    TIOStream stream;
    company.Save(stream);
    company.SetPlace(nullptr);
    QByteArray bytes = stream.Bytes();
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((quint32(version) >> (8 * i)) & 0xFF);
    if (version <= LastVersionWithoutBlock) bytes.remove(12, 512);
    return WithCRC(bytes);
}

} // namespace qm::test
