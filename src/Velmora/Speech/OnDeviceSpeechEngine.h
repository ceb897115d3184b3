#pragma once

// The engine behind the system recognizer: whisper.cpp in process, in the
// recognizer module (src/WhisperEngine, loaded on first use), over a ggml
// whisper model the user downloads once (WhisperModels). Transcriptions run
// on a worker thread, one at a time per engine; the main thread only awaits.

#include <QLocale>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velmora {

class OnDeviceSpeechEngine {
public:
    virtual ~OnDeviceSpeechEngine() = default;

    // Whether a model is there to recognize with.
    virtual bool isAvailable() const = 0;
    // The engine's language code for a locale ("en" for en-US), none when it
    // cannot recognize that language.
    virtual std::optional<QString> language(const QLocale &locale) const = 0;
    // The text of 16 kHz mono samples in the language. partial: a quicker
    // pass for text shown while the user speaks. Throws the engine's failure,
    // Cancelled once stop is requested.
    virtual QCoro::Task<QString> transcribe(std::vector<float> samples, QString language, bool partial,
                                            std::stop_token stop) = 0;

    // The process's whisper engine over the model chosen in the speech settings
    // (see WhisperModels); unavailable while no model is downloaded.
    static std::shared_ptr<OnDeviceSpeechEngine> shared();
    // Replaces what shared() returns (tests, the benchmark); null restores it.
    static void setShared(std::shared_ptr<OnDeviceSpeechEngine> engine);
    // A whisper engine over one model file, with threads worker threads
    // (0: up to four).
    static std::shared_ptr<OnDeviceSpeechEngine> whisper(QString modelPath, int threads = 0);
};

} // namespace velmora
