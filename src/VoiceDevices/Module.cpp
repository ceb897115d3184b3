// The application's use of the system's audio and speech, in a module of its
// own (see Velmora/Speech/VoiceModule.h): the microphone (for the recorder and
// for the capture engine) and the player of in-memory audio through Qt
// Multimedia, the system voices through Qt TextToSpeech.
#include "Velmora/Speech/VoiceModule.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSource>
#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QDebug>
#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>
#include <optional>

namespace {

struct RecorderTexts {
    Q_DECLARE_TR_FUNCTIONS(AudioRecorder)
};

class DefaultMicrophone : public velmora::MicrophoneInput {
public:
    enum class Samples { recorder, capture };

    explicit DefaultMicrophone(Samples samples = Samples::recorder) : m_device(QMediaDevices::defaultAudioInput())
    {
        if (samples == Samples::capture) {
            // Float at the device's own rate and channels: the capture engine
            // measures the float samples and converts them itself.
            m_format = m_device.isNull() ? QAudioFormat() : m_device.preferredFormat();
            if (!m_format.isValid()) {
                m_format.setSampleRate(48000);
                m_format.setChannelCount(1);
            }
            m_format.setSampleFormat(QAudioFormat::Float);
            return;
        }
        m_format.setSampleRate(16000);
        m_format.setChannelCount(1);
        m_format.setSampleFormat(QAudioFormat::Int16);
        if (!m_device.isNull() && !m_device.isFormatSupported(m_format))
            m_format = m_device.preferredFormat();
    }

    QAudioFormat format() const override { return m_format; }

    bool start(QIODevice *sink, QString *error) override
    {
        if (m_device.isNull()) {
            *error = RecorderTexts::tr("No microphone was found.");
            return false;
        }
        m_source = std::make_unique<QAudioSource>(m_device, m_format);
        m_source->start(sink);
        if (m_source->error() != QAudio::NoError) {
            m_source.reset();
            *error = RecorderTexts::tr("The microphone could not be opened.");
            return false;
        }
        return true;
    }

    void stop() override
    {
        if (m_source)
            m_source->stop();
        m_source.reset();
    }

private:
    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
};

// The one Qt TextToSpeech engine of the process, behind the application's
// plain interface. Voices are found by name (Qt 6.4's voices have no other
// stable identity).
//
// The Flite engine works on a thread of its own, and two of its habits crash
// the process inside the sound server's client: taking a command while it is
// still opening or closing its audio stream (a pause right after a start, a
// new text over a sentence: a double-click on a speech button), and being
// destroyed (the next engine inherits a dead audio stream). So the engine is
// made once and kept until the process ends, and it has one command in flight
// at a time: the next waits for the engine's report of the last, and only the
// latest wish is kept (a new text, paused or not, stopped). Each speech button
// holds a SystemVoice; the one whose text was spoken last owns the engine and
// hears its reports.
class SharedEngine {
public:
    using State = velmora::SystemSpeechVoice::State;
    using Voice = velmora::SystemSpeechVoice::Voice;
    using Handler = std::function<void(State)>;

    // Null when the system has no synthesizer that works.
    static SharedEngine *instance()
    {
        // Reachable until exit on purpose: never destroyed (see above).
        static SharedEngine *engine = QTextToSpeech::availableEngines().isEmpty() ? nullptr : new SharedEngine;
        return engine && engine->m_speech->state() != QTextToSpeech::Error ? engine : nullptr;
    }

    const QList<Voice> &voices() const { return m_voices; }
    const QString &defaultVoice() const { return m_defaultVoice; }

    // The synthesizer that speaks, as a user knows it.
    QString synthesizerName() const
    {
        const QString engine = m_speech->engine();
        if (engine == QLatin1String("flite"))
            return QStringLiteral("Flite");
        if (engine == QLatin1String("speechd"))
            return QStringLiteral("Speech Dispatcher");
        return engine;
    }

    void say(const void *owner, const Handler *handler, const QString &text, const QString &voiceName,
             const QString &languageIdentifier, double rate)
    {
        if (text.trimmed().isEmpty())
            return;
        if (m_owner != owner && m_handler && m_speaking)
            (*m_handler)(State::ready); // the former owner's text ends here
        m_owner = owner;
        m_handler = handler;
        m_speaking = false;
        m_next = Utterance{text, voiceName, languageIdentifier, rate};
        m_paused = false;
        // A stop asked for while nothing sounded (a button going away idle) is
        // no wish any more: kept, it would cut this text off as it starts.
        m_stopWanted = false;
        reconcile();
    }

    void pause(const void *owner)
    {
        if (owner != m_owner)
            return;
        m_paused = true;
        reconcile();
    }

    void resume(const void *owner)
    {
        if (owner != m_owner)
            return;
        m_paused = false;
        reconcile();
    }

    void stop(const void *owner)
    {
        if (owner != m_owner)
            return;
        m_next.reset();
        m_paused = false;
        m_stopWanted = true;
        reconcile();
    }

