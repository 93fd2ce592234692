/*
 * Reads and writes Q_PROPERTY values on gadgets and QObjects through Qt's meta-objects. A
 * TrtProperty is classified once, when it is constructed, and the resulting kind and metatype
 * steer its text conversions. The ordinal, float and string accessors all end in AsVariant or
 * SetVariant, which choose the QObject or the gadget call and refuse a missing instance.
 * TrtWrapper collects such properties into a sorted, filtered list, which is made anew whenever
 * the excluded names are set.
 */
#include "settings/rtti.h"

#include <QDate>
#include <QDateTime>
#include <QMetaEnum>
#include <QSequentialIterable>
#include <QTime>

#include <algorithm>

namespace qm {

namespace {

const char* const NoInstanceText =
    "This method cannot be called without an object instance.  Construct the RTTI object by passing an object "
    "instance to the constructor.";

bool isGadgetType(QMetaType type)
{
    return type.flags().testFlag(QMetaType::IsGadget) && type.metaObject();
}

bool isGadgetList(QMetaType type)
{
    // Must come before the view below, which makes sense only for a type that can be seen as a
    // sequence.
    if (!QMetaType::canView(type, QMetaType::fromType<QSequentialIterable>()))
        return false;
    // The element type is only known from a value of the list.
    QVariant sample(type);
    const QSequentialIterable items = sample.view<QSequentialIterable>();
    return isGadgetType(items.metaContainer().valueMetaType());
}

QMetaProperty findProperty(const QMetaObject* metaClass, const QString& name)
{
    // A null class and an unknown name end in the same exception, so callers get a valid property
    // or none at all.
    if (metaClass) {
        const int index = metaClass->indexOfProperty(name.toLatin1().constData());
        if (index >= 0)
            return metaClass->property(index);
    }
    throw EAssertionFailed(QStringLiteral("Property %1 not found").arg(name));
}

// QObject's own properties (objectName) are not settings.
int firstOwnProperty(const QMetaObject* metaClass)
{
    // Inherited properties are numbered before a class's own, so QObject's count is also the index
    // of the first property declared below it.
    for (const QMetaObject* m = metaClass; m; m = m->superClass())
        if (m == &QObject::staticMetaObject)
            return QObject::staticMetaObject.propertyCount();
    // Reached by gadgets, whose chain has no QObject: their properties count from index 0.
    return 0;
}

} // namespace

TrtProperty::TrtProperty(const TrtObjectRef& object, const QString& name)
    : property_(findProperty(object.metaObject(), name)), object_(object)
{
    classify();
}

// object_ stays null here: the kind, name and type can be asked, but reading or writing a value
// throws.
TrtProperty::TrtProperty(const QMetaObject* metaClass, const QString& name)
    : property_(findProperty(metaClass, name))
{
    classify();
}

TrtProperty::TrtProperty(QMetaProperty property, const TrtObjectRef& object)
    : property_(property), object_(object)
{
    classify();
}

void TrtProperty::classify()
{
    // Flags have to be tested first, because isEnumType is true for them as well and they would
    // end up as tkEnumeration.
    if (property_.isFlagType()) {
        kind_ = TTypeKind::tkSet;
        return;
    }
    if (property_.isEnumType()) {
        kind_ = TTypeKind::tkEnumeration;
        return;
    }
    const QMetaType type = property_.metaType();
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        kind_ = TTypeKind::tkInteger;
        return;
    case QMetaType::Char:
    case QMetaType::QChar:
        kind_ = TTypeKind::tkChar;
        return;
    // A bool has no QMetaEnum behind it, so the text and ordinal methods test for Bool before they
    // rely on an enumerator.
    case QMetaType::Bool:
        kind_ = TTypeKind::tkEnumeration;
        return;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        kind_ = TTypeKind::tkFloat;
        return;
    case QMetaType::QString:
        kind_ = TTypeKind::tkString;
        return;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        kind_ = TTypeKind::tkInt64;
        return;
    // Needs its own case: its elements are strings rather than gadgets, so isGadgetList would turn
    // it down and leave it tkUnknown.
    case QMetaType::QStringList:
        kind_ = TTypeKind::tkClass;
        shape_ = TClassShape::Strings;
        return;
    default:
        break;
    }
    // A type that passes none of these tests, such as unsigned int, keeps the initial tkUnknown
    // and TClassShape::None.
    if (type.flags().testFlag(QMetaType::PointerToQObject) || isGadgetType(type)) {
        kind_ = TTypeKind::tkClass;
        shape_ = TClassShape::Object;
    } else if (isGadgetList(type)) {
        kind_ = TTypeKind::tkClass;
        shape_ = TClassShape::Collection;
    }
}

QString TrtProperty::PropName() const
{
    return QString::fromLatin1(property_.name());
}

bool TrtProperty::IsReadOnly() const
{
    return !property_.isWritable();
}

// Looks at the metatype and not at the kind, so a QString property also gives "Double"; check for
// tkFloat first.
QString TrtProperty::FloatTypeName() const
{
    switch (property_.metaType().id()) {
    case QMetaType::QDateTime:
        return QStringLiteral("TDateTime");
    case QMetaType::QDate:
        return QStringLiteral("TDate");
    case QMetaType::QTime:
        return QStringLiteral("TTime");
    default:
        return QStringLiteral("Double");
    }
}

