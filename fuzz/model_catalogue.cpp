// The model catalogue (downloaded, or read from the cache): a document decodes
// or fails with ModelCardError, and what decodes writes back to a document
// that decodes to the same catalogue.
#include "ModelCard/ModelCardClient.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora::modelcard;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView document(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ModelCardClient catalogue = ModelCardClient::decode(document);
        if (!(ModelCardClient::decode(catalogue.encode()) == catalogue))
            std::abort();
    } catch (const ModelCardError &) {
    }
    return 0;
}
