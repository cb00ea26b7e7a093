// The hand-over message parser: any bytes give a request or nothing; a request encodes to a
// message that decodes to itself.

#include "platform/SingleInstance.h"

#include "FuzzInput.h"

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::input(data, size);
    const auto request = SingleInstance::decode(bytes);
    if (!request)
        return 0;
    const auto again = SingleInstance::decode(SingleInstance::encode(*request));
    if (!again || !(*again == *request))
        std::abort();
    return 0;
}
