#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtEndian>
#include <optional>

// Shared by the binary and XML codecs of Plist.h; not part of the public interface.
namespace plist::detail {

// The warnings of one write, each said once, with how often it came, when the outermost scope on
// the thread ends: a file may hold millions of the same thing left out. Outside any scope a
// warning is said at once.
class WarningScope
{
public:
    WarningScope();
    ~WarningScope();
    WarningScope(const WarningScope &) = delete;
    WarningScope &operator=(const WarningScope &) = delete;
};
void warn(const QByteArray &message);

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

// A big-endian unsigned number of `size` bytes (1 to 8).
inline quint64 readBigEndian(const uchar *p, int size)
{
    switch (size) {
    case 1:
        return *p;
    case 2:
        return qFromBigEndian<quint16>(p);
    case 4:
        return qFromBigEndian<quint32>(p);
    case 8:
        return qFromBigEndian<quint64>(p);
    default: {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | p[i];
        return value;
    }
    }
}

// The count of an object whose marker is at *pos - 1: in the marker, or in the integer after it,
// which *pos then passes. Nothing on success, else why not (objects end where the offset table
// starts).
inline const char *readCount(const uchar *bytes, quint64 tableOffset, quint64 *pos, quint8 marker, quint64 *count)
{
    if ((marker & 0x0F) != 0x0F) {
        *count = marker & 0x0F;
        return nullptr;
    }
    if (*pos > tableOffset || 1 > tableOffset - *pos)
        return "truncated count";
    const quint8 intMarker = bytes[*pos];
    const int sizeLog2 = intMarker & 0x0F;
    if ((intMarker & 0xF0) != kInteger || sizeLog2 > 3)
        return "bad count";
    const int size = 1 << sizeLog2;
    if (*pos + 1 > tableOffset || quint64(size) > tableOffset - (*pos + 1))
        return "truncated count";
    *count = readBigEndian(bytes + *pos + 1, size);
    if (size == 8 && qint64(*count) < 0)
        return "negative count";
    *pos += 1 + quint64(size);
    return nullptr;
}

} // namespace bplist

enum class Kind : quint8 { Unsupported, Null, Bool, Integer, Unsigned, Float, Double, String, Data, Date,
                  Array, Dictionary };

// The property-list kind of a value; Unsupported for other types and for invalid dates.
Kind kindOf(const QVariant &value);

// The milliseconds since the Unix epoch that dateFromSecondsSinceReference() gives a date of;
// false where it gives an invalid date.
bool msecsFromSecondsSinceReference(double seconds, qint64 *msecsSinceEpoch);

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
