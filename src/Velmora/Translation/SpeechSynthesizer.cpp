/*
 * Drives one voice object from a single control that speaks, pauses and resumes. speak() only
 * sends the request that fits m_state; m_state itself changes in follow(), when the voice reports
 * back through stateChanged. The voice is made once, in the constructor, so the factory has to be
 * installed before a synthesizer is created.
 */
#include "Velmora/Translation/SpeechSynthesizer.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// A function-local static is built on first use, so the factory can be set or read during static
// initialization too.
SpeechSynthesizer::VoiceFactory &voiceFactory()
{
    static SpeechSynthesizer::VoiceFactory factory;
    return factory;
}

} // namespace

SpeechSynthesizer::SpeechSynthesizer(QObject *parent) : QObject(parent)
{
    // Calling an empty std::function throws, hence the test. The factory may also return null,
    // which leaves m_voice null and makes speak() and stop() do nothing.
    if (voiceFactory())
        m_voice = voiceFactory()();
    if (m_voice)
        connect(m_voice.get(), &SpeechVoice::stateChanged, this, &SpeechSynthesizer::follow);
}

SpeechSynthesizer::~SpeechSynthesizer()
{
    if (m_voice) {
        // Disconnected before stop(), so that a state reported while stopping cannot run follow()
        // and emit from an object being destroyed.
        disconnect(m_voice.get(), nullptr, this, nullptr);
        m_voice->stop();
    }
}

void SpeechSynthesizer::setVoiceFactory(VoiceFactory factory)
{
    voiceFactory() = std::move(factory);
}

QString SpeechSynthesizer::iconName() const
{
    switch (m_state) {
    case SpeechState::Ready: return QStringLiteral("speaker.wave.2");
    case SpeechState::Speaking: return QStringLiteral("pause.fill");
    case SpeechState::Paused: return QStringLiteral("play.fill");
    }
    return {};
}

QString SpeechSynthesizer::stateDescription() const
{
    switch (m_state) {
    case SpeechState::Ready: return QCoreApplication::translate("SpeechSynthesizer", "Ready to speak");
    case SpeechState::Speaking: return QCoreApplication::translate("SpeechSynthesizer", "Speaking");
    case SpeechState::Paused: return QCoreApplication::translate("SpeechSynthesizer", "Pause speak");
    }
    return {};
}

QString SpeechSynthesizer::unavailableReason()
{
    return QCoreApplication::translate("SpeechSynthesizer", "No system voice was found to read aloud with");
}

void SpeechSynthesizer::speak(const QString &text, const QString &languageIdentifier)
{
    if (!m_voice)
        return;
    switch (m_state) {
    case SpeechState::Ready:
        // Text of nothing but whitespace counts as empty; other text is passed on untrimmed.
        if (!text.trimmed().isEmpty())
            m_voice->say(text, languageIdentifier);
        break;
    // While speaking or paused, the text and language arguments are ignored: a different text does
    // not replace the current utterance.
    case SpeechState::Speaking: m_voice->pause(); break;
    case SpeechState::Paused: m_voice->resume(); break;
    }
}

void SpeechSynthesizer::stop()
{
    if (m_voice)
        m_voice->stop();
}

void SpeechSynthesizer::follow(SpeechVoice::State state)
{
    const SpeechState next = state == SpeechVoice::State::Speaking ? SpeechState::Speaking
                             : state == SpeechVoice::State::Paused ? SpeechState::Paused
                                                                   : SpeechState::Ready;
    // A repeated report emits nothing, so bindings are evaluated again only on a real change.
    if (next == m_state)
        return;
    m_state = next;
    Q_EMIT speechStateChanged();
}

} // namespace velmora
