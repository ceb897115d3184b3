/*
 * Keeps a sliding window of measured levels and the capture status, storing levels unchanged and
 * replacing non-finite ones only when a view reads them.
 */
#include "Velmora/Speech/AudioEngineState.h"

#include <cmath>

namespace velmora {

QVariantList AudioEngineState::levels() const
{
    QVariantList list;
    list.reserve(m_power.size());
    for (float level : m_power)
        list.append(std::isfinite(level) ? level : silenceFloor);
    return list;
}

void AudioEngineState::appendPower(float level)
{
    m_power.append(level);
    // Each call adds one level, so removing one is enough.
    if (m_power.size() > historyLength)
        m_power.removeFirst();
    Q_EMIT powerChanged();
}

void AudioEngineState::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

} // namespace velmora
