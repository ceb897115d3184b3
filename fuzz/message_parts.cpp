// The stored parts of a reply (a message row's JSON): a text decodes or fails
// with DecodingError, and what decodes writes back to the same parts.
#include "FuzzInput.h"
#include "Velmora/Persistence/MessagePart.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::tolerant([&] {
        const QList<MessagePart> parts = MessagePart::decodeList(text);
        if (MessagePart::decodeList(MessagePart::encodeList(parts)) != parts)
            std::abort();
    });
    return 0;
}