QMetaType TrtProperty::PropClassType() const
{
    if (kind_ != TTypeKind::tkClass)
        throw EAssertionFailed(QStringLiteral("PropClassType property is only valid for tkClass properties"));
    return property_.metaType();
}

void TrtProperty::requireInstance() const
{
    if (object_.isNull())
        throw EAssertionFailed(QString::fromLatin1(NoInstanceText));
}

QVariant TrtProperty::AsVariant() const
{
    requireInstance();
    // The cast from void* is valid because TrtObjectRef stored this pointer from a QObject*; a
    // gadget's address must go through readOnGadget instead.
    if (object_.isQObject())
        return property_.read(static_cast<QObject*>(object_.instance()));
    return property_.readOnGadget(object_.instance());
}

void TrtProperty::SetVariant(const QVariant& value) const
{
    requireInstance();
    // Works on a copy, since convert changes the variant in place. Text "abc" for an int property
    // fails to convert and throws before anything is written.
    QVariant typed = value;
    // Enumerations and sets arrive as their ordinal; the property wants its own type.
    if (typed.metaType() != property_.metaType() && !typed.convert(property_.metaType()))
        throw EPropertyConvertError(QStringLiteral("Invalid property value: %1").arg(PropName()));
    // Both calls return false for a property that cannot be written, so setting a read-only one
    // raises the exception below.
    const bool written = object_.isQObject()
                             ? property_.write(static_cast<QObject*>(object_.instance()), typed)
                             : property_.writeOnGadget(object_.instance(), typed);
    if (!written)
        throw EPropertyConvertError(QStringLiteral("Invalid property value: %1").arg(PropName()));
}

// Gives the number behind a value: QChar 'A' gives 65, an enumeration or set its stored integer,
// and other types whatever QVariant makes of them, 0 if they do not convert.
int TrtProperty::AsOrdinal() const
{
    const QVariant value = AsVariant();
    if (value.metaType().id() == QMetaType::QChar)
        return value.toChar().unicode();
    if (property_.isEnumType()) {
        // A QFlags value does not convert to int through QVariant, its storage does.
        int ordinal = 0;
        QMetaType::convert(value.metaType(), value.constData(), QMetaType::fromType<int>(), &ordinal);
        // The size test keeps the read within the value's storage; for a flags type of another
        // width the result of the conversion above stands.
        if (property_.isFlagType() && value.metaType().sizeOf() == int(sizeof(int)))
            ordinal = *static_cast<const int*>(value.constData());
        return ordinal;
    }
    return value.toInt();
}

void TrtProperty::SetOrdinal(int value) const
{
    const QMetaType type = property_.metaType();
    if (type.id() == QMetaType::QChar) {
        // Keeps the low 16 bits only: 65601 (0x10041) becomes 'A' (0x41).
        SetVariant(QVariant(QChar(char16_t(value))));
    } else if (property_.isEnumType() || type.id() == QMetaType::Bool) {
        // Enumerations and sets are stored as an int whatever their declared type.
        QVariant typed(type);
        // Starts from a default value of the declared type and fills its storage, so SetVariant
        // finds matching types and skips the conversion. An enumeration of another size, such as
        // one based on quint8, takes the last branch and is converted there.
        if (type.id() == QMetaType::Bool)
            typed = QVariant(value != 0);
        else if (type.sizeOf() == int(sizeof(int)))
            *static_cast<int*>(typed.data()) = value;
        else
            typed = QVariant(value);
        SetVariant(typed);
    } else {
        SetVariant(QVariant(value));
    }
}

double TrtProperty::AsFloat() const
{
    return AsVariant().toDouble();
}

void TrtProperty::SetFloat(double value) const
{
    SetVariant(QVariant(value));
}

QString TrtProperty::AsString() const
{
    // Comes before the kind tests: a bool is tkEnumeration too, but without an enumerator EnumName
    // would give "1" rather than "True".
    if (property_.metaType().id() == QMetaType::Bool)
        return AsVariant().toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (kind_ == TTypeKind::tkSet)
        return SetToString(property_.enumerator(), AsOrdinal());
    if (kind_ == TTypeKind::tkEnumeration)
        return EnumName(property_.enumerator(), AsOrdinal());
    return AsVariant().toString();
}

void TrtProperty::SetString(const QString& text) const
{
    // Case is ignored but blanks are not: "TRUE" is accepted, while " True", "yes" and "1" throw.
    if (property_.metaType().id() == QMetaType::Bool) {
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            SetVariant(QVariant(true));
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            SetVariant(QVariant(false));
        else
            throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(text));
    } else if (kind_ == TTypeKind::tkSet) {
        SetOrdinal(StringToSet(property_.enumerator(), text));
    } else if (kind_ == TTypeKind::tkEnumeration) {
        SetOrdinal(EnumValue(property_.enumerator(), text));
    } else {
        // SetVariant does the parsing: "12" reaches an int property as 12.
        SetVariant(QVariant(text));
    }
}

