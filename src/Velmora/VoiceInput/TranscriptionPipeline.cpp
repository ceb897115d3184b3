#include "Velmora/VoiceInput/TranscriptionPipeline.h"

#include "Foundation/Logger.h"
#include "Threading/Cancellation.h"
#include "Velmora/AppShell/StreamBroadcaster.h"
#include "Velmora/Speech/StreamRelay.h"
#include "Velmora/VoiceInput/VoiceInputError.h"
#include "Velmora/VoiceInput/VoiceInputSettings.h"
#include "Velmora/VoiceInput/VoiceInputState.h"

#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

const Logger &pipelineLog()
{
    static const Logger log(QStringLiteral("VoiceInput"));
    return log;
}

// Runs body on the main thread's event loop as a task of its own, while the object lives.
template<typename Body>
void post(QObject *context, Body body)
{
    QMetaObject::invokeMethod(context, std::move(body), Qt::QueuedConnection);
}

} // namespace

TranscriptionPipeline::TranscriptionPipeline(VoiceInputState &state, VoiceInputSettings &settings,
                                             DictationEnvironment environment,
                                             std::optional<SelectedProviderModel> model, std::optional<Report> report)
    : m_state(state), m_settings(settings), m_environment(std::move(environment)), m_model(std::move(model)),
      m_report(std::move(report))
{
}

TranscriptionPipeline::~TranscriptionPipeline() = default;

SelectedProviderModel TranscriptionPipeline::model() const
{
    return m_model ? *m_model : m_settings.model();
}

std::unique_ptr<TranscriptionPipelineProtocol> TranscriptionPipeline::makeRecognizer() const
{
    const SelectedProviderModel chosen = model();
    if (!m_environment.makeRecognizer)
        throw VoiceInputError(VoiceInputError::Kind::unknown, QStringLiteral("No speech recognizer is available."));
    return m_environment.makeRecognizer(chosen.model, chosen.providerId, m_settings.language());
}

void TranscriptionPipeline::releaseMicrophone()
{
    if (m_audioEngine && m_audioEngine->isRecording()) {
        QCoro::Task<> stopping = m_audioEngine->stop();
        Q_UNUSED(stopping);
    }
}

QCoro::Task<> TranscriptionPipeline::run(std::optional<QString> recordedFile, std::stop_token stop)
{
    const std::shared_ptr<TranscriptionPipeline> self = shared_from_this();
    // A stop request ends the capture (so the audio stream ends), from the event loop.
    const std::weak_ptr<TranscriptionPipeline> weak = self;
    std::stop_callback onStop(stop, [weak, context = QPointer<QObject>(&m_state)] {
        if (!context)
            return;
        post(context.data(), [weak] {
            if (auto pipeline = weak.lock())
                pipeline->releaseMicrophone();
        });
    });
    try {
        if (recordedFile)
            co_await runFile(*recordedFile, stop);
        else
            co_await runLive(stop);
    } catch (const Cancelled &) {
        VLOG_INFO(pipelineLog(), QStringLiteral("Transcription task cancelled"));
    } catch (...) {
        releaseMicrophone();
        throw;
    }
}

QCoro::Task<> TranscriptionPipeline::runLive(std::stop_token stop)
{
    m_audioEngine = m_environment.makeAudioEngine ? m_environment.makeAudioEngine() : nullptr;
    if (!m_audioEngine)
        throw VoiceInputError(VoiceInputError::Kind::audioEngineError, QStringLiteral("No microphone was found."));
    m_state.setAudioEngineState(m_audioEngine->state());
    AudioBufferStream audio = co_await m_audioEngine->start();
    throwIfCancelled(stop);

    // The window leaves the recording phase as soon as the capture has ended.
    QPointer<VoiceInputState> state(&m_state);
    AudioBufferStream relayed = relay(std::move(audio), [state](const StreamRelay<CapturedAudioBuffer>::StreamEvent &event) {
        if (event.kind != StreamRelay<CapturedAudioBuffer>::StreamEvent::Kind::done || !state)
            return;
        post(state.data(), [state] {
            if (state && state->inputState() == VoiceInputState::WindowState::recording)
                state->setInputState(VoiceInputState::WindowState::uploading);
        });
    });

    // Capture runs already; a recognizer that cannot be made releases it (run() does).
    std::unique_ptr<TranscriptionPipelineProtocol> recognizer = makeRecognizer();
    recognizer->setFileSavedCallback([state](const QString &file) {
        if (!state)
            return;
        post(state.data(), [state, file] {
            if (state)
                state->setRecordedFile(file);
        });
    });
    // The recognizer gets the stop too: a cancelled dictation uploads nothing.
    SpeechChunkStream chunks = co_await recognizer->streaming(std::move(relayed), stop);
    co_await consume(std::move(chunks), stop);
}

