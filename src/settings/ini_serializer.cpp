/*
 * Walks an object's properties through run-time type information and writes each as a key of a
 * section, or reads it back. The abstract class holds the walk and its recursion into string
 * lists, nested objects and collections, which live in sub-sections; the INI class supplies the
 * storage and the text form of the values. Writing erases a section before filling it, while
 * reading changes just the properties that have a key or sub-section and answers the names of the
 * others. The free functions at the end open the file, and saving runs the whole walk inside one
 * batch that must be committed.
 */
#include "settings/ini_serializer.h"

#include "platform/ini_file.h"

#include <QSequentialIterable>

#include <charconv>

namespace qm {

namespace {

// Callers run this before they erase or read anything, so a null object raises while the section
// is still as it was.
void requireObject(bool present, const char* routine, const char* argument)
{
    if (!present)
        throw EAssertionFailed(QStringLiteral("%1: %2 cannot be nil").arg(QLatin1String(routine), QLatin1String(argument)));
}

// Numbering starts at Line0 and must have no gaps, because the reader stops at the first key it
// does not find.
QString lineKey(qsizetype n)
{
    return QStringLiteral("Line") + QString::number(n);
}

// For sub-section A\B and n = 2 this gives A\B\CItem2. Writer and reader both go through here, so
// the two stay in step.
QString itemSection(const TclAbstractSerializer& s, const QString& subSection, qsizetype n)
{
    return s.JoinPath(subSection, QStringLiteral("CItem") + QString::number(n));
}

// Marker key that gives even an empty collection a section of its own. On load that section is
// found and the target's collection is emptied, instead of being reported as missing and keeping
// its old items.
QString collectionKey()
{
    return QStringLiteral("rt_TCollection");
}

} // namespace

// Drops the last part: A\B\C gives A\B, and a path without a backslash gives an empty string.
QString TclAbstractSerializer::ExtractPath(const QString& path) const
{
    const qsizetype slash = path.lastIndexOf(u'\\');
    return slash < 0 ? QString() : path.left(slash);
}

QString TclAbstractSerializer::JoinPath(const QString& section, const QString& name) const
{
    return section + u'\\' + name;
}

QString TclAbstractSerializer::ExtractName(const QString& path) const
{
    // Without a backslash lastIndexOf gives -1, so mid starts at 0 and the whole path is the name.
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

// Does nothing by default; a storage that has to open a section before its first key can override
// it.
void TclAbstractSerializer::BeginSection(const QString&) {}

void TclAbstractSerializer::SerializeFrom(const TrtObjectRef& object, const QString& section)
{
    requireObject(!object.isNull(), "SerializeFrom", "Source");
    DoSerializeFrom(TrtWrapper(object), section);
}

QStringList TclAbstractSerializer::DeserializeTo(const TrtObjectRef& object, const QString& section)
{
    requireObject(!object.isNull(), "DoDeserializeTo", "Target");
    return DoDeserializeTo(TrtWrapper(object), section);
}

void TclAbstractSerializer::DoSerializeFrom(const TrtWrapper& source, const QString& section)
{
    requireObject(source.MetaClass() != nullptr, "DoSerializeFrom", "Source");
    requireObject(!source.Object().isNull(), "DoSerializeFrom", "Source wrapper's object");
    // Clears keys left by an earlier save, such as those of a property that no longer exists or is
    // now excluded.
    EraseSection(section);
    for (int i = 0; i < source.Count(); ++i) {
        const TrtProperty& p = source.Properties(i);
        // The reader skips read-only properties too, so they are neither stored nor reported as
        // missing.
        if (p.IsReadOnly())
            continue;
        const QString key = p.PropName();
        switch (p.Kind()) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkChar:
            WriteInteger(section, key, p.AsOrdinal());
            break;
        case TTypeKind::tkFloat: {
            const QVariant value = p.AsVariant();
            const QString typeName = p.FloatTypeName();
            // Dates and times share the float kind, so the type name decides the text form.
            // DoDeserializeTo must test the same names, or a date would be parsed as a number.
            if (typeName == QLatin1String("TDateTime"))
                WriteDateTime(section, key, value.toDateTime());
            else if (typeName == QLatin1String("TTime"))
                WriteTime(section, key, value.toTime());
            else if (typeName == QLatin1String("TDate"))
                WriteDate(section, key, value.toDate());
            else
                WriteFloat(section, key, value.toDouble(), value.metaType().id() == QMetaType::Float);
            break;
        }
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkString:
        case TTypeKind::tkSet:
            WriteString(section, key, p.AsString());
            break;
        case TTypeKind::tkClass:
            serializeObject(source, p, JoinPath(section, key));
            break;
        case TTypeKind::tkInt64:
        case TTypeKind::tkUnknown:
            break;
        }
    }
}

void TclAbstractSerializer::serializeObject(const TrtWrapper& parent, const TrtProperty& property,
                                            const QString& subSection)
{
    // For an object held by value, the child reference below points into this variant, which must
    // therefore live until the nested walk has returned.
    QVariant value = property.AsVariant();
    switch (property.ClassShape()) {
    case TClassShape::Strings: {
        EraseSection(subSection);
        BeginSection(subSection);
        const QStringList lines = value.toStringList();
        for (qsizetype n = 0; n < lines.size(); ++n)
            WriteString(subSection, lineKey(n), lines.at(n));
        break;
    }
    case TClassShape::Object: {
        TrtObjectRef child;
        // A QObject is reached through its pointer, whereas a value type is walked inside the
        // variant with the meta-object of its type.
        if (value.metaType().flags().testFlag(QMetaType::PointerToQObject))
            child = TrtObjectRef(value.value<QObject*>());
        else
            child = TrtObjectRef(value.metaType().metaObject(), value.data());
        if (child.isNull())
            return;
        EraseSection(subSection);
        BeginSection(subSection);
        // The parent's kinds and excluded names are handed down, so the same filter applies at
        // every depth.
        DoSerializeFrom(TrtWrapper(child, parent.Kinds(), parent.ExcludedNames()), subSection);
        break;
    }
    case TClassShape::Collection: {
        EraseSection(subSection);
        BeginSection(subSection);
        WriteString(subSection, collectionKey(), QStringLiteral("1"));
        // Removes the items of the previous save, up to the first number not found. When a
        // collection shrinks from 5 items to 2, CItem0 to CItem4 are erased here and CItem0 and
        // CItem1 written below; a leftover CItem2 would be read back as a third item.
        for (qsizetype n = 0; SectionExists(itemSection(*this, subSection, n)); ++n)
            EraseSection(itemSection(*this, subSection, n));
        QSequentialIterable items = value.view<QSequentialIterable>();
        const QMetaType itemType = items.metaContainer().valueMetaType();
        for (qsizetype n = 0; n < items.size(); ++n) {
            // The item is walked as a value inside this variant, so its type needs a meta-object
            // of its own.
            QVariant item = items.at(n);
            const QString section = itemSection(*this, subSection, n);
            EraseSection(section);
            BeginSection(section);
            DoSerializeFrom(TrtWrapper(TrtObjectRef(itemType.metaObject(), item.data()), parent.Kinds(),
                                       parent.ExcludedNames()),
                            section);
        }
        break;
    }
    case TClassShape::None:
        break;
    }
}

// Answers the missing names of this level alone; what the nested calls answer is dropped by
// deserializeObject. A missing property is not touched, so defaults set before the load survive.
QStringList TclAbstractSerializer::DoDeserializeTo(const TrtWrapper& target, const QString& section)
{
    requireObject(!target.Object().isNull(), "DoDeserializeTo", "Target");
    QStringList missing;
    for (int i = 0; i < target.Count(); ++i) {
        const TrtProperty& p = target.Properties(i);
        if (p.IsReadOnly())
            continue;
        const QString key = p.PropName();
        const QString subSection = JoinPath(section, key);
        // Plain values have a key and class values a sub-section, so one of the two is enough to
        // count as present.
        if (!ValueExists(section, key) && !SectionExists(subSection)) {
            missing.append(key);
            continue;
        }
        switch (p.Kind()) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkChar:
            p.SetOrdinal(ReadInteger(section, key));
            break;
        case TTypeKind::tkFloat: {
            const QString typeName = p.FloatTypeName();
            if (typeName == QLatin1String("TDateTime"))
                p.SetVariant(ReadDateTime(section, key));
            else if (typeName == QLatin1String("TTime"))
                p.SetVariant(ReadTime(section, key));
            else if (typeName == QLatin1String("TDate"))
                p.SetVariant(ReadDate(section, key));
            else
                p.SetFloat(ReadFloat(section, key));
            break;
        }
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkString:
        case TTypeKind::tkSet:
            p.SetString(ReadString(section, key));
            break;
        case TTypeKind::tkClass:
            deserializeObject(target, p, subSection);
            break;
        case TTypeKind::tkInt64:
        case TTypeKind::tkUnknown:
            break;
        }
    }
    return missing;
}

