/*
 * Turns a dictionary of synced fields into a SHA-1 digest and builds the objects that carry both.
 * The factory functions first refuse a dictionary whose values are not plain or flat arrays, then
 * store it with its hash. The hash is a snapshot: a later change to the representation leaves
 * objHash as it was until someone sets it again. Hashing walks keys and values recursively and
 * feeds their text to one digest, while valuesEqual compares two single values without hashing
 * them.
 */
#include "SyncedObject.h"

#include "model/TodoCustomDictionary.h"
#include "platform/Plist.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QVariantList>

namespace {

using TodoCustomDictionary::isNumber;

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Float || v.typeId() == QMetaType::Double;
}

// The decimal text of a number: booleans as 1 and 0, floating numbers in their shortest exact form.
QString numberText(const QVariant &v)
{
    // A double 1.0, an integer 1 and true all give "1", so the type that carried the number leaves
    // no trace in the hash.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Float:
        return QString::number(v.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::ULongLong:
    // Kept apart from the signed default, where 18446744073709551615 would come out as -1.
    case QMetaType::UInt:
        return QString::number(v.toULongLong());
    default:
        return QString::number(v.toLongLong());
    }
}

QString dateText(const QDateTime &date)
{
    // Seconds since the epoch with the milliseconds as the fraction: 1500 ms gives "1.5" and 2000
    // ms gives "2".
    return QString::number(double(date.toMSecsSinceEpoch()) / 1000.0, 'g', QLocale::FloatingPointShortest);
}

bool isPlainValue(const QVariant &v)
{
    const int type = v.typeId();
    return type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QDateTime
           || isNumber(v);
}

// Declared ahead because feedValue and feedMap call each other.
void feedMap(QCryptographicHash &hash, const QVariantMap &map);

void feedValue(QCryptographicHash &hash, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        hash.addData(value.toString().toUtf8());
        return;
    case QMetaType::QByteArray:
        hash.addData(value.toByteArray());
        return;
    case QMetaType::QVariantMap:
        feedMap(hash, value.toMap());
        return;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // The index marks where an element starts: the list "a", "b" feeds 0a1b, and the list
            // "ab" feeds 0ab. An empty list feeds nothing.
            hash.addData(QByteArray::number(i));
            feedValue(hash, list.at(i));
        }
        return;
    }
    case QMetaType::QDateTime:
        hash.addData(dateText(value.toDateTime()).toUtf8());
        return;
    default:
        break;
    }
    if (isNumber(value)) {
        hash.addData(numberText(value).toUtf8());
        return;
    }
    // Nothing is fed for such a value, so only its key or index counts in the hash.
    qWarning("Warning! Unknown type for hash: %s", value.metaType().name() ? value.metaType().name() : "null");
}

void feedMap(QCryptographicHash &hash, const QVariantMap &map)
{
    // QVariantMap keeps its keys in ascending order already.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        hash.addData(it.key().toUtf8());
        // A null value still leaves its key in the hash: a field "a" set to null feeds "a", a
        // missing field feeds nothing.
        if (it.value().isValid() && !plist::isNull(it.value()))
            feedValue(hash, it.value());
    }
}

} // namespace

QByteArray SyncedObject::hashOf(const QVariantMap &representation)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    feedMap(hash, representation);
    return hash.result();
}

// Computed afresh from the current representation; objHash is neither read nor updated.
QByteArray SyncedObject::hashRepresentation() const
{
    return hashOf(representation);
}

bool SyncedObject::checkRepresentation(const QVariantMap &representation)
{
    for (const QVariant &value : representation) {
        if (isPlainValue(value))
            continue;
        if (value.typeId() != QMetaType::QVariantList)
            return false;
        // Arrays are looked into one level deep, so an array inside an array is refused. An empty
        // array passes.
        for (const QVariant &element : value.toList())
            if (!isPlainValue(element))
                return false;
    }
    return true;
}

SyncedObject::Ptr SyncedObject::syncedObject(const QVariant &object, const QVariantMap &representation,
                                                 const QString &guid)
{
    // Tested before hashing, because feedValue would merely log a value of unknown type and go on
    // without it.
    if (!checkRepresentation(representation)) {
        qWarning("Sync: object %s holds fields that cannot be synced; it is left out", qUtf8Printable(guid));
        return nullptr;
    }
    auto result = std::make_shared<SyncedObject>();
    result->object = object;
    result->guid = guid;
    result->representation = representation;
    result->objHash = hashOf(representation);
    return result;
}

SyncedObject::Ptr SyncedObject::syncedObject(const QVariant &object, const QVariantMap &representation)
{
    const QVariant guid = representation.value(QStringLiteral("guid"));
    // A missing key gives an invalid value and ends here too, as does a GUID stored as a number.
    // An empty string passes.
    if (guid.typeId() != QMetaType::QString) {
        qWarning("Sync: an object without a GUID is left out");
        return nullptr;
    }
    return syncedObject(object, representation, guid.toString());
}

bool SyncedObject::valuesEqual(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || plist::isNull(a);
    const bool bNull = !b.isValid() || plist::isNull(b);
    // Null and invalid count as the same value, equal to each other and to nothing else.
    if (aNull || bNull)
        return aNull == bNull;
    // Comes before the type test below, so that true, 1 and 1.0 are equal although their types
    // differ.
    if (isNumber(a) && isNumber(b)) {
        if (isFloating(a) || isFloating(b))
            return a.toDouble() == b.toDouble();
        // Compared as text, since 18446744073709551615 read as a signed number would equal -1.
        if (a.typeId() == QMetaType::ULongLong || b.typeId() == QMetaType::ULongLong)
            return numberText(a) == numberText(b);
        return a.toLongLong() == b.toLongLong();
    }
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QDateTime:
        return a.toDateTime().toMSecsSinceEpoch() == b.toDateTime().toMSecsSinceEpoch();
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!valuesEqual(la[i], lb[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // Both key lists are in ascending order, so they differ only when the keys do. A key
        // holding null is therefore not equal to a missing key.
        if (ma.keys() != mb.keys())
            return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it)
            if (!valuesEqual(it.value(), mb.value(it.key())))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}
