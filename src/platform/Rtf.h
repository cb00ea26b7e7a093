#pragma once

#include "RichText.h"
#include <QByteArray>
#include <optional>

// RTF reading and writing for rich text. The reader is tolerant: damaged input gives the readable
// part (or an empty text), never a crash. The writer's output carries no timestamps and is stable:
// write(read(write(x))) == write(x).
namespace rtf {

std::optional<RichText> read(const QByteArray &bytes, QString *error = nullptr);
QByteArray write(const RichText &text);

} // namespace rtf
