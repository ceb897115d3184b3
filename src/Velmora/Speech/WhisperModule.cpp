/*
 * Resolves the whisper module's two functions once, on first use, and keeps them with the reason
 * for a failure. Loading a model needs both of them; the language query needs only its own.
 */
#include "Velmora/Speech/WhisperModule.h"

#include "Foundation/OnDemandModule.h"

#include <mutex>

namespace velmora::whisper {

namespace {

const char *const moduleFile = "velmora-whisper.so";

struct Entry {
    LoadFunction load = nullptr;
    LanguageIdFunction languageId = nullptr;
    QString failure;
};

// The result of the first call, good or bad, holds for the whole process. The second lookup is
// skipped after a failed first one, so the first reason is kept.
const Entry &entry()
{
    static Entry loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        loaded.load = reinterpret_cast<LoadFunction>(
            resolveModuleFunction(moduleFile, "velmora_whisper_load", loaded.failure));
        if (loaded.load)
            loaded.languageId = reinterpret_cast<LanguageIdFunction>(
                resolveModuleFunction(moduleFile, "velmora_whisper_language_id", loaded.failure));
    });
    return loaded;
}

} // namespace

std::unique_ptr<WhisperModel> loadModel(const std::string &path, std::string &error)
{
    const Entry &module = entry();
    if (!module.load || !module.languageId) {
        error = module.failure.toStdString();
        return nullptr;
    }
    return std::unique_ptr<WhisperModel>(module.load(path.c_str(), error));
}

bool knowsLanguage(const std::string &code)
{
    const Entry &module = entry();
    // Zero is a valid id; only negative values mean that the code is unknown.
    return module.languageId && module.languageId(code.c_str()) >= 0;
}

} // namespace velmora::whisper
