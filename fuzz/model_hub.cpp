// The model hub's answers: a search (a list of hits), a model's details and a
// repository's file tree. Each reads or fails with a DecodingError (the tree:
// nothing); the files chosen for download are files of the tree.
#include "LocalLLMClient/ModelHubFiles.h"
#include "Velmora/LocalModels/HuggingFaceModelService.h"
#include "FuzzInput.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::tolerant([&] { (void)HuggingFaceSearchResult::parseList(bytes); });
    fuzz::tolerant([&] { (void)HuggingFaceModel::parse(bytes); });
    if (const std::optional<QList<ModelHubFile>> tree = ModelHubFiles::parseTree(bytes)) {
        for (const QString &quantization : {QString(), QStringLiteral("Q8_0")}) {
            for (const ModelHubFile &file : ModelHubFiles::select(*tree, quantization)) {
                if (!tree->contains(file))
                    std::abort();
            }
        }
    }
    (void)ModelHubFiles::isValidRepositoryId(QString::fromUtf8(bytes));
    return 0;
}
