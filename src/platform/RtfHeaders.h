#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The common start of RTF documents, kept once. Every text the program writes starts with the
// same header (its font and colour tables), and so do most texts of another writer; kept whole,
// each stored text would hold its own copy. A text is held instead as the number of its header and
// the bytes after it, which give back the very same bytes when joined.
//
// The headers are kept for the life of the program, at most maxCount() of them: the first ones
// seen. Any thread may split and join: a header is complete before its number is given out.
namespace rtf::headers {

using Number = quint8; // 0: no header

constexpr int maxCount() { return 64; }
constexpr qsizetype maxLength() { return 512; }

// The header of an RTF document: its start up to the end of its colour table, with the line
// break after it. Empty when the document has no colour table within maxLength() bytes.
QByteArrayView of(QByteArrayView rtf);

// The number of a header (of()'s result, non-empty), kept from now on when it is new; 0 when
// maxCount() headers are kept already.
Number numberOf(QByteArrayView header);

// The header of a number numberOf() gave; empty for 0.
const QByteArray &header(Number number);

// An RTF document as a header's number and the bytes after the header: the whole when it has no
// header or no room is left for it. The rest holds its own bytes even when `rtf` does not.
struct Split
{
    Number header = 0;
    QByteArray rest;
};
Split split(const QByteArray &rtf);
// The whole document again, byte for byte.
QByteArray join(Number header, const QByteArray &rest);

} // namespace rtf::headers
