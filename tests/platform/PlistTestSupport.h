/*
 * Turns property-list variants into tagged JSON text that tests can compare and print, and builds
 * a few inputs for them. A variant goes through describe(), which recurses into lists and maps,
 * then through toJson() to a compact string; showResult() adds the case of no value at all. The
 * tags keep types apart that would print alike, so the integer 3 and the string 3 become int:3 and
 * str:3. WarningCollector stands apart from this: it swaps the process-wide message handler for
 * its lifetime.
 */
#pragma once

#include "platform/Plist.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QtGlobal>
#include <QVariant>
#include <bit>
#include <cstring>
#include <string>

// Tagged JSON view of a property-list value, the same as tests/data/plist_interop.py prints, so
// values are compared exactly and failures show readably. Strict mode also tells apart what the
// file formats cannot (signed/unsigned, float/double); Loose mode is what any reader can see.
namespace plisttest {

// Collects qWarning output while alive, so tests can check that left-out values are reported.
class WarningCollector
{
public:
    WarningCollector()
    {
        // The list is static because a Qt message handler is a plain function with no object
        // behind it. Collectors therefore share it, and a new one drops what an earlier one
        // gathered.
        s_messages.clear();
        m_previous = qInstallMessageHandler(&collect);
    }
    ~WarningCollector() { qInstallMessageHandler(m_previous); }
    const QStringList &messages() const { return s_messages; }

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};


enum class Mode { Strict, Loose };

inline QJsonValue describe(const QVariant &value, Mode mode = Mode::Strict)
{
    const bool strict = mode == Mode::Strict;
    // Writes the bit pattern, not a decimal, so 0.0 and -0.0 differ and no rounding hides a
    // change. 1.0 gives 3ff0000000000000; the padding keeps leading zeros.
    auto hex64 = [](double d) {
        return QString::number(std::bit_cast<quint64>(d), 16).rightJustified(16, QLatin1Char('0'));
    };
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return QStringLiteral("null");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::LongLong:
        return QStringLiteral("int:") + QString::number(value.toLongLong());
    case QMetaType::ULongLong:
        return (strict ? QStringLiteral("uint:") : QStringLiteral("int:"))
               + QString::number(value.toULongLong());
    case QMetaType::Float:
        // 1.5f is float:3fc00000 in strict mode. In loose mode it is widened first and gives
        // real:3ff8000000000000, the same text as the double 1.5.
        if (strict)
            return QStringLiteral("float:")
                   + QString::number(std::bit_cast<quint32>(value.toFloat()), 16).rightJustified(8, QLatin1Char('0'));
        return QStringLiteral("real:") + hex64(double(value.toFloat()));
    case QMetaType::Double:
        return (strict ? QStringLiteral("double:") : QStringLiteral("real:")) + hex64(value.toDouble());
    case QMetaType::QString:
        return QStringLiteral("str:") + value.toString();
    case QMetaType::QByteArray:
        return QStringLiteral("data:") + QString::fromLatin1(value.toByteArray().toBase64());
    case QMetaType::QDateTime:
        return QStringLiteral("date:") + QString::number(value.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(describe(element, mode));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), describe(it.value(), mode));
        return object;
    }
    default:
        return QStringLiteral("unexpected:") + QString::fromLatin1(value.typeName());
    }
}

inline std::string toJson(const QJsonValue &value)
{
    // A JSON document has an array or an object at its top, so the value is wrapped: qint64 3
    // prints as ["int:3"].
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

inline std::string show(const QVariant &value, Mode mode = Mode::Strict)
{
    return toJson(describe(value, mode));
}

inline std::string showResult(const std::optional<QVariant> &value, Mode mode = Mode::Strict)
{
    return value ? show(*value, mode) : std::string("nullopt");
}

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

inline QVariantList nestedArrays(int depth, const QVariant &bottom)
{
    QVariant value = bottom;
    // One level is left for the return below: depth 3 wraps twice here and once there. A depth
    // under 1 still gives one array around bottom.
    for (int i = 1; i < depth; ++i)
        value = QVariantList{value};
    return QVariantList{value};
}

} // namespace plisttest
