/*
 * Derives the status text and the permission to retry from one failure flag, whose setter signals
 * only real changes.
 */
#include "Velmora/ChatScreen/WhisperLoadingMessage.h"

namespace velmora {

WhisperLoadingMessage::WhisperLoadingMessage(bool hasOccurredError, AudioFile audioFile, QObject *parent)
    : QObject(parent), m_hasOccurredError(hasOccurredError), m_audioFile(std::move(audioFile))
{
}

void WhisperLoadingMessage::setHasOccurredError(bool value)
{
    if (value == m_hasOccurredError)
        return;
    m_hasOccurredError = value;
    Q_EMIT hasOccurredErrorChanged();
}

QString WhisperLoadingMessage::statusText() const
{
    return m_hasOccurredError ? tr("Transcription Failed, Long Press to Retry") : tr("Transcribing Voice to Text...");
}

void WhisperLoadingMessage::retry()
{
    // Nothing happens without both a failure and a stored callback; the flag stays set unless the
    // callback clears it.
    if (m_hasOccurredError && m_retryCallback)
        m_retryCallback();
}

} // namespace velmora