    // A voice going away: its text stops, nothing more is reported to it.
    void release(const void *owner)
    {
        if (owner != m_owner)
            return;
        stop(owner);
        m_owner = nullptr;
        m_handler = nullptr;
    }

private:
    static constexpr int commandTimeoutMs = 3000;

    struct Utterance {
        QString text;
        QString voiceName;
        QString languageIdentifier;
        double rate = 0.5;
    };

    SharedEngine() : m_speech(new QTextToSpeech)
    {
        m_engine = m_speech->state();
        if (m_engine == QTextToSpeech::Error)
            return;
        readVoices();
        QObject::connect(m_speech.get(), &QTextToSpeech::stateChanged, m_speech.get(),
                         [this](QTextToSpeech::State state) { follow(state); });
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(commandTimeoutMs);
        QObject::connect(&m_watchdog, &QTimer::timeout, m_speech.get(), [this] {
            // An engine that never answered a command: take what it says now.
            m_inFlight = false;
            m_engine = m_speech->state();
            reconcile();
        });
    }

    // Once, before anything is spoken: choosing a locale to list its voices
    // changes the engine's voice.
    void readVoices()
    {
        const QList<QLocale> locales = m_speech->availableLocales();
        for (const QLocale &locale : locales) {
            m_speech->setLocale(locale);
            for (const QVoice &voice : m_speech->availableVoices())
                m_voices.append(Voice{voice.name(), locale.bcp47Name(), QVoice::genderName(voice.gender())});
        }
        // The user's locale, else another territory of the same language; a
        // language the synthesizer cannot speak has no default voice.
        const QLocale wanted;
        auto chosen = std::find(locales.begin(), locales.end(), wanted);
        if (chosen == locales.end())
            chosen = std::find_if(locales.begin(), locales.end(),
                                  [&](const QLocale &locale) { return locale.language() == wanted.language(); });
        if (chosen == locales.end())
            return;
        m_speech->setLocale(*chosen);
        m_defaultVoice = m_speech->voice().name();
        if (m_defaultVoice.isEmpty() && !m_speech->availableVoices().isEmpty())
            m_defaultVoice = m_speech->availableVoices().first().name();
    }

    void follow(QTextToSpeech::State state)
    {
        m_engine = state;
        m_inFlight = false;
        m_watchdog.stop();
        if (state == QTextToSpeech::Ready || state == QTextToSpeech::Error)
            m_stopWanted = false;
        if (state == QTextToSpeech::Error)
            qWarning().noquote() << "The system voice failed:" << m_speech->errorString();
        // A sentence stopped to make way for the next text has not ended for
        // its owner: the next one starts right away.
        const bool replaced = m_next && state == QTextToSpeech::Ready;
        reconcile();
        if (!m_handler || replaced)
            return;
        m_speaking = state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused;
        switch (state) {
        case QTextToSpeech::Ready: (*m_handler)(State::ready); break;
        case QTextToSpeech::Speaking: (*m_handler)(State::speaking); break;
        case QTextToSpeech::Paused: (*m_handler)(State::paused); break;
        case QTextToSpeech::Error: (*m_handler)(State::error); break;
        }
    }

    // Sends the one command that brings the engine closer to what was last
    // asked for, unless one is still on its way.
    void reconcile()
    {
        if (m_inFlight)
            return;
        const bool sounding = m_engine == QTextToSpeech::Speaking || m_engine == QTextToSpeech::Paused;
        if (m_next) {
            if (sounding) {
                send([this] { m_speech->stop(); });
                return;
            }
            const Utterance utterance = *std::exchange(m_next, std::nullopt);
            send([this, &utterance] { speak(utterance); });
            return;
        }
        if (m_stopWanted && sounding)
            send([this] { m_speech->stop(); });
        else if (m_paused && m_engine == QTextToSpeech::Speaking)
            send([this] { m_speech->pause(); });
        else if (!m_paused && m_engine == QTextToSpeech::Paused)
            send([this] { m_speech->resume(); });
    }

    template <typename Command>
    void send(Command command)
    {
        m_inFlight = true;
        m_watchdog.start();
        command();
    }

    void speak(const Utterance &utterance)
    {
        bool chosen = false;
        if (!utterance.voiceName.isEmpty()) {
            for (const QLocale &locale : m_speech->availableLocales()) {
                m_speech->setLocale(locale);
                for (const QVoice &voice : m_speech->availableVoices()) {
                    if (voice.name() == utterance.voiceName) {
                        m_speech->setVoice(voice);
                        chosen = true;
                        break;
                    }
                }
                if (chosen)
                    break;
            }
        }
        if (!chosen && !utterance.languageIdentifier.isEmpty()) {
            const QLocale wanted(utterance.languageIdentifier);
            const QList<QLocale> locales = m_speech->availableLocales();
            if (locales.contains(wanted)) {
                m_speech->setLocale(wanted);
            } else {
                for (const QLocale &locale : locales) {
                    if (locale.language() == wanted.language()) {
                        m_speech->setLocale(locale);
                        break;
                    }
                }
            }
        }
        // 0.5 on the 0–1 scale is the normal rate, Qt's 0 on its −1…1 scale.
        m_speech->setRate(std::clamp(utterance.rate * 2.0 - 1.0, -1.0, 1.0));
        m_speech->say(utterance.text);
    }

