// The paste conversions: the same bytes as a contact card, a URL list with titles, a URI list,
// RTF and plain text; each must give a text or nothing, never crash or hang.

#include "app/TodoPasteConversion.h"

#include "FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::input(data, size);
    (void)TodoPasteConversion::fromContactCard(bytes);
    (void)TodoPasteConversion::fromUrlsWithTitles(bytes);
    if (const auto url = TodoPasteConversion::firstUrlOfList(bytes))
        (void)TodoPasteConversion::fromUrl(*url);
    if (auto rich = TodoPasteConversion::fromRtf(bytes))
        TodoPasteConversion::applyListStyle(*rich, std::nullopt, ColorInt(0));
    RichText plain = TodoPasteConversion::fromPlainText(bytes);
    TodoPasteConversion::applyListStyle(plain, std::nullopt, ColorInt(0));
    return 0;
}
