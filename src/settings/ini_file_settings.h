#pragma once

#include <QObject>
#include <QString>

namespace qm {

// Application-wide values in section "Application Settings" of the
// application INI in the data root.
class TIniFileSettings
{
    Q_GADGET
    Q_PROPERTY(QString Last_Company MEMBER Last_Company)
    Q_PROPERTY(int Country MEMBER Country)
    Q_PROPERTY(int Cutoff_Period MEMBER Cutoff_Period)

public:
    explicit TIniFileSettings(QString appIniFileName = {}) : fileName_(std::move(appIniFileName)) {}

    static QString SectionName() { return QStringLiteral("Application Settings"); }
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Loads the values when the file exists; a missing file leaves the defaults.
    void Load();
    // Writes the three keys, creating the file when it is missing.
    void Save() const;

    QString Last_Company; // GUID of the company last opened
    int Country = 0;      // of a new company: 0 Australia, 1 New Zealand, 2 United Kingdom
    int Cutoff_Period = 3;

    bool operator==(const TIniFileSettings&) const = default;

private:
    QString fileName_;
};

// The installed application INI settings of the run.
TIniFileSettings& GetIniFileSettings();

} // namespace qm
