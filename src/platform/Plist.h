#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// Property-list values are QVariants: QVariantMap (keys kept in sorted order, so output is
// deterministic), QVariantList, QString, bool, qint64, quint64, float, double, QDateTime (UTC)
// and QByteArray. Each of bool, signed, unsigned, float and double keeps its own metatype.
// The null marker of undo records is plist::null() (a std::nullptr_t variant).
namespace plist {

enum class Format { Binary, Xml };

// Serialises a value. Values outside the property-list types are skipped with a warning
// (inside containers) so that one bad element never loses the rest of a record.
QByteArray writeBinary(const QVariant &value);
QByteArray writeXml(const QVariant &value);
QByteArray write(const QVariant &value, Format format);

// Reads a binary ("bplist00") or XML property list, detected from its first bytes. Damaged input
// gives std::nullopt and a one-line reason in *error; it never crashes, hangs or allocates
// more than a small multiple of the input size.
std::optional<QVariant> read(const QByteArray &bytes, QString *error = nullptr);

// The platform's reference dates: seconds are counted from 2001-01-01T00:00:00Z.
QDateTime referenceDate();
QDateTime distantFuture(); // 4001-01-01T00:00:00Z
QDateTime distantPast();   // 0001-01-01T00:00:00Z (proleptic Gregorian)
double secondsSinceReference(const QDateTime &date);
QDateTime dateFromSecondsSinceReference(double seconds);

QVariant null();
bool isNull(const QVariant &value);

} // namespace plist
