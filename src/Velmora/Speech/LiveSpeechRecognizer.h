#pragma once

// The system recognizer: on this platform whisper.cpp running on the machine
// (OnDeviceSpeechEngine), nothing leaves it. While audio streams in it shows
// partial results over a sliding window of what was said so far, each with
// the whole text, and after the audio ends exactly one final result, which
// ends the stream. Meanwhile it keeps a WAV copy of the audio (16 kHz mono) in
// the private recordings folder and, once the audio has ended, reports it
// through the file-saved callback (never for a file that does not exist); the
// owner of the callback owns the file. transcribe() recognizes such a file.
//
// A consumer that stops reading ends recognition at once, while the audio is
// still recorded to its end and the file then still reported.
//
// Construction fails with speechRecognitionNotAvailable (carrying the locale)
// when the engine has no model or cannot recognize the locale's language.
// The desktop asks no permission for speech recognition, so notAuthorized is
// never raised here. Main thread.

#include "Foundation/Error.h"
#include "Velmora/Speech/OnDeviceSpeechEngine.h"
#include "Velmora/Speech/TranscriptionPipelineProtocol.h"

#include <QLocale>

#include <memory>

namespace velmora {

class LiveSpeechRecognizerError : public Error {
public:
    enum class Kind { speechRecognitionNotAvailable, bufferStreamError, notAuthorized };

    static LiveSpeechRecognizerError speechRecognitionNotAvailable(QLocale locale);
    // The same kind, for a system with no speech model downloaded: the message
    // says where to get one.
    static LiveSpeechRecognizerError modelMissing(QLocale locale);
    static LiveSpeechRecognizerError bufferStreamError(std::exception_ptr underlying);
    static LiveSpeechRecognizerError notAuthorized();

    Kind kind() const { return m_kind; }
    const QLocale &locale() const { return m_locale; }
    std::exception_ptr underlying() const { return m_underlying; }

private:
    LiveSpeechRecognizerError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}
    Kind m_kind;
    QLocale m_locale;
    std::exception_ptr m_underlying;
};

struct SystemRecognizerOptions {
    // Default: OnDeviceSpeechEngine::shared().
    std::shared_ptr<OnDeviceSpeechEngine> engine;
    // New audio (ms) that starts the next partial pass.
    int partialStepMilliseconds = 500;
    // Audio (seconds) after which the start of a long utterance is
    // committed, so that a pass never sees more than the engine's window.
    int windowSeconds = 25;
    // Where the recording goes; default: recordingsFolder().
    QString recordingsFolder;
};

class LiveSpeechRecognizer : public TranscriptionPipelineProtocol {
public:
    using Options = SystemRecognizerOptions;

    // Throws speechRecognitionNotAvailable.
    explicit LiveSpeechRecognizer(const QLocale &locale, Options options = {});
    ~LiveSpeechRecognizer() override;

    QCoro::Task<SpeechChunkStream> transcribe(QString file, std::stop_token stop = {}) override;
    QCoro::Task<SpeechChunkStream> streaming(AudioBufferStream audio, std::stop_token stop = {}) override;
    void setFileSavedCallback(FileSavedCallback callback) override;

    // Whether the system recognizer can be built for the locale now.
    static bool isAvailable(const QLocale &locale, const std::shared_ptr<OnDeviceSpeechEngine> &engine = {});

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace velmora
