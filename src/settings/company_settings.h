#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace qm {

// Per-company values in "COMPANY.INI" of the company's folder, section
// "Company Settings".
class TCompanySettings
{
    Q_GADGET
    Q_PROPERTY(QString Last_Report_Folder MEMBER Last_Report_Folder)

public:
    // fileNameSource names the COMPANY.INI of the company open now, or gives
    // an empty text when no company folder is there.
    using FileNameSource = std::function<QString()>;
    explicit TCompanySettings(FileNameSource fileNameSource = {});

    static QString SectionName() { return QStringLiteral("Company Settings"); }

    // The COMPANY.INI of the current company when its folder exists; empty otherwise.
    QString GetFileName() const;
    // Defaults, then the values of the current company's file when it exists.
    void Load();
    // Writes into the current company's file (when there is one).
    void Save();
    // Loads again when the company changed since the last load, so one
    // company's values never reach another company's file.
    void EnsureCurrent();

    QString Last_Report_Folder;

private:
    FileNameSource fileNameSource_;
    QString loadedFrom_;
    bool loaded_ = false;
};

// "COMPANY.INI" in the folder of the current company's data file of the
// installed directory manager; empty when there is no company folder.
QString CurrentCompanySettingsFileName();

// The installed company settings, loaded for the company open now.
TCompanySettings& GetCompanySettings();

} // namespace qm
