#pragma once

#include "Plist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace plist {

// The bytes write(*read(input), format) gives, or an empty QByteArray with the reason in *error
// when the input cannot be read or its value cannot be written in that form. A binary input is
// converted to the binary form straight from its table of objects, without building the value
// (several times faster, in a fraction of the memory); other inputs are read and written.
QByteArray convert(const QByteArray &input, Format format, QString *error = nullptr);

// The same bytes handed to `sink` a piece at a time as they are made, so that they are never
// held whole where the conversion does not need it. The input is read whole before the first
// piece: when it cannot be read or written in that form, nothing is handed over and the result is
// false with the reason. False too when the sink returns false, which stops the conversion.
using Sink = std::function<bool(QByteArrayView bytes)>;
bool convert(const QByteArray &input, Format format, const Sink &sink, QString *error = nullptr);

// The most bytes a conversion writes for an input of this size (64 times it, plus 4 MB): the
// binary form shares containers that the XML form must write out each time, so a small file can
// stand for an enormous one. A conversion that would write more is refused with
// expansionRefusal() as the reason, before the sink got more than a chunk past the limit.
quint64 conversionLimit(quint64 inputSize);
QString expansionRefusal();

} // namespace plist
