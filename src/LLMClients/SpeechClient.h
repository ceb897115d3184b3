#pragma once

// Text to speech, offered beside LLMClient by the clients whose vendor can
// speak. The router hands out the first provider's client that offers it.

#include "Threading/EventChannel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class SpeechClient {
public:
    virtual ~SpeechClient() = default;

    // The voices offered, in a fixed order; never empty, no network needed.
    virtual QStringList voices() const = 0;
    // The audio of the whole text.
    virtual QCoro::Task<QByteArray> speech(QString model, std::optional<QString> voice, QString text,
                                           std::optional<QString> instructions) = 0;
    // The audio in playing order, as it arrives. A failure before any audio
    // fails the call; one while chunks arrive ends the stream. By default the
    // whole audio of speech() as one chunk.
    virtual QCoro::Task<EventChannel<QByteArray>> streamSpeech(QString model, std::optional<QString> voice, QString text,
                                                               std::optional<QString> instructions);
};

} // namespace velmora