void TclAbstractSerializer::deserializeObject(const TrtWrapper& parent, const TrtProperty& property,
                                              const QString& subSection)
{
    // Starting from the current value lets a nested object keep those of its properties that the
    // section does not mention.
    QVariant value = property.AsVariant();
    switch (property.ClassShape()) {
    case TClassShape::Strings: {
        QStringList lines;
        // The size of the list is also the number of the next key. With Line0, Line1 and Line3 in
        // the file, two lines are loaded.
        while (ValueExists(subSection, lineKey(lines.size())))
            lines.append(ReadString(subSection, lineKey(lines.size())));
        property.SetVariant(lines);
        break;
    }
    case TClassShape::Object: {
        if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            QObject* child = value.value<QObject*>();
            // A QObject is filled in place and needs no write-back. A null pointer stays null, as
            // no child is created here.
            if (child)
                DoDeserializeTo(TrtWrapper(TrtObjectRef(child), parent.Kinds(), parent.ExcludedNames()), subSection);
            break;
        }
        DoDeserializeTo(TrtWrapper(TrtObjectRef(value.metaType().metaObject(), value.data()), parent.Kinds(),
                                   parent.ExcludedNames()),
                        subSection);
        // The nested load filled the copy in the variant, so without this step the target would
        // never see the values.
        property.SetVariant(value);
        break;
    }
    case TClassShape::Collection: {
        QSequentialIterable items = value.view<QSequentialIterable>();
        const QMetaSequence sequence = items.metaContainer();
        const QMetaType itemType = sequence.valueMetaType();
        // Empties the copy, not the target. If an item raises while loading, SetVariant below is
        // not reached and the target keeps its old collection.
        sequence.clear(items.mutableIterable());
        for (qsizetype n = 0; SectionExists(itemSection(*this, subSection, n)); ++n) {
            // A default-constructed item, so properties without a key hold the defaults of the
            // item type.
            QVariant item(itemType);
            DoDeserializeTo(TrtWrapper(TrtObjectRef(itemType.metaObject(), item.data()), parent.Kinds(),
                                       parent.ExcludedNames()),
                            itemSection(*this, subSection, n));
            // The container takes a copy of the item, so it is added after its properties are
            // loaded.
            sequence.addValue(items.mutableIterable(), item.constData());
        }
        property.SetVariant(value);
        break;
    }
    case TClassShape::None:
        break;
    }
}

