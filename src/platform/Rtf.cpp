/*
 * Passes both calls straight on to the reader and writer classes, so callers need just this
 * header.
 */
#include "Rtf.h"

#include "RtfReader.h"
#include "RtfWriter.h"

namespace rtf {

std::optional<RichText> read(const QByteArray &bytes, QString *error, QString *warning)
{
    return RtfReader::read(bytes, error, warning);
}

QByteArray write(const RichText &text)
{
    return RtfWriter::write(text);
}

} // namespace rtf
