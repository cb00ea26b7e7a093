#pragma once

#include "platform/Guid.h"
#include "platform/Plist.h"
#include "platform/Shortcut.h"
#include <QDateTime>
#include <QFont>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Typed, tolerant access to record dictionaries: a missing entry or one of the wrong class reads
// as the caller's default, so a damaged file still loads.
namespace TodoCustomDictionary {

// Whether a value is a number of any kind (bool, signed, unsigned, float, double): only those
// count where a record expects a number.
bool isNumber(const QVariant &value);

// Getters. The number getters accept any number (bool, signed, unsigned, float, double).
bool boolForKey(const QVariantMap &d, const QString &key, bool defValue);
// The 32-bit value of the number: integers keep their low 32 bits (so a stored all-ones colour
// reads as -1), fractions their integer part, saturated to the int range (NaN reads as 0).
int intForKey(const QVariantMap &d, const QString &key, int defValue);
float floatForKey(const QVariantMap &d, const QString &key, float defValue);
QString stringForKey(const QVariantMap &d, const QString &key, const QString &defValue = QString());
QDateTime dateForKey(const QVariantMap &d, const QString &key, const QDateTime &defValue);
std::optional<QByteArray> dataForKey(const QVariantMap &d, const QString &key);
std::optional<QVariantMap> dictionaryForKey(const QVariantMap &d, const QString &key);
std::optional<QVariantList> arrayForKey(const QVariantMap &d, const QString &key);
// The same readings of one value (nullptr for a missing entry), for a caller that has already
// found its entries.
bool boolOf(const QVariant *v, bool defValue);
int intOf(const QVariant *v, int defValue);
QString stringOf(const QVariant *v, const QString &defValue = QString());
// A GUID entry: the string's GUID, the empty GUID for a missing entry or one of another kind.
// Made on the thread's own GuidReader: a string shared by many entries is parsed once.
Guid guidOf(const QVariant *v);
QDateTime dateOf(const QVariant *v, const QDateTime &defValue);
std::optional<QByteArray> dataOf(const QVariant *v);
std::optional<QVariantList> arrayOf(const QVariant *v);
// The same readings of a value read from a record, by the same rules: a value of one of the
// record's own kinds is read as it is, any other as the QVariant it holds.
bool boolOf(const plist::RecordValue *v, bool defValue);
int intOf(const plist::RecordValue *v, int defValue);
QString stringOf(const plist::RecordValue *v, const QString &defValue = QString());
Guid guidOf(const plist::RecordValue *v);
const QByteArray *dataOf(const plist::RecordValue *v); // nullptr for another value
std::optional<QVariantList> arrayOf(const plist::RecordValue *v);
// A valid date, in UTC; nothing for another value.
std::optional<QDateTime> utcDateOf(const plist::RecordValue *v);
// Four floats under base+"_x", "_y", "_w", "_h"; each 0 when missing.
QRectF rectForBaseKey(const QVariantMap &d, const QString &baseKey);
// The font of the stored family, traits, weight and size, or the default when the entry is not a
// dictionary or no such font exists.
std::optional<QFont> fontForKey(const QVariantMap &d, const QString &key,
                                const std::optional<QFont> &defValue);
// An empty dictionary means "no shortcut" (nullopt) even when a default is given; no dictionary at
// the key gives the default. A non-empty dictionary without a number under both "keyCode" and
// "modifierFlags" is damaged and also gives no shortcut.
std::optional<Shortcut> shortcutForKey(const QVariantMap &d, const QString &key,
                                       const std::optional<Shortcut> &defValue);
// Value semantics make every copy deep; kept for the callers that ask for one explicitly.
QVariantMap mutableDeepCopy(const QVariantMap &d);
// Copies every entry whose key is not among the known keys into the target.
void copyUnknownKeys(const QVariantMap &from, const QStringList &knownKeys, QVariantMap &target);

// Setters.
void setBool(QVariantMap &d, const QString &key, bool value);
void setInt(QVariantMap &d, const QString &key, qint64 value);
void setUInt(QVariantMap &d, const QString &key, quint64 value);
void setFloat(QVariantMap &d, const QString &key, float value);
void setRect(QVariantMap &d, const QRectF &rect, const QString &baseKey);
void setFont(QVariantMap &d, const QFont &font, const QString &key);
void setShortcut(QVariantMap &d, const std::optional<Shortcut> &shortcut, const QString &key);
void copyKeys(QVariantMap &d, const QStringList &keys, const QVariantMap &from);
void removeKeysWithPrefix(QVariantMap &d, const QString &prefix);

// The font sub-dictionary ("fontFamily", "fontSize", "fontTraits", "fontWeight") and back.
QVariantMap fontDictionary(const QFont &font);
std::optional<QFont> fontFromDictionary(const QVariantMap &fontDict);
// The shortcut dictionary ("keyCode", "modifierFlags"); empty for no shortcut.
QVariantMap shortcutDictionary(const std::optional<Shortcut> &shortcut);

// Per-computer values, keyed by an identifier of this machine (hardware address of the first
// network interface as upper-case hex, "Unknown" without one; worked out once per process).
// Nothing in the program uses them.
QString computerId();
// The identifier from a sysfs-style folder of network interfaces (one sub-folder per interface
// with "address" and "type" files): the first interface by name that is not a loopback and has
// a non-zero hardware address, or "Unknown".
QString computerIdFromInterfaces(const QString &netClassDir);
bool boolPerComputer(const QVariantMap &d, bool defValue);
int intPerComputer(const QVariantMap &d, int defValue);
float floatPerComputer(const QVariantMap &d, float defValue);
QString stringPerComputer(const QVariantMap &d, const QString &defValue);
QDateTime datePerComputer(const QVariantMap &d, const QDateTime &defValue);
void setBoolPerComputer(QVariantMap &d, bool value);
void setIntPerComputer(QVariantMap &d, int value);
void setFloatPerComputer(QVariantMap &d, float value);
void setObjectPerComputer(QVariantMap &d, const QVariant &value);
void updatePerComputerDataForKey(const QVariantMap &d, const QString &key, QVariantMap &target);
void copyPerComputerDataForKey(const QVariantMap &d, const QString &key, QVariantMap &target);

} // namespace TodoCustomDictionary
