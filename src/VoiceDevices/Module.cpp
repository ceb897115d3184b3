// The input bar's use of the system's audio and speech, in a module of its own
// (see Velmora/ChatInputBar/VoiceModule.h): the default microphone through Qt
// Multimedia and the system voice through Qt TextToSpeech.
#include "Velmora/ChatInputBar/VoiceModule.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QLocale>
#include <QMediaDevices>
#include <QTextToSpeech>

#include <algorithm>

namespace {

QString recorderText(const char *text)
{
    return QCoreApplication::translate("AudioRecorder", text);
}

class DefaultMicrophone : public velmora::MicrophoneInput {
public:
    DefaultMicrophone() : m_device(QMediaDevices::defaultAudioInput())
    {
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

} // namespace

extern "C" Q_DECL_EXPORT velmora::MicrophoneInput *velmora_voice_microphone()
{
    return new DefaultMicrophone;
}

extern "C" Q_DECL_EXPORT void velmora_voice_default_voice(QString &voice)
{
    voice = defaultVoice();
}
