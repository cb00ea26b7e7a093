// Property-list reader: any input must give a value or a clean error; a value must write in both
// forms, and the binary form must read back.

#include "platform/Plist.h"

#include "FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::input(data, size);
    const std::optional<QVariant> value = plist::read(bytes);
    if (!value)
        return 0;
    const QByteArray binary = plist::writeBinary(*value);
    const QByteArray xml = plist::writeXml(*value);
    const std::optional<QVariant> again = plist::read(binary);
    if (!again || plist::writeBinary(*again) != binary)
        std::abort();
    // A root null has no XML form; anything else does and must read back.
    if (!plist::isNull(*value) && !plist::read(xml))
        std::abort();
    return 0;
}
