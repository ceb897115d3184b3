#pragma once

// The boundary between LocalModel and the module that runs llama.cpp
// (src/LocalEngine, "velmora-llama.so"). llama.cpp is most of the
// application's machine code and runs static initialisers of its own, so it
// is loaded the first time a local model loads instead of at every start.
//
// Failures cross as text, not as exceptions: the module's error types are its
// own. Both sides are built together from this header; the version refuses a
// module left over from another build.

#include "Foundation/Logger.h"
#include "LocalLLMClient/LocalModel.h"

#include <QString>

#include <cstdint>

#include <functional>
#include <stop_token>

namespace velmora::local_engine {

constexpr int kVersion = 2;
inline constexpr char kModuleFile[] = "velmora-llama.so";
inline constexpr char kEntrySymbol[] = "velmora_local_engine";

// The application's logging, lent to the module. source: "LocalModel" or
// "llama.cpp".
struct Host {
    bool (*logEnabled)(const char *source, LogLevel level);
    void (*log)(const char *source, LogLevel level, const QString &text);
};

// A loaded model is an opaque handle of the module's.
struct Engine {
    int version;
    // nullptr with error set when the files cannot be loaded. threads > 0.
    void *(*load)(const LocalModel::Files &files, const std::function<void(double)> &progress, int threads,
                  QString &error);
    void (*release)(void *model);
    bool (*isVision)(const void *model);
    int (*contextLength)(const void *model);
    // The memory the loaded model keeps: its weights, its key-value cache
    // for the whole context and its image projector.
    std::uint64_t (*memoryBytes)(const void *model);
    // false with error set on failure.
    bool (*generate)(void *model, const LocalModel::Request &request, std::stop_token stop, LocalModel::Sink &sink,
                     LocalModel::Stats *stats, LocalModel::Finish &finish, QString &error);
    bool (*renderPrompt)(void *model, const LocalModel::Request &request, QString &prompt, QString &error);
    // The threads a model computes with by default: one per core that does math.
    int (*defaultThreads)();
};

// The module's entry point: its engine, logging through host (which must
// outlive it).
using EntryFunction = const Engine *(*)(const Host *host);

// Loads moduleFile (found as Foundation/OnDemandModule.h says) and hands back
// its engine, or nullptr with failure set to a message for the user. Not
// cached: LocalModel keeps the engine it loaded first.
const Engine *loadEngine(const char *moduleFile, QString &failure);

} // namespace velmora::local_engine
