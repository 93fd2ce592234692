#pragma once

#include "settings/rtti.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

namespace qm {

class IniFile;

// Writes an object's properties as the keys of one section and reads them
// back. Nested objects, string lists and collections get sub-sections named
// section + "\" + property name. The storage operations are virtual; the
// INI implementation is TclIniSerializer.
class TclAbstractSerializer
{
public:
    virtual ~TclAbstractSerializer() = default;

    virtual QString ExtractPath(const QString& path) const;
    virtual QString JoinPath(const QString& section, const QString& name) const;
    virtual QString ExtractName(const QString& path) const;
    virtual void BeginSection(const QString& section);
    virtual void EraseSection(const QString& section) = 0;
    virtual bool SectionExists(const QString& section) const = 0;
    virtual bool ValueExists(const QString& section, const QString& key) const = 0;
    virtual void WriteString(const QString& section, const QString& key, const QString& text) = 0;
    virtual void WriteDateTime(const QString& section, const QString& key, const QDateTime& value) = 0;
    virtual void WriteTime(const QString& section, const QString& key, const QTime& value) = 0;
    virtual void WriteDate(const QString& section, const QString& key, const QDate& value) = 0;
    virtual void WriteFloat(const QString& section, const QString& key, double value, bool single) = 0;
    virtual void WriteInteger(const QString& section, const QString& key, int value) = 0;
    virtual QString ReadString(const QString& section, const QString& key) const = 0;
    virtual QDateTime ReadDateTime(const QString& section, const QString& key) const = 0;
    virtual QTime ReadTime(const QString& section, const QString& key) const = 0;
    virtual QDate ReadDate(const QString& section, const QString& key) const = 0;
    virtual double ReadFloat(const QString& section, const QString& key) const = 0;
    virtual int ReadInteger(const QString& section, const QString& key) const = 0;

    void SerializeFrom(const TrtObjectRef& object, const QString& section);
    // Answers the names of the properties that had neither a key nor a
    // sub-section; those keep the value they had.
    QStringList DeserializeTo(const TrtObjectRef& object, const QString& section);

    // The section holds exactly the object's current values afterwards.
    virtual void DoSerializeFrom(const TrtWrapper& source, const QString& section);
    virtual QStringList DoDeserializeTo(const TrtWrapper& target, const QString& section);

private:
    void serializeObject(const TrtWrapper& parent, const TrtProperty& property, const QString& subSection);
    void deserializeObject(const TrtWrapper& parent, const TrtProperty& property, const QString& subSection);
};

// Numbers, dates and times are written in one fixed form (C-locale numbers,
// ISO 8601 dates and times) so a file reads the same on every workstation.
class TclIniSerializer : public TclAbstractSerializer
{
public:
    explicit TclIniSerializer(IniFile& file) : file_(file) {}

    void EraseSection(const QString& section) override;
    bool SectionExists(const QString& section) const override;
    bool ValueExists(const QString& section, const QString& key) const override;
    void WriteString(const QString& section, const QString& key, const QString& text) override;
    void WriteDateTime(const QString& section, const QString& key, const QDateTime& value) override;
    void WriteTime(const QString& section, const QString& key, const QTime& value) override;
    void WriteDate(const QString& section, const QString& key, const QDate& value) override;
    void WriteFloat(const QString& section, const QString& key, double value, bool single) override;
    void WriteInteger(const QString& section, const QString& key, int value) override;
    QString ReadString(const QString& section, const QString& key) const override;
    QDateTime ReadDateTime(const QString& section, const QString& key) const override;
    QTime ReadTime(const QString& section, const QString& key) const override;
    QDate ReadDate(const QString& section, const QString& key) const override;
    double ReadFloat(const QString& section, const QString& key) const override;
    int ReadInteger(const QString& section, const QString& key) const override;

private:
    IniFile& file_;
};

// Erases the section of the INI file and writes every writable property of
// Source into it (the file is created when missing).
void SaveObjToIniFile(const TrtObjectRef& source, const QString& fileName, const QString& section);
void SaveObjToIniFile(const TrtWrapper& source, const QString& fileName, const QString& section);

// Loads Target from the section; answers the properties that were missing.
// A text naming no value of an enumeration or set raises
// EPropertyConvertError, leaving the properties before it loaded.
QStringList LoadObjFromIniFile(const TrtObjectRef& target, const QString& fileName, const QString& section);

} // namespace qm
