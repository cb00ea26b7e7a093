#pragma once

#include <QString>
#include <QVariant>

// Shared by the binary and XML codecs of Plist.h; not part of the public interface.
namespace plist::detail {

enum class Kind { Unsupported, Null, Bool, Integer, Unsigned, Float, Double, String, Data, Date,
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

} // namespace plist::detail
