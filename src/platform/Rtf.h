#pragma once

#include "RichText.h"
#include <QByteArray>
#include <optional>

// RTF reading and writing for rich text (todo texts are stored as RTF).
//
// read() is tolerant: damaged input gives the readable part (or an empty text), never a crash,
// in time linear in the input. Only data that does not start with "{\rtf" (after an optional
// UTF-8 byte order mark and white space) gives std::nullopt and a one-line reason in *error.
// What it understands is listed in RtfReader.h.
//
// write() depends on the text alone (no dates, tables in order of first use) and is stable:
// write(read(write(x))) == write(x). read(write(x)) == x except for what RTF cannot hold
// (details in RtfWriter.h): font sizes go to half points (0 and invalid sizes stay unset),
// colours to opaque 8-bit RGB, family names lose ';', control characters and surrounding
// spaces. Unset attributes are written as unset and read back unset. Everything read() returns
// is writable, so read(write(read(data))) == read(data).
namespace rtf {

// Groups nested too deep to read are left out, which *warning says when given.
std::optional<RichText> read(const QByteArray &bytes, QString *error = nullptr, QString *warning = nullptr);
QByteArray write(const RichText &text);

} // namespace rtf