    std::unique_ptr<QTextToSpeech> m_speech;
    QList<Voice> m_voices;
    QString m_defaultVoice;
    QTimer m_watchdog;
    QTextToSpeech::State m_engine = QTextToSpeech::Ready;
    bool m_inFlight = false;
    std::optional<Utterance> m_next;
    bool m_paused = false;
    bool m_stopWanted = false;
    const void *m_owner = nullptr;
    const Handler *m_handler = nullptr;
    bool m_speaking = false; // the owner was told its text sounds
};

class SystemVoice : public velmora::SystemSpeechVoice {
public:
    explicit SystemVoice(SharedEngine &engine) : m_engine(engine) {}
    ~SystemVoice() override { m_engine.release(this); }

    QList<Voice> voices() override { return m_engine.voices(); }
    void setStateHandler(std::function<void(State)> handler) override { m_handler = std::move(handler); }
    void say(const QString &text, const QString &voiceName, const QString &languageIdentifier, double rate) override
    {
        m_engine.say(this, &m_forward, text, voiceName, languageIdentifier, rate);
    }
    void pause() override { m_engine.pause(this); }
    void resume() override { m_engine.resume(this); }
    void stop() override { m_engine.stop(this); }

private:
    SharedEngine &m_engine;
    std::function<void(State)> m_handler;
    // What the engine calls: the handler as it is at the time of the report.
    const SharedEngine::Handler m_forward = [this](State state) {
        if (m_handler)
            m_handler(state);
    };
};

// One clip at a time through QMediaPlayer, read from memory.
class ClipPlayer : public velmora::AudioClipPlayer {
public:
    ClipPlayer() : m_player(new QMediaPlayer), m_output(new QAudioOutput)
    {
        m_player->setAudioOutput(m_output.get());
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia)
                                 finish(QString());
                             else if (status == QMediaPlayer::InvalidMedia)
                                 finish(m_player->errorString().isEmpty() ? QStringLiteral("The audio cannot be decoded.")
                                                                          : m_player->errorString());
                         });
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
                         [this](QMediaPlayer::Error, const QString &text) {
                             finish(text.isEmpty() ? QStringLiteral("The audio cannot be played.") : text);
                         });
    }
    ~ClipPlayer() override
    {
        m_finished = {};
        m_player->disconnect();
        m_player->stop();
    }

    void play(QByteArray data, std::function<void(const QString &)> finished) override
    {
        m_finished = {};
        m_player->stop();
        m_player->setSourceDevice(nullptr);
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(std::move(data));
        m_buffer->open(QIODevice::ReadOnly);
        m_finished = std::move(finished);
        m_player->setSourceDevice(m_buffer.get(), QUrl(QStringLiteral("speech.mp3")));
        m_player->play();
    }

    void stop() override
    {
        m_finished = {};
        m_player->stop();
    }

    double currentTime() const override { return double(m_player->position()) / 1000.0; }
    double duration() const override { return double(m_player->duration()) / 1000.0; }
    bool isPlaying() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }

private:
    void finish(const QString &error)
    {
        // Runs once per clip; the handler may start the next clip.
        if (auto handler = std::exchange(m_finished, {}))
            handler(error);
    }

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QBuffer> m_buffer;
    std::function<void(const QString &)> m_finished;
};

} // namespace

extern "C" Q_DECL_EXPORT velmora::MicrophoneInput *velmora_voice_capture_microphone()
{
    return new DefaultMicrophone(DefaultMicrophone::Samples::capture);
}

extern "C" Q_DECL_EXPORT velmora::SystemSpeechVoice *velmora_voice_system_voice()
{
    SharedEngine *engine = SharedEngine::instance();
    return engine ? new SystemVoice(*engine) : nullptr;
}

extern "C" Q_DECL_EXPORT velmora::AudioClipPlayer *velmora_voice_clip_player()
{
    return new ClipPlayer;
}

extern "C" Q_DECL_EXPORT velmora::MicrophoneInput *velmora_voice_microphone()
{
    return new DefaultMicrophone;
}

extern "C" Q_DECL_EXPORT void velmora_voice_default_voice(QString &voice)
{
    SharedEngine *engine = SharedEngine::instance();
    voice = engine ? engine->defaultVoice() : QString();
}

extern "C" Q_DECL_EXPORT void velmora_voice_synthesizer_name(QString &name)
{
    SharedEngine *engine = SharedEngine::instance();
    name = engine ? engine->synthesizerName() : QString();
}

extern "C" Q_DECL_EXPORT bool velmora_voice_has_microphone()
{
    return !QMediaDevices::audioInputs().isEmpty();
}
