#pragma once

// A data folder of the test's own with one company ("Harbour") opened and
// its settings loaded, so that the style folders, the last-style keys and
// the company INI are real files in a temporary folder.

#include "settings/location_fixture.h"

#include "frame/scripted_responder.h"
#include "platform/ini_file.h"
#include "platform/service.h"
#include "settings/settings_runtime.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qmtest {

class StyleFixture : public ::testing::Test
{
protected:
    static constexpr const char* kGuid = "{5A3C9E10-0000-4000-8000-00000000C0DE}";

    StyleFixture()
    {
        folder = where.root() + QStringLiteral("Harbour/");
        QDir().mkpath(folder);
        where.companies.AddCompany(QStringLiteral("Harbour"), QString::fromLatin1(kGuid), folder);
        runtime.Start({QStringLiteral("qmark")});
        where.dirs->SetCurrentFolder(QStringLiteral("Harbour"));
        runtime.iniFileSettings().Last_Company = QString::fromLatin1(kGuid);
        runtime.CompanyOpened();
    }

    QString templates() const { return where.root() + QStringLiteral("Templates/"); }
    QString companyIni() const { return folder + QStringLiteral("QMARK.INI"); }

    static void write(const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(file.left(file.lastIndexOf(u'/')));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    Locations where;
    QString folder;
    qm::SettingsRuntime runtime;
    qm::ScriptedResponder answers;
    qm::ServiceInstall<qm::DialogResponder> answersInstall{answers};
};

} // namespace qmtest
