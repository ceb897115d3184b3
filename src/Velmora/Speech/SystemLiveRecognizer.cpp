/*
 * Feeds microphone audio to a recognizer and reports the text through handlers. Each start creates
 * a Run shared between m_run and the coroutine; stopping or cancelling detaches it, sets a flag
 * and stops the engine, and the coroutine consults the flags to decide whom to tell. An old run
 * can therefore wind down while a new one is under way.
 */
#include "Velmora/Speech/SystemLiveRecognizer.h"

#include "Velmora/AppShell/WhisperLanguage.h"

#include <QCoreApplication>
#include <QDebug>

namespace velmora {

// The state of one recognition. The coroutine holds its own reference, which keeps the engine,
// recognizer and handlers alive until it finishes.
struct SystemLiveRecognizer::Run {
    TextHandler onPartial;
    TextHandler onFinal;
    FailureHandler onFailure;
    TextHandler completion; // set by stop
    std::unique_ptr<ObservableAudioEngine> engine;
    std::unique_ptr<TranscriptionPipelineProtocol> recognizer;
    QString latest;
    bool stopped = false;
    bool cancelled = false;
    bool ended = false;
};

SystemLiveRecognizer::SystemLiveRecognizer(Services services) : m_services(std::move(services))
{
    if (!m_services.makeEngine)
        m_services.makeEngine = [] { return std::make_unique<ObservableAudioEngine>(); };
    if (!m_services.makeRecognizer)
        m_services.makeRecognizer = [](const QLocale &locale) -> std::unique_ptr<TranscriptionPipelineProtocol> {
            return std::make_unique<LiveSpeechRecognizer>(locale);
        };
}

SystemLiveRecognizer::~SystemLiveRecognizer()
{
    // The coroutine reads m_services only before its first wait and afterwards works on its Run
    // alone, so it may outlast this object.
    cancelRecording();
}

SystemLiveRecognizer &SystemLiveRecognizer::shared()
{
    // Never deleted, so no static destructor runs for it at exit.
    static SystemLiveRecognizer *instance = new SystemLiveRecognizer;
    return *instance;
}

QLocale SystemLiveRecognizer::localeFor(const QString &languageName)
{
    if (const std::optional<WhisperLanguage> language = whisperLanguageFromRawValue(languageName))
        return QLocale(code(*language));
    // An empty or unknown name falls back to the default locale.
    return QLocale();
}

void SystemLiveRecognizer::startRecording(TextHandler onPartial, TextHandler onFinal, FailureHandler onFailure)
{
    cancelRecording();
    auto run = std::make_shared<Run>();
    run->onPartial = std::move(onPartial);
    run->onFinal = std::move(onFinal);
    run->onFailure = std::move(onFailure);
    // Stored before run(), which executes up to its first wait inside this call and may already
    // invoke a handler that calls stopRecording().
    m_run = run;
    this->run(run);
}

QCoro::Task<> SystemLiveRecognizer::run(std::shared_ptr<Run> run)
{
    // Ends the run once: the final text (or the failure) to whoever waits.
    auto end = [run](const QString &text, const QString &failure = QString()) {
        if (run->ended)
            return;
        // Set before any handler runs, so a handler that calls stopRecording() gets the latest
        // text at once.
        run->ended = true;
        if (run->cancelled)
            return;
        // After a stop the completion gets the text even if recognition failed.
        if (run->stopped) {
            if (run->completion)
                run->completion(text);
        } else if (!failure.isEmpty() && run->onFailure) {
            run->onFailure(failure, text);
        } else if (run->onFinal) {
            run->onFinal(text);
        }
    };
    try {
        const QString languageName = m_services.language ? m_services.language() : QString();
        run->recognizer = m_services.makeRecognizer(localeFor(languageName));
        run->engine = m_services.makeEngine();
        AudioBufferStream audio = co_await run->engine->start();
        // A stop or cancel may have arrived while the engine was still starting, so it is stopped
        // again now that it has started.
        if (run->stopped || run->cancelled)
            co_await run->engine->stop();
        SpeechChunkStream chunks = co_await run->recognizer->streaming(std::move(audio));
        while (std::optional<SpeechRecognizerChunk> chunk = co_await chunks.next()) {
            if (run->cancelled)
                co_return;
            // Chunks after a stop still update the text for the completion, but are no longer
            // shown as partials.
            run->latest = chunk->transcriptionText;
            if (!run->stopped && run->onPartial)
                run->onPartial(run->latest);
        }
        end(run->latest);
    } catch (...) {
        const QString failure = errorMessage(std::current_exception());
        qWarning().noquote() << "SystemLiveRecognizer: recognition failed:" << failure;
        if (run->engine)
            run->engine->stop();
        // end() takes an empty failure for success, so an error without a message needs this
        // substitute.
        end(run->latest, failure.isEmpty() ? QCoreApplication::translate("SystemLiveRecognizer", "Speech recognition failed.")
                                           : failure);
    }
}

void SystemLiveRecognizer::stopRecording(TextHandler completion)
{
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    // A run that ended by itself stays in m_run, so a later stop still returns its last text.
    if (!run || run->ended) {
        completion(run ? run->latest : QString());
        return;
    }
    run->stopped = true;
    run->completion = std::move(completion);
    // The recognizer gives its final result once the audio has ended.
    if (run->engine)
        run->engine->stop();
}

void SystemLiveRecognizer::cancelRecording()
{
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    if (!run)
        return;
    run->cancelled = true;
    if (run->engine)
        run->engine->stop();
}

} // namespace velmora