QCoro::Task<> TranscriptionPipeline::runFile(QString file, std::stop_token stop)
{
    std::unique_ptr<TranscriptionPipelineProtocol> recognizer = makeRecognizer();
    m_state.setInputState(VoiceInputState::WindowState::uploading);
    SpeechChunkStream chunks = co_await recognizer->transcribe(file, stop);
    co_await consume(std::move(chunks), stop);
}

QCoro::Task<> TranscriptionPipeline::consume(SpeechChunkStream chunks, std::stop_token stop)
{
    // Both readers join before the broadcaster forwards anything.
    auto broadcaster = StreamBroadcaster<SpeechRecognizerChunk>::create();
    SpeechChunkStream phases = broadcaster->subscribe();
    SpeechChunkStream texts = broadcaster->subscribe(BufferPolicy::newest(1));
    QCoro::Task<> forwarding = broadcaster->forward(std::move(chunks));
    Q_UNUSED(forwarding);

    QPointer<VoiceInputState> state(&m_state);
    using Event = StreamRelay<SpeechRecognizerChunk>::StreamEvent;
    // Only the events of this reader are used: its stream is dropped at once.
    relay(std::move(phases), [state](const Event &event) {
        switch (event.kind) {
        case Event::Kind::yield:
            if (state)
                post(state.data(), [state] {
                    // Late news of a run that has failed in the meantime leaves its error shown.
                    if (state && state->inputState() != VoiceInputState::WindowState::transcripting
                        && state->inputState() != VoiceInputState::WindowState::error)
                        state->setInputState(VoiceInputState::WindowState::transcripting);
                });
            break;
        case Event::Kind::error:
            VLOG_INFO(pipelineLog(), QStringLiteral("pipeline: transcription error: ") + errorMessage(event.error));
            break;
        case Event::Kind::done:
            VLOG_INFO(pipelineLog(), QStringLiteral("pipeline: transcription finished"));
            break;
        }
    });

    // Only the newest chunk waits: a burst of partial results never queues work.
    while (std::optional<SpeechRecognizerChunk> chunk = co_await texts.next(stop)) {
        throwIfCancelled(stop);
        VLOG_DEBUG(pipelineLog(), QStringLiteral(" update: ") + chunk->transcriptionText);
        m_state.setTranscriptText(chunk->transcriptionText);
        if (m_report && m_report->partial)
            m_report->partial(chunk->transcriptionText);
    }
    // A dictation that was stopped types nothing, however far recognition got.
    throwIfCancelled(stop);
    co_await deliver(stop);
}

QCoro::Task<> TranscriptionPipeline::deliver(std::stop_token stop)
{
    const QString text = m_state.transcriptText();
    if (m_report) {
        if (m_report->final)
            m_report->final(text);
        co_return;
    }
    const bool copy = m_settings.copyToClipboard();
    if (!text.isEmpty()) {
        // The field focused when the user finished speaking; every road is
        // checked, and text that reached none stays in the window.
        const std::shared_ptr<WriteTarget> target = m_state.deliveryTarget();
        WriteReport report;
        if (target) {
            WriteOptions options;
            options.keepTextOnClipboard = copy;
            report = co_await writeChecked(target, text, options);
            VLOG_DEBUG(pipelineLog(), QStringLiteral(" All input operations completed"));
        } else if (m_environment.setClipboardText) {
            m_environment.setClipboardText(text);
        }
        m_state.hold(text, report.outcome, report.road, report.textOnClipboard || !target);
    }
    throwIfCancelled(stop);
}

QCoro::Task<> TranscriptionPipeline::finishRecording()
{
    VLOG_INFO(pipelineLog(), QStringLiteral("TranscriptionPipeline: Finishing recording (recognition will complete)"));
    if (m_audioEngine && m_audioEngine->isRecording())
        co_await m_audioEngine->stop();
}

} // namespace velmora