void TclIniSerializer::EraseSection(const QString& section)
{
    file_.eraseSection(section);
}

bool TclIniSerializer::SectionExists(const QString& section) const
{
    return file_.sectionExists(section);
}

bool TclIniSerializer::ValueExists(const QString& section, const QString& key) const
{
    return file_.valueExists(section, key);
}

void TclIniSerializer::WriteString(const QString& section, const QString& key, const QString& text)
{
    file_.writeString(section, key, text);
}

void TclIniSerializer::WriteDateTime(const QString& section, const QString& key, const QDateTime& value)
{
    // An invalid value is stored as empty text, which parses back to an invalid one. Seconds are
    // the smallest unit kept: 10:15:30.250 comes back as 10:15:30.
    file_.writeString(section, key, value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
}

void TclIniSerializer::WriteTime(const QString& section, const QString& key, const QTime& value)
{
    file_.writeString(section, key, value.isValid() ? value.toString(QStringLiteral("HH:mm:ss")) : QString());
}

void TclIniSerializer::WriteDate(const QString& section, const QString& key, const QDate& value)
{
    file_.writeString(section, key, value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

void TclIniSerializer::WriteFloat(const QString& section, const QString& key, double value, bool single)
{
    // The shortest text that reads back to the same value, in C-locale form.
    char buffer[64];
    // A single-precision value is narrowed again before formatting, so 0.1f is written as 0.1 and
    // not as 0.10000000149011612. The shortest form of a double has at most 24 characters, so the
    // buffer cannot run out and the error code needs no check.
    const auto result = single ? std::to_chars(buffer, buffer + sizeof buffer, float(value))
                               : std::to_chars(buffer, buffer + sizeof buffer, value);
    file_.writeString(section, key, QString::fromLatin1(buffer, result.ptr - buffer));
}

void TclIniSerializer::WriteInteger(const QString& section, const QString& key, int value)
{
    file_.writeInteger(section, key, value);
}

QString TclIniSerializer::ReadString(const QString& section, const QString& key) const
{
    return file_.readString(section, key, QString());
}

QDateTime TclIniSerializer::ReadDateTime(const QString& section, const QString& key) const
{
    return QDateTime::fromString(ReadString(section, key), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QTime TclIniSerializer::ReadTime(const QString& section, const QString& key) const
{
    return QTime::fromString(ReadString(section, key), QStringLiteral("HH:mm:ss"));
}

QDate TclIniSerializer::ReadDate(const QString& section, const QString& key) const
{
    return QDate::fromString(ReadString(section, key), QStringLiteral("yyyy-MM-dd"));
}

double TclIniSerializer::ReadFloat(const QString& section, const QString& key) const
{
    bool ok = false;
    const double value = ReadString(section, key).toDouble(&ok);
    // The parse uses the C locale whatever the workstation's settings, so 1.5 is read as such,
    // while 1,5 fails and gives 0.
    return ok ? value : 0.0;
}

int TclIniSerializer::ReadInteger(const QString& section, const QString& key) const
{
    return file_.readInteger(section, key, 0);
}

void SaveObjToIniFile(const TrtObjectRef& source, const QString& fileName, const QString& section)
{
    requireObject(!source.isNull(), "SaveObjToIniFile", "Source");
    SaveObjToIniFile(TrtWrapper(source), fileName, section);
}

void SaveObjToIniFile(const TrtWrapper& source, const QString& fileName, const QString& section)
{
    IniFile file(fileName);
    IniFile::Batch batch(file);
    TclIniSerializer serializer(file);
    // Calls the inner routine directly to keep the caller's wrapper with its kinds and excluded
    // names; SerializeFrom would build a new one from the object.
    serializer.DoSerializeFrom(source, section);
    // Has to stay the last step: if a property raises during the walk, the commit is skipped.
    batch.commit();
}

QStringList LoadObjFromIniFile(const TrtObjectRef& target, const QString& fileName, const QString& section)
{
    requireObject(!target.isNull(), "LoadObjFromIniFile", "Target");
    IniFile file(fileName);
    TclIniSerializer serializer(file);
    // The target is changed property by property as the section is read, so it must not be used as
    // a whole until this returns.
    return serializer.DeserializeTo(target, section);
}

} // namespace qm
