/*
 * Reads and writes typed values in QVariantMap records, giving the caller's default or an empty
 * result when an entry is missing or of another type. Keyed getters look up through entryAt(),
 * whose null pointer for a missing key passes down the helpers until one of them returns the
 * default. The overloads for plist::RecordValue read the record's own kinds directly and hand a
 * held QVariant to the QVariant rules, so both sources give the same answers. Fonts and shortcuts
 * are nested as small dictionaries under one key, and the per-computer functions are the plain
 * ones with computerId() as the key.
 */
#include "TodoCustomDictionary.h"

#include "platform/FontTraits.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace TodoCustomDictionary {

namespace {

// Writers and readers of the nested dictionaries share these names; changing one makes entries
// already stored under it read as missing.
const QString kFontFamily = QStringLiteral("fontFamily");
const QString kFontSize = QStringLiteral("fontSize");
const QString kFontTraits = QStringLiteral("fontTraits");
const QString kFontWeight = QStringLiteral("fontWeight");
const QString kKeyCode = QStringLiteral("keyCode");
const QString kModifierFlags = QStringLiteral("modifierFlags");


bool isFraction(const QVariant &v)
{
    return v.typeId() == QMetaType::Float || v.typeId() == QMetaType::Double;
}

// A fraction truncated towards zero and saturated; NaN is 0. No conversion here is undefined.
qint64 wholeOf(double x)
{
    // NaN has to go first: it fails both comparisons below and would reach the cast.
    if (std::isnan(x))
        return 0;
    if (x <= double(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    // double(max) rounds up to 2^63, which no longer fits a qint64, so the test must be >= and not
    // >.
    if (x >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(x);
}

// The 32-bit value of a whole number: an integer keeps its low 32 bits, as the record's writer
// meant them; a fraction's whole part is saturated to the int range.
int int32Of(qint64 whole, bool fraction)
{
    // The same number differs by kind: 3000000000.0 is clamped to 2147483647, while the integer
    // 3000000000 keeps its low bits and becomes -1294967296.
    if (fraction)
        return int(std::clamp<qint64>(whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return int(quint32(quint64(whole)));
}

// The whole-number value of a number: integers as they are (unsigned ones as their bit pattern),
// fractions as wholeOf() gives them.
qint64 int64Of(const QVariant &v)
{
    // What records hold, read without the general conversion.
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(v.constData());
    case QMetaType::Bool:
        return *static_cast<const bool *>(v.constData()) ? 1 : 0;
    default:
        break;
    }
    if (isFraction(v))
        return wholeOf(v.toDouble());
    // The largest unsigned value, 2^64-1, becomes -1 here, and int32Of() then keeps it as -1.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
        return qint64(v.toULongLong());
    // toLongLong() would also parse a string of digits, so callers must have passed the value
    // through isNumber() first.
    return v.toLongLong();
}

// The pointer leads into the map itself: it holds only while the map lives and is not changed.
const QVariant *entryAt(const QVariantMap &d, const QString &key)
{
    const auto it = d.constFind(key);
    return it == d.constEnd() ? nullptr : &*it;
}

// Folds a missing entry and one that is no number into the same null, so callers need a single
// test.
const QVariant *numberOf(const QVariant *v)
{
    return v && isNumber(*v) ? v : nullptr;
}

const QVariant *numberAt(const QVariantMap &d, const QString &key)
{
    return numberOf(entryAt(d, key));
}

// The type must match exactly. QVariant's own conversions are not used, so a number stored where a
// string is expected reads as missing and not as its digits.
template <typename T>
std::optional<T> valueOfType(const QVariant *v)
{
    if (!v || v->typeId() != qMetaTypeId<T>())
        return std::nullopt;
    return v->value<T>();
}

template <typename T>
std::optional<T> valueOfType(const QVariantMap &d, const QString &key)
{
    return valueOfType<T>(entryAt(d, key));
}

double systemFontSize()
{
    // The application font may be asked for only when a GUI application exists; a console tool or
    // a test gets the fixed size.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::font().pointSizeF();
    return 13;
}

} // namespace

// Goes by the stored type and not by what QVariant could convert: the string "12" is not a number,
// a bool is.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool boolForKey(const QVariantMap &d, const QString &key, bool defValue)
{
    return boolOf(entryAt(d, key), defValue);
}

bool boolOf(const QVariant *entry, bool defValue)
{
    const auto v = numberOf(entry);
    if (!v)
        return defValue;
    // Fractions are compared before any truncation: 0.5 is true, though its whole part is 0. NaN
    // is true as well, since it differs from 0.
    if (isFraction(*v))
        return v->toDouble() != 0;
    return int64Of(*v) != 0;
}

int intForKey(const QVariantMap &d, const QString &key, int defValue)
{
    return intOf(entryAt(d, key), defValue);
}

int intOf(const QVariant *entry, int defValue)
{
    const auto v = numberOf(entry);
    if (!v)
        return defValue;
    return int32Of(int64Of(*v), isFraction(*v));
}

float floatForKey(const QVariantMap &d, const QString &key, float defValue)
{
    const auto v = numberAt(d, key);
    if (!v)
        return defValue;
    if (v->typeId() == QMetaType::Float)
        return v->toFloat();
    double x;
    // Unsigned 64-bit values are read apart from the signed ones so that they stay positive:
    // 2^64-1 gives about 1.8e19 here, not the -1 that int64Of() makes of it.
    if (isFraction(*v))
        x = v->toDouble();
    else if (v->typeId() == QMetaType::ULongLong || v->typeId() == QMetaType::ULong)
        x = double(v->toULongLong());
    else
        x = double(v->toLongLong());
    // Beyond the float range the value becomes an infinity instead of an undefined conversion.
    if (std::isfinite(x) && std::fabs(x) > double(std::numeric_limits<float>::max()))
        return x > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    // NaN and infinities also arrive here and pass through as they are.
    return float(x);
}

QString stringForKey(const QVariantMap &d, const QString &key, const QString &defValue)
{
    return stringOf(entryAt(d, key), defValue);
}

// A stored empty string is returned as it is; the default replaces only a missing entry or one of
// another type.
QString stringOf(const QVariant *v, const QString &defValue)
{
    return valueOfType<QString>(v).value_or(defValue);
}

Guid guidOf(const QVariant *v)
{
    // The exact type check is what makes the cast of constData() below valid.
    if (!v || v->typeId() != QMetaType::QString)
        return Guid();
    thread_local GuidReader reader;
    return reader.read(*static_cast<const QString *>(v->constData()));
}

QDateTime dateForKey(const QVariantMap &d, const QString &key, const QDateTime &defValue)
{
    return dateOf(entryAt(d, key), defValue);
}

// Only the type is checked: an invalid QDateTime is returned as stored, whereas utcDateOf() drops
// it.
QDateTime dateOf(const QVariant *v, const QDateTime &defValue)
{
    return valueOfType<QDateTime>(v).value_or(defValue);
}

std::optional<QByteArray> dataForKey(const QVariantMap &d, const QString &key)
{
    return dataOf(entryAt(d, key));
}

std::optional<QByteArray> dataOf(const QVariant *v)
{
    return valueOfType<QByteArray>(v);
}

std::optional<QVariantMap> dictionaryForKey(const QVariantMap &d, const QString &key)
{
    return valueOfType<QVariantMap>(d, key);
}

std::optional<QVariantList> arrayForKey(const QVariantMap &d, const QString &key)
{
    return arrayOf(entryAt(d, key));
}

std::optional<QVariantList> arrayOf(const QVariant *v)
{
    return valueOfType<QVariantList>(v);
}

using Kind = plist::RecordValue::Kind;

bool boolOf(const plist::RecordValue *v, bool defValue)
{
    if (!v)
        return defValue;
    switch (v->kind()) {
    case Kind::Bool:
    case Kind::Integer:
        return v->integer() != 0;
    case Kind::Double:
        return v->real() != 0;
    case Kind::Variant:
        return boolOf(&v->variant(), defValue);
    default:
        return defValue;
    }
}

int intOf(const plist::RecordValue *v, int defValue)
{
    if (!v)
        return defValue;
    switch (v->kind()) {
    case Kind::Bool:
    case Kind::Integer:
        return int32Of(v->integer(), false);
    case Kind::Double:
        // Saturated twice: 1e20 first becomes the largest qint64, then 2147483647.
        return int32Of(wholeOf(v->real()), true);
    case Kind::Variant:
        return intOf(&v->variant(), defValue);
    default:
        return defValue;
    }
}

QString stringOf(const plist::RecordValue *v, const QString &defValue)
{
    if (v && v->kind() == Kind::String)
        return v->string();
    return v && v->kind() == Kind::Variant ? stringOf(&v->variant(), defValue) : defValue;
}

Guid guidOf(const plist::RecordValue *v)
{
    if (v && v->kind() == Kind::String) {
        thread_local GuidReader reader;
        return reader.read(v->string());
    }
    return v && v->kind() == Kind::Variant ? guidOf(&v->variant()) : Guid();
}

// Returns a pointer to the bytes the value holds, not a copy, so it must not be kept beyond the
// value. An empty array still gives a pointer; a caller that wants content has to test isEmpty()
// too.
const QByteArray *dataOf(const plist::RecordValue *v)
{
    if (v && v->kind() == Kind::Data)
        return &v->data();
    if (v && v->kind() == Kind::Variant && v->variant().typeId() == QMetaType::QByteArray)
        return static_cast<const QByteArray *>(v->variant().constData());
    return nullptr;
}

std::optional<QVariantList> arrayOf(const plist::RecordValue *v)
{
    return v && v->kind() == Kind::Variant ? arrayOf(&v->variant()) : std::nullopt;
}

std::optional<QDateTime> utcDateOf(const plist::RecordValue *v)
{
    if (v && v->kind() == Kind::Date)
        return v->date();
    if (v && v->kind() == Kind::Variant) {
        if (const auto date = valueOfType<QDateTime>(&v->variant()); date && date->isValid())
            return date->toUTC();
    }
    return std::nullopt;
}

QRectF rectForBaseKey(const QVariantMap &d, const QString &baseKey)
{
    return QRectF(floatForKey(d, baseKey + QLatin1String("_x"), 0), floatForKey(d, baseKey + QLatin1String("_y"), 0),
                  floatForKey(d, baseKey + QLatin1String("_w"), 0), floatForKey(d, baseKey + QLatin1String("_h"), 0));
}

std::optional<QFont> fontForKey(const QVariantMap &d, const QString &key, const std::optional<QFont> &defValue)
{
    const auto fontDict = dictionaryForKey(d, key);
    if (!fontDict)
        return defValue;
    // A dictionary that yields no font, for instance one without a family string, falls back to
    // the default just as a missing one does.
    if (auto font = fontFromDictionary(*fontDict))
        return font;
    return defValue;
}

std::optional<Shortcut> shortcutForKey(const QVariantMap &d, const QString &key,
                                       const std::optional<Shortcut> &defValue)
{
    const auto dict = dictionaryForKey(d, key);
    if (!dict)
        return defValue;
    // Both pointers lead into the local copy of the dictionary, which must stay unchanged until
    // the Shortcut is built.
    const auto keyCode = numberAt(*dict, kKeyCode);
    const auto modifierFlags = numberAt(*dict, kModifierFlags);
    // The default is deliberately not used here: an empty dictionary is how shortcutDictionary()
    // stores "no shortcut", and it must win over a default.
    if (!keyCode || !modifierFlags)
        return std::nullopt;
    return Shortcut{int64Of(*keyCode), int64Of(*modifierFlags)};
}

QVariantMap mutableDeepCopy(const QVariantMap &d)
{
    return d;
}

// An entry the target already has under such a key is overwritten.
void copyUnknownKeys(const QVariantMap &from, const QStringList &knownKeys, QVariantMap &target)
{
    for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
        if (!knownKeys.contains(it.key()))
            target.insert(it.key(), it.value());
    }
}

void setBool(QVariantMap &d, const QString &key, bool value)
{
    d.insert(key, QVariant(value));
}

// Stored as a signed 64-bit value, the type int64Of() reads without a conversion.
void setInt(QVariantMap &d, const QString &key, qint64 value)
{
    d.insert(key, QVariant(value));
}

void setUInt(QVariantMap &d, const QString &key, quint64 value)
{
    d.insert(key, QVariant(value));
}

void setFloat(QVariantMap &d, const QString &key, float value)
{
    d.insert(key, QVariant(value));
}

// Coordinates are narrowed to single precision, so whole numbers above 16777216 may be rounded:
// 16777217 comes back as 16777216.
void setRect(QVariantMap &d, const QRectF &rect, const QString &baseKey)
{
    setFloat(d, baseKey + QLatin1String("_x"), float(rect.x()));
    setFloat(d, baseKey + QLatin1String("_y"), float(rect.y()));
    setFloat(d, baseKey + QLatin1String("_w"), float(rect.width()));
    setFloat(d, baseKey + QLatin1String("_h"), float(rect.height()));
}

void setFont(QVariantMap &d, const QFont &font, const QString &key)
{
    d.insert(key, fontDictionary(font));
}

// No shortcut is written as an empty dictionary and not by removing the key, since a missing key
// would bring back the default in shortcutForKey().
void setShortcut(QVariantMap &d, const std::optional<Shortcut> &shortcut, const QString &key)
{
    d.insert(key, shortcutDictionary(shortcut));
}

void copyKeys(QVariantMap &d, const QStringList &keys, const QVariantMap &from)
{
    for (const QString &key : keys) {
        // A key missing from the source leaves the entry in d untouched; it is not removed.
        if (const auto it = from.constFind(key); it != from.constEnd())
            d.insert(key, *it);
    }
}

void removeKeysWithPrefix(QVariantMap &d, const QString &prefix)
{
    for (auto it = d.begin(); it != d.end();) {
        if (it.key().startsWith(prefix))
            it = d.erase(it);
        else
            ++it;
    }
}

QVariantMap fontDictionary(const QFont &font)
{
    double size = font.pointSizeF();
    // pointSizeF() is -1 for a font sized in pixels. QFontInfo finds the size really used, which
    // needs the GUI application.
    if (size <= 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        size = QFontInfo(font).pointSizeF(); // a font sized in pixels
    QVariantMap dict;
    dict.insert(kFontFamily, font.family());
    setFloat(dict, kFontSize, float(size));
    setInt(dict, kFontTraits, FontTraits::traitsOf(font));
    setInt(dict, kFontWeight, FontTraits::weightOf(font));
    return dict;
}

std::optional<QFont> fontFromDictionary(const QVariantMap &fontDict)
{
    // The family is the one entry that must be there; traits and weight fall back to 0 and the
    // size to systemFontSize().
    const auto family = valueOfType<QString>(fontDict, kFontFamily);
    if (!family)
        return std::nullopt;
    return FontTraits::font(*family, intForKey(fontDict, kFontTraits, 0), intForKey(fontDict, kFontWeight, 0),
                            floatForKey(fontDict, kFontSize, float(systemFontSize())));
}

QVariantMap shortcutDictionary(const std::optional<Shortcut> &shortcut)
{
    QVariantMap dict;
    if (shortcut) {
        setInt(dict, kKeyCode, shortcut->keyCode);
        setInt(dict, kModifierFlags, shortcut->modifierFlags);
    }
    return dict;
}

QString computerIdFromInterfaces(const QString &netClassDir)
{
    constexpr int kLoopbackType = 772; // ARPHRD_LOOPBACK
    const QDir dir(netClassDir);
    // Sorting by name keeps the choice of interface the same from run to run while the interfaces
    // stay the same.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        // A file that cannot be opened reads as an empty string: as a type it becomes 0, which is
        // not the loopback, and as an address it fails the checks below. Trimming removes the line
        // end, which would otherwise stay on the last address part.
        const auto readLine = [&](const char *file) {
            QFile f(dir.filePath(name + QLatin1Char('/') + QLatin1String(file)));
            if (!f.open(QIODevice::ReadOnly))
                return QString();
            return QString::fromLatin1(f.read(256)).trimmed();
        };
        if (readLine("type").toInt() == kLoopbackType)
            continue;
        QByteArray bytes;
        const QStringList parts = readLine("address").split(QLatin1Char(':'));
        // At least six parts are needed; longer addresses are accepted whole.
        bool valid = parts.size() >= 6;
        for (const QString &part : parts) {
            bool ok = false;
            const uint byte = part.toUInt(&ok, 16);
            // One bad part spoils the whole address. Its byte is still appended, but the bytes are
            // used only when every part was good.
            valid = valid && ok && part.size() <= 2 && byte <= 0xFF;
            bytes.append(char(byte));
        }
        // If the count of zero bytes equals the length, the address is all zeros and the next
        // interface is tried. Each byte gives two digits, so a part "a" becomes "0A".
        if (valid && bytes.count('\0') != bytes.size())
            return QString::fromLatin1(bytes.toHex().toUpper());
    }
    return QStringLiteral("Unknown");
}

QString computerId()
{
    // The static keeps the first answer, so the key cannot change under a running program when
    // interfaces come or go.
    static const QString id = computerIdFromInterfaces(QStringLiteral("/sys/class/net"));
    return id;
}

// Here d is the inner dictionary with one entry per computer, not the record that contains it.
bool boolPerComputer(const QVariantMap &d, bool defValue)
{
    return boolForKey(d, computerId(), defValue);
}

int intPerComputer(const QVariantMap &d, int defValue)
{
    return intForKey(d, computerId(), defValue);
}

float floatPerComputer(const QVariantMap &d, float defValue)
{
    return floatForKey(d, computerId(), defValue);
}

QString stringPerComputer(const QVariantMap &d, const QString &defValue)
{
    return stringForKey(d, computerId(), defValue);
}

QDateTime datePerComputer(const QVariantMap &d, const QDateTime &defValue)
{
    return dateForKey(d, computerId(), defValue);
}

void setBoolPerComputer(QVariantMap &d, bool value)
{
    setBool(d, computerId(), value);
}

void setIntPerComputer(QVariantMap &d, int value)
{
    setInt(d, computerId(), value);
}

void setFloatPerComputer(QVariantMap &d, float value)
{
    setFloat(d, computerId(), value);
}

void setObjectPerComputer(QVariantMap &d, const QVariant &value)
{
    d.insert(computerId(), value);
}

// Merges the stored entries, those of other computers included, without replacing what the target
// has: stored {A: 5, B: 2} into {A: 1} gives {A: 1, B: 2}.
void updatePerComputerDataForKey(const QVariantMap &d, const QString &key, QVariantMap &target)
{
    const QVariantMap sub = dictionaryForKey(d, key).value_or(QVariantMap());
    for (auto it = sub.constBegin(); it != sub.constEnd(); ++it) {
        if (!target.contains(it.key()))
            target.insert(it.key(), it.value());
    }
}

// Replaces the whole target, so a missing or mistyped entry leaves it empty.
void copyPerComputerDataForKey(const QVariantMap &d, const QString &key, QVariantMap &target)
{
    target = dictionaryForKey(d, key).value_or(QVariantMap());
}

} // namespace TodoCustomDictionary
