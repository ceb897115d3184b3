#pragma once

// The boundary between the speech code and the module that holds whisper.cpp
// (src/WhisperEngine): whisper and its own copy of ggml stay out of every
// start and, with their symbols kept local to the module, never meet the
// ggml of the local-model module in the same process.

#include <atomic>
#include <memory>
#include <string>

namespace velmora {

// One loaded whisper model. transcribe() may run on any thread, one call at a
// time per model.
class WhisperModel {
public:
    struct Request {
        const float *samples = nullptr; // 16 kHz mono
        int count = 0;
        std::string language;           // whisper's code, e.g. "en"
        int threads = 4;
        // A quicker pass for text shown while the user speaks: the encoder
        // looks only at the audio there is, not at a padded 30 s window.
        bool partial = false;
        const std::atomic<bool> *cancel = nullptr;
    };

    virtual ~WhisperModel() = default;
    // The text of the samples; false with error set when whisper fails or
    // was cancelled (cancelled set then).
    virtual bool transcribe(const Request &request, std::string &text, std::string &error, bool &cancelled) = 0;
};

namespace whisper {

// The module's entry points.
// velmora_whisper_load: the model in a ggml whisper file, owned by the
// caller; null with error set when it cannot be loaded.
using LoadFunction = WhisperModel *(*)(const char *path, std::string &error);
// velmora_whisper_language_id: whisper's id of a language code, −1 when it
// has none.
using LanguageIdFunction = int (*)(const char *code);

// Through the module; null with error set when the module or the model
// cannot be loaded.
std::unique_ptr<WhisperModel> loadModel(const std::string &path, std::string &error);
// Whether whisper knows the language code; false when the module is missing.
bool knowsLanguage(const std::string &code);

} // namespace whisper
} // namespace velmora
