// Property-list conversion: for any input, converting gives the bytes the value read and written
// gives in both forms, or fails where reading or writing fails, or refuses (with its one reason)
// an output that would pass the limit proportional to the input.

#include "platform/Plist.h"
#include "platform/PlistTranscode.h"

#include "FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::input(data, size);
    const std::optional<QVariant> value = plist::read(bytes);
    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        QString error;
        const QByteArray converted = plist::convert(bytes, format, &error);
        if (converted.isEmpty() && error.isEmpty())
            std::abort(); // a failure without a reason
        if (quint64(converted.size()) > plist::conversionLimit(quint64(bytes.size())))
            std::abort(); // past the limit
        // A value that can be read but is refused as too large to write: writing it out here
        // would cost what the refusal saves. (The reader refuses larger ones for the same reason.)
        if (converted.isEmpty() && error == plist::expansionRefusal() && value)
            continue;
        const QByteArray expected = value ? plist::write(*value, format) : QByteArray();
        if (converted != expected)
            std::abort();
    }
    return 0;
}
