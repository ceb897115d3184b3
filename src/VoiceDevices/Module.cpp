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
#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

namespace {

QString recorderText(const char *text)
{
    return QCoreApplication::translate("AudioRecorder", text);
}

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
            *error = recorderText("No microphone was found.");
            return false;
        }
        m_source = std::make_unique<QAudioSource>(m_device, m_format);
        m_source->start(sink);
        if (m_source->error() != QAudio::NoError) {
            m_source.reset();
            *error = recorderText("The microphone could not be opened.");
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

QString defaultVoice()
{
    if (QTextToSpeech::availableEngines().isEmpty())
        return {};
    QTextToSpeech speech;
    if (speech.state() == QTextToSpeech::Error)
        return {};
    // The user's locale, else another territory of the same language; a
    // language the synthesizer cannot speak has no default voice.
    const QLocale wanted;
    const QList<QLocale> locales = speech.availableLocales();
    if (locales.contains(wanted)) {
        speech.setLocale(wanted);
    } else {
        const auto sameLanguage = std::find_if(locales.begin(), locales.end(), [&](const QLocale &locale) {
            return locale.language() == wanted.language();
        });
        if (sameLanguage == locales.end())
            return {};
        speech.setLocale(*sameLanguage);
    }
    const QString current = speech.voice().name();
    if (!current.isEmpty())
        return current;
    const QList<QVoice> voices = speech.availableVoices();
    return voices.isEmpty() ? QString() : voices.first().name();
}

// Qt TextToSpeech behind the application's plain interface. Voices are found
// by name (Qt 6.4's voices have no other stable identity).
class SystemVoice : public velmora::SystemSpeechVoice {
public:
    SystemVoice() : m_speech(new QTextToSpeech)
    {
        QObject::connect(m_speech.get(), &QTextToSpeech::stateChanged, m_speech.get(), [this](QTextToSpeech::State state) {
            if (!m_handler)
                return;
            switch (state) {
            case QTextToSpeech::Ready: m_handler(State::ready); break;
            case QTextToSpeech::Speaking: m_handler(State::speaking); break;
            case QTextToSpeech::Paused: m_handler(State::paused); break;
            case QTextToSpeech::Error: m_handler(State::error); break;
            }
        });
    }
    ~SystemVoice() override
    {
        m_handler = {};
        m_speech->disconnect();
        m_speech->stop();
    }

    bool usable() const { return m_speech->state() != QTextToSpeech::Error; }

    QList<Voice> voices() override
    {
        QList<Voice> list;
        const QLocale current = m_speech->locale();
        for (const QLocale &locale : m_speech->availableLocales()) {
            m_speech->setLocale(locale);
            for (const QVoice &voice : m_speech->availableVoices())
                list.append(Voice{voice.name(), locale.bcp47Name(), QVoice::genderName(voice.gender())});
        }
        m_speech->setLocale(current);
        return list;
    }

    void setStateHandler(std::function<void(State)> handler) override { m_handler = std::move(handler); }

    void say(const QString &text, const QString &voiceName, const QString &languageIdentifier, double rate) override
    {
        bool chosen = false;
        if (!voiceName.isEmpty()) {
            for (const QLocale &locale : m_speech->availableLocales()) {
                m_speech->setLocale(locale);
                for (const QVoice &voice : m_speech->availableVoices()) {
                    if (voice.name() == voiceName) {
                        m_speech->setVoice(voice);
                        chosen = true;
                        break;
                    }
                }
                if (chosen)
                    break;
            }
        }
        if (!chosen && !languageIdentifier.isEmpty()) {
            const QLocale wanted(languageIdentifier);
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
        m_speech->setRate(std::clamp(rate * 2.0 - 1.0, -1.0, 1.0));
        m_speech->say(text);
    }

    void pause() override { m_speech->pause(); }
    void resume() override { m_speech->resume(); }
    void stop() override { m_speech->stop(); }

private:
    std::unique_ptr<QTextToSpeech> m_speech;
    std::function<void(State)> m_handler;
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
    if (QTextToSpeech::availableEngines().isEmpty())
        return nullptr;
    auto voice = std::make_unique<SystemVoice>();
    return voice->usable() ? voice.release() : nullptr;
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
    voice = defaultVoice();
}

extern "C" Q_DECL_EXPORT bool velmora_voice_has_microphone()
{
    return !QMediaDevices::audioInputs().isEmpty();
}
