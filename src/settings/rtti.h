#pragma once

#include "core/exception.h"

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <type_traits>

namespace qm {

// A settings class is a Q_GADGET (or a QObject) whose Q_PROPERTYs are its
// settings; the meta-object is the run-time type information the INI
// serializer walks. Only writable properties are stored. A set is a
// Q_DECLARE_FLAGS type with Q_FLAG, and its property needs READ and WRITE
// functions (moc cannot give a flags property a MEMBER); MEMBER properties
// need operator== on their type.

// Raised when a text names no value of an enumeration or set.
class EPropertyConvertError : public Exception
{
public:
    using Exception::Exception;
};

// How a property is stored:
// - tkInteger: int, short, unsigned short, signed/unsigned char;
// - tkChar: char and QChar, as their ordinal;
// - tkEnumeration: a Q_ENUM and bool, as the value's name;
// - tkFloat: double and float, QDateTime, QDate, QTime (see FloatTypeName);
// - tkString: QString;
// - tkSet: a Q_FLAG, as "[name,name]";
// - tkClass: a nested Q_GADGET, a QObject pointer, QStringList or a QList of
//   Q_GADGETs, each in a sub-section;
// - tkInt64 and tkUnknown are never stored.
enum class TTypeKind { tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkInt64 };

// What a tkClass property holds.
enum class TClassShape { None, Object, Strings, Collection };

// A settings object: a gadget (by its address and meta-object) or a QObject.
class TrtObjectRef
{
public:
    TrtObjectRef() = default;
    TrtObjectRef(const QMetaObject* metaObject, void* gadget) : metaObject_(metaObject), instance_(gadget) {}
    TrtObjectRef(QObject* object)
        : metaObject_(object ? object->metaObject() : nullptr), instance_(object), isQObject_(true)
    {
    }
    template <class G>
        requires(!std::is_base_of_v<QObject, G> && requires { G::staticMetaObject; })
    TrtObjectRef(G& gadget) : metaObject_(&G::staticMetaObject), instance_(&gadget)
    {
    }
    // For saving only: nothing writes through a reference made from a const object.
    template <class G>
        requires(!std::is_base_of_v<QObject, G> && requires { G::staticMetaObject; })
    TrtObjectRef(const G& gadget) : metaObject_(&G::staticMetaObject), instance_(const_cast<G*>(&gadget))
    {
    }

    const QMetaObject* metaObject() const { return metaObject_; }
    void* instance() const { return instance_; }
    bool isQObject() const { return isQObject_; }
    bool isNull() const { return instance_ == nullptr; }

private:
    const QMetaObject* metaObject_ = nullptr;
    void* instance_ = nullptr;
    bool isQObject_ = false;
};

// One property of a settings class, bound to an instance or, when made from
// the class alone, with no instance (its value accessors then fail).
class TrtProperty
{
public:
    TrtProperty(const TrtObjectRef& object, const QString& name);
    TrtProperty(const QMetaObject* metaClass, const QString& name);
    TrtProperty(QMetaProperty property, const TrtObjectRef& object);

    QString PropName() const;
    TTypeKind Kind() const { return kind_; }
    TClassShape ClassShape() const { return shape_; }
    bool IsReadOnly() const;
    bool IsPersistentObject() const { return kind_ == TTypeKind::tkClass; }
    // "TDateTime", "TDate", "TTime", or "Double" for any other float.
    QString FloatTypeName() const;
    QMetaType PropClassType() const;
    const QMetaProperty& metaProperty() const { return property_; }

    int AsOrdinal() const;
    void SetOrdinal(int value) const;
    double AsFloat() const;
    void SetFloat(double value) const;
    QString AsString() const;
    void SetString(const QString& text) const;
    QVariant AsVariant() const;
    void SetVariant(const QVariant& value) const;

    // Enumeration and set texts, shared with the serializer.
    static QString EnumName(const QMetaEnum& type, int value);
    static int EnumValue(const QMetaEnum& type, const QString& name);
    static QString SetToString(const QMetaEnum& type, int value);
    static int StringToSet(const QMetaEnum& type, const QString& text);

private:
    void requireInstance() const;
    void classify();

    QMetaProperty property_;
    TrtObjectRef object_;
    TTypeKind kind_ = TTypeKind::tkUnknown;
    TClassShape shape_ = TClassShape::None;
};

using TTypeKinds = QList<TTypeKind>;

// The properties of a class or object, sorted by name the way the settings
// files have always had them (letters without case, "_" after the letters,
// digits before them), optionally filtered by kind (empty: every kind) and
// with some names left out.
class TrtWrapper
{
public:
    explicit TrtWrapper(const TrtObjectRef& object, TTypeKinds kinds = {}, const QStringList& excludedNames = {});
    explicit TrtWrapper(const QMetaObject* metaClass, TTypeKinds kinds = {}, const QStringList& excludedNames = {});

    int Count() const { return int(properties_.size()); }
    const TrtProperty& Properties(int index) const;
    void SetExcludedNames(const QStringList& names);
    const QStringList& ExcludedNames() const { return excluded_; }
    const TTypeKinds& Kinds() const { return kinds_; }
    const TrtObjectRef& Object() const { return object_; }
    const QMetaObject* MetaClass() const { return metaClass_; }
    void Rebuild();

    // The order of property names: each byte with bit 5 cleared, so letters
    // compare without case; on a common prefix the shorter name first.
    static int CompareNames(const QString& a, const QString& b);

private:
    TrtObjectRef object_;
    const QMetaObject* metaClass_ = nullptr;
    TTypeKinds kinds_;
    QStringList excluded_;
    QList<TrtProperty> properties_;
};

} // namespace qm
