#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// Shared by the binary and XML codecs of Plist.h; not part of the public interface.
namespace plist::detail {

// The binary form's magic, trailer and object markers, for its reader, writer and converter.
namespace bplist {

constexpr char kMagic[] = "bplist00";
constexpr quint64 kMagicSize = 8;
constexpr quint64 kTrailerSize = 32;

enum Marker : quint8 {
    kNull = 0x00,
    kFalse = 0x08,
    kTrue = 0x09,
    kInteger = 0x10,
    kReal = 0x20,
    kDate = 0x33,
    kData = 0x40,
    kAsciiString = 0x50,
    kUtf16String = 0x60,
    kUid = 0x80,
    kArray = 0xA0,
    kSet = 0xC0,
    kDictionary = 0xD0,
};

} // namespace bplist

enum class Kind : quint8 { Unsupported, Null, Bool, Integer, Unsigned, Float, Double, String, Data, Date,
                  Array, Dictionary };

// The property-list kind of a value; Unsupported for other types and for invalid dates.
Kind kindOf(const QVariant &value);

// Whether the date is valid and within the range dateFromSecondsSinceReference() gives back.
bool isRepresentableDate(const QDateTime &date);

// The kind of a value that a writer is to write as an element at the given container level
// (the root is level 0), or Unsupported, with a warning, when it is to be left out.
Kind writableKind(const QVariant &value, int level);

// Direct access to a variant's payload without copying; only for a value of that kind.
template <typename T>
const T &payload(const QVariant &value)
{
    return *static_cast<const T *>(value.constData());
}

// Whether the UTF-16 string pairs every surrogate.
bool isValidUtf16(QStringView text);
// The string with every unpaired surrogate replaced by U+FFFD (warns once).
QString withValidUtf16(const QString &text);

// Pieces of the XML writer, for writers of the same form: the text before and after the root
// value; a date in ISO 8601 with whole seconds into `out` (32 bytes), its length returned; the
// text of a real.
QByteArrayView xmlProlog();
QByteArrayView xmlEpilog();
qsizetype formatXmlDate(const QDateTime &date, char *out);
QString formatXmlReal(double value);

// What tolerant reading left out: how many values, and the first reasons.
struct Damage
{
    qsizetype count = 0;
    QStringList reasons;
    void add(const QString &reason);
};

// Reads an XML property list; with `damage`, tolerantly: a value that cannot be read is left out
// (an array's element, a dictionary's entry) and noted there, and a document that breaks off
// keeps what was read before. Documents in other encodings or with an internal DTD subset are
// read strictly.
std::optional<QVariant> readXml(const QByteArray &bytes, QString *error, Damage *damage);
// plist::read() with the same tolerance for the XML form.
std::optional<QVariant> read(const QByteArray &bytes, QString *error, Damage *damage);

} // namespace plist::detail
