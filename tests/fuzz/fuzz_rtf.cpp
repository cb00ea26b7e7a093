// Feeds arbitrary bytes to the RTF reader. Whatever it reads must write, read back unchanged
// (the reader only produces formats the writer can hold) and write again to the same bytes.

#include "platform/Rtf.h"

#include "FuzzInput.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::input(data, size);
    const std::optional<RichText> text = rtf::read(bytes);
    if (!text)
        return 0;
    const QByteArray first = rtf::write(*text);
    const std::optional<RichText> again = rtf::read(first);
    if (!again || *again != *text)
        std::abort();
    if (rtf::write(*again) != first)
        std::abort();
    return 0;
}