QString TrtProperty::EnumName(const QMetaEnum& type, int value)
{
    // valueToKey gives null for a value without a name, so 7 comes out as "7". Where names share a
    // value, the first one declared is used.
    const char* key = type.valueToKey(value);
    return key ? QString::fromLatin1(key) : QString::number(value);
}

int TrtProperty::EnumValue(const QMetaEnum& type, const QString& name)
{
    const QString trimmed = name.trimmed();
    // Compared by hand because QMetaEnum::keyToValue respects case. The first match wins.
    for (int i = 0; i < type.keyCount(); ++i)
        if (trimmed.compare(QLatin1String(type.key(i)), Qt::CaseInsensitive) == 0)
            return type.value(i);
    throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(name));
}

// Lists names in declaration order. With A=1, B=2 and AB=3, the value 3 gives "[A,B]": AB is
// passed over because 3 & 2 is not zero. The value 0 gives "[]", and bits without a name are left
// out.
QString TrtProperty::SetToString(const QMetaEnum& type, int value)
{
    QStringList names;
    for (int i = 0; i < type.keyCount(); ++i) {
        const int member = type.value(i);
        // Only single members are listed: combined names would repeat them.
        if (member != 0 && (member & (member - 1)) == 0 && (value & member) == member)
            names.append(QString::fromLatin1(type.key(i)));
    }
    return u'[' + names.join(u',') + u']';
}

// Accepts what SetToString writes, and more: each bracket is optional, case and blanks around
// names do not matter, and combined names count. "[A, B]" and "ab" both give 3 when A=1, B=2 and
// AB=3; "[]" gives 0. One unknown name makes the whole text throw.
int TrtProperty::StringToSet(const QMetaEnum& type, const QString& text)
{
    QString list = text.trimmed();
    if (list.startsWith(u'['))
        list.remove(0, 1);
    if (list.endsWith(u']'))
        list.chop(1);
    int value = 0;
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops "" but keeps " ", which EnumValue would refuse.
        if (name.trimmed().isEmpty())
            continue;
        value |= EnumValue(type, name);
    }
    return value;
}

// Only the object's address is kept, so the object must outlive the wrapper and the properties
// taken from it. SetExcludedNames also builds the list, hence it runs after the other members are
// set.
TrtWrapper::TrtWrapper(const TrtObjectRef& object, TTypeKinds kinds, const QStringList& excludedNames)
    : object_(object), metaClass_(object.metaObject()), kinds_(std::move(kinds))
{
    SetExcludedNames(excludedNames);
}

TrtWrapper::TrtWrapper(const QMetaObject* metaClass, TTypeKinds kinds, const QStringList& excludedNames)
    : metaClass_(metaClass), kinds_(std::move(kinds))
{
    SetExcludedNames(excludedNames);
}

// The reference points into the list and is good only until the next Rebuild or SetExcludedNames.
const TrtProperty& TrtWrapper::Properties(int index) const
{
    if (index < 0 || index >= properties_.size())
        throw EAssertionFailed(QStringLiteral("Property index %1 out of range").arg(index));
    return properties_.at(index);
}

void TrtWrapper::SetExcludedNames(const QStringList& names)
{
    excluded_.clear();
    // Kept in lower case to match the lowered property names in Rebuild; ExcludedNames returns
    // them in this form.
    for (const QString& name : names)
        excluded_.append(name.toLower());
    Rebuild();
}

void TrtWrapper::Rebuild()
{
    properties_.clear();
    // A null class, as from a null QObject, leaves an empty list rather than an error.
    if (!metaClass_)
        return;
    QList<QMetaProperty> all;
    for (int i = firstOwnProperty(metaClass_); i < metaClass_->propertyCount(); ++i)
        all.append(metaClass_->property(i));
    // Stable, so names that compare equal, such as "Rate" and "RATE", stay in meta-object order.
    std::stable_sort(all.begin(), all.end(), [](const QMetaProperty& a, const QMetaProperty& b) {
        return CompareNames(QString::fromLatin1(a.name()), QString::fromLatin1(b.name())) < 0;
    });
    for (const QMetaProperty& p : all) {
        if (excluded_.contains(QString::fromLatin1(p.name()).toLower()))
            continue;
        TrtProperty property(p, object_);
        // The kind is known only once the TrtProperty exists. Read-only properties pass this
        // filter too, so callers have to ask IsReadOnly.
        if (!kinds_.isEmpty() && !kinds_.contains(property.Kind()))
            continue;
        properties_.append(property);
    }
}

int TrtWrapper::CompareNames(const QString& a, const QString& b)
{
    const QByteArray x = a.toLatin1();
    const QByteArray y = b.toLatin1();
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        // 'a' (0x61) becomes 'A' (0x41), '1' (0x31) becomes 0x11, and '_' (0x5F) stays above 'Z'
        // (0x5A). So "Items" sorts before "Item_2", as 0x53 is below 0x5F.
        const uchar cx = uchar(x[i]) & 0xDF;
        const uchar cy = uchar(y[i]) & 0xDF;
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    // All shared bytes are equal here, so "Rate" comes before "RateType".
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

} // namespace qm
