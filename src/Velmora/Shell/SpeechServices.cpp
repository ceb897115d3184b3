/*
 * Connects the speech engines to their users by registering factories, which build an engine when
 * one is requested. The translation side gets a system voice wrapped in an adapter that forwards
 * commands to it and turns its state reports into Qt signals; conversations get a streaming
 * reader.
 */
#include "Velmora/Shell/SpeechServices.h"

#include "Velmora/ConversationState/StreamingSpeech.h"
#include "Velmora/Speech/HealthCheckSample.h"
#include "Velmora/Speech/StreamingTTS.h"
#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/Translation/SpeechSynthesizer.h"

#include <QDebug>

namespace velmora {

namespace {

// The system synthesizer as the translation screen's speech button drives it.
class SystemVoiceAdapter : public SpeechVoice {
public:
    explicit SystemVoiceAdapter(std::unique_ptr<SystemSpeechVoice> voice) : m_voice(std::move(voice))
    {
        m_voice->setStateHandler([this](SystemSpeechVoice::State state) {
            switch (state) {
            case SystemSpeechVoice::State::speaking: Q_EMIT stateChanged(State::Speaking); break;
            case SystemSpeechVoice::State::paused: Q_EMIT stateChanged(State::Paused); break;
            case SystemSpeechVoice::State::ready:
            // An error is reported as Ready, so listeners leave the speaking or paused state just
            // as they do after a normal finish.
            case SystemSpeechVoice::State::error: Q_EMIT stateChanged(State::Ready); break;
            }
        });
    }
    // The handler captures this, so it is detached before the members go; a state report during
    // the voice's own destruction would otherwise reach a partly destroyed adapter.
    ~SystemVoiceAdapter() override { m_voice->setStateHandler({}); }

    // The voice of the language, at the normal rate.
    void say(const QString &text, const QString &languageIdentifier) override
    {
        m_voice->say(text, QString(), languageIdentifier, 0.5);
    }
    void pause() override { m_voice->pause(); }
    void resume() override { m_voice->resume(); }
    void stop() override { m_voice->stop(); }

private:
    std::unique_ptr<SystemSpeechVoice> m_voice;
};

} // namespace

void installSpeechServices()
{
    installHealthCheckSample();
    StreamingSpeech::setFactory([]() -> std::unique_ptr<StreamingSpeech> { return std::make_unique<StreamingTTS>(); });
    SpeechSynthesizer::setVoiceFactory([]() -> std::unique_ptr<SpeechVoice> {
        QString failure;
        // The local variable does not hide the namespace of the same name, since lookup before ::
        // ignores variables.
        std::unique_ptr<SystemSpeechVoice> voice = voice::systemSpeechVoice(&failure);
        if (!voice) {
            qWarning().noquote() << "The system voice is unavailable:" << failure;
            // The factory yields null when no system voice can be made, so its caller has to
            // expect that.
            return nullptr;
        }
        return std::make_unique<SystemVoiceAdapter>(std::move(voice));
    });
}

} // namespace velmora
