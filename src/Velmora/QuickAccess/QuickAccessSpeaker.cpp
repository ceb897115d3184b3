/*
 * Reads one text aloud through an engine made on demand; voice and speech model are fetched at
 * each call, so changed settings count from the next one.
 */
#include "Velmora/QuickAccess/QuickAccessSpeaker.h"

#include "Velmora/ConversationState/StreamingSpeech.h"
#include "Velmora/Preferences/UserSettings.h"

namespace velmora {

QuickAccessSpeaker::QuickAccessSpeaker(QObject *parent) : QuickAccessSpeaker(nullptr, parent) {}

QuickAccessSpeaker::QuickAccessSpeaker(UserSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

QuickAccessSpeaker::~QuickAccessSpeaker() = default;

void QuickAccessSpeaker::speak(const QString &text)
{
    if (text.isEmpty())
        return;
    if (!m_speech)
        m_speech = StreamingSpeech::make();
    UserSettings &settings = m_settings ? *m_settings : UserSettings::shared();
    // Emptying comes before append(), or the new text would queue behind what an earlier call
    // left.
    m_speech->clearBuffer();
    m_speech->configure(settings.defaultSpeechVoice(), settings.defaultTTSModel().model);
    m_speech->append(text);
}

} // namespace velmora
