// The settings JSON of stored provider rows (which a synced or older store
// may hold in any shape): each kind reads or fails with a DecodingError, and
// what reads writes back to the same settings.
#include "FuzzInput.h"
#include "Velmora/Providers/APIKeyProviderSettings.h"
#include "Velmora/Providers/CloudProviderSettings.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"
#include "Velmora/Providers/TeamProviderSettings.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

template<typename Settings>
void roundTrip(const QByteArray &text)
{
    fuzz::tolerant([&] {
        const Settings settings = Settings::fromJson(text);
        if (!(Settings::fromJson(settings.toJson()) == settings))
            std::abort();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    roundTrip<APIKeyProviderSettings>(text);
    roundTrip<OpenAICompatibleSettings>(text);
    roundTrip<CloudProviderSettings>(text);
    roundTrip<TeamProviderSettings>(text);
    return 0;
}
