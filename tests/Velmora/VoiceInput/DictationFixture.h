/*
 * Stands in for the services a dictation asks of its environment. The constructor fills the
 * environment with lambdas that read the fixture's members when called, so a test may set a
 * script, a failure or another field right up to the moment the dictation asks. What the dictation
 * does comes back through the recording members. The usual order is to script, call makeState(),
 * start the dictation, wait for a microphone to appear, then speak(). The lambdas hold a bare
 * this, so the fixture must stay in place and outlive the states it makes.
 */
#pragma once

// A dictation's outside world for tests: a microphone the test feeds, a
// scripted recognizer (or one that holds its final text until released), a
// fake field that shows what landed, a recorded clipboard and an accessibility
// answer of the test's choosing.

#include "support/Await.h"
#include "support/FakeField.h"
#include "support/TempDir.h"
#include "Velmora/Speech/SpeechTestSupport.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Speech/ObservableAudioEngine.h"
#include "Velmora/Speech/ScriptedSpeechRecognizer.h"
#include "Velmora/VoiceInput/DictationEnvironment.h"
#include "Velmora/VoiceInput/VoiceInputSettings.h"
#include "Velmora/VoiceInput/VoiceInputState.h"

#include <QFile>

#include <memory>
#include <vector>

namespace velmora::test {

inline SpeechRecognizerChunk chunk(const char *text, bool final = false)
{
    return {QString::fromUtf8(text), final};
}

// Reads the audio to its end, then waits for release() before it yields its
// final text and ends: a recognizer still at work after the recording.
class HeldRecognizer : public TranscriptionPipelineProtocol {
public:
    struct Shared {
        bool audioEnded = false;
        // Empty until streaming() has run; a release() before that does nothing.
        std::optional<ChannelProducer<SpeechRecognizerChunk>> out;
        QString finalText;
        void release()
        {
            if (out) {
                out->yield({finalText, true});
                out->finish();
            }
        }
    };
    explicit HeldRecognizer(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    QCoro::Task<SpeechChunkStream> transcribe(QString, std::stop_token) override { co_return SpeechChunkStream::failed({}); }
    QCoro::Task<SpeechChunkStream> streaming(AudioBufferStream audio, std::stop_token) override
    {
        auto [stream, producer] = SpeechChunkStream::create();
        // The test's copy of Shared keeps this producer, so release() can end the stream after
        // streaming() has returned.
        m_shared->out = producer;
        // Captures nothing and takes parameters instead: those are kept in the coroutine's own
        // frame, while captures would die with the lambda when streaming() returns.
        auto run = [](AudioBufferStream audio, std::shared_ptr<Shared> shared) -> QCoro::Task<> {
            while (co_await audio.next()) {
            }
            shared->audioEnded = true;
        };
        // Not awaited, or the caller would get its stream only once the recording had ended.
        run(std::move(audio), m_shared);
        co_return std::move(stream);
    }
    void setFileSavedCallback(FileSavedCallback) override {}

private:
    std::shared_ptr<Shared> m_shared;
};

class DictationFixture {
public:
    static constexpr int rate = 16000;

    DictationFixture()
        : store(home.filePath(QStringLiteral("group.sqlite"))), settings(store)
    {
        environment.makeAudioEngine = [this] {
            auto microphone = std::make_unique<FeedMicrophone>(rate, 1);
            // Taken before the move below, so the test can still feed and watch a microphone the
            // engine owns.
            microphones.push_back(microphone->shared());
            // A captured unique_ptr would make the lambda move-only; the shared holder keeps it
            // copyable. It gives the microphone up once, and a second call would yield null.
            auto holder = std::make_shared<std::unique_ptr<FeedMicrophone>>(std::move(microphone));
            return std::make_unique<ObservableAudioEngine>([holder] { return std::move(*holder); });
        };
        environment.makeRecognizer = [this](const QString &model, std::optional<QUuid> providerId,
                                            const QString &language) -> std::unique_ptr<TranscriptionPipelineProtocol> {
            // Noted before the failure check, so a refused request is counted too.
            requested.push_back({model, providerId, language});
            if (recognizerFailure)
                std::rethrow_exception(recognizerFailure);
            // Goes before the scripts and leaves their queue untouched.
            if (held)
                return std::make_unique<HeldRecognizer>(held);
            // One script per recognizer, in order: with two queued, the third request gets an
            // empty Script.
            const ScriptedSpeechRecognizer::Script script = scripts.empty() ? ScriptedSpeechRecognizer::Script{}
                                                                            : scripts.front();
            if (!scripts.empty())
                scripts.erase(scripts.begin());
            return std::make_unique<ScriptedSpeechRecognizer>(script);
        };
        environment.canTranscribeFiles = [this](const QString &, std::optional<QUuid>) { return filesTranscribable; };
        environment.focusedField = [this] { ++focusLookups; return field; };
        environment.setClipboardText = [this](const QString &text) { clipboard.push_back(text); };
        environment.requestAccessibility = [this] { return accessibility; };
        environment.hasMicrophone = [] { return true; };
        // A recording the recognizer says it kept.
        recording = home.filePath(QStringLiteral("recording.wav"));
        QFile file(recording);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF");
    }

    std::shared_ptr<VoiceInputState> makeState()
    {
        auto state = std::make_shared<VoiceInputState>(settings, environment, [this] { ++dismissals; });
        // The raw pointer avoids a cycle: a shared_ptr held by the state's own connection would
        // keep the state alive for good.
        QObject::connect(state.get(), &VoiceInputState::inputStateChanged, state.get(),
                         [this, raw = state.get()] { phases.push_back(raw->inputState()); });
        return state;
    }

    // One capture tap of a tone into the newest microphone.
    void speak(int taps = 1)
    {
        // Needs a microphone already made, since back() on an empty vector is undefined.
        for (int i = 0; i < taps; ++i)
            feed(microphones.back(), sine(ObservableAudioEngine::tapFrames, rate, 440));
    }

    bool microphoneReleased() const { return !microphones.empty() && microphones.back()->stopped; }

    struct Request {
        QString model;
        std::optional<QUuid> providerId;
        QString language;
    };

    // Declared before store, and store before settings: each is built from the one above and
    // destroyed before it.
    TempDir home;
    SettingsStore store;
    VoiceInputSettings settings;
    DictationEnvironment environment;
    std::vector<ScriptedSpeechRecognizer::Script> scripts;
    std::shared_ptr<HeldRecognizer::Shared> held;
    // While set, makeRecognizer throws it on each request.
    std::exception_ptr recognizerFailure;
    bool filesTranscribable = true;
    bool accessibility = true;
    std::shared_ptr<FakeField> field = std::make_shared<FakeField>();
    int focusLookups = 0;
    std::vector<QString> clipboard;
    std::vector<std::shared_ptr<FeedMicrophone::Shared>> microphones;
    std::vector<Request> requested;
    std::vector<VoiceInputState::WindowState> phases;
    QString recording;
    int dismissals = 0;
};

} // namespace velmora::test
