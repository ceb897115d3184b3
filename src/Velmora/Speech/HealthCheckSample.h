#pragma once

// The sentence the realtime service's health check sends: "nice to meet you"
// spoken by espeak-ng at build time, as 16 kHz mono Int16 PCM.

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// none when the sample is missing or cannot be read.
std::optional<QByteArray> healthCheckSample(const QString &resource = QStringLiteral(":/velmora/speech/nice-to-meet-you.wav"));

// Hands the sample to the health check (ElevenLabsHealthChecker::check()).
void installHealthCheckSample();

} // namespace velmora
