/*
 * Serves streamed speech from the whole-audio call: the caller gets a channel with the complete
 * audio as its single chunk.
 */
#include "LLMClients/SpeechClient.h"

namespace velmora {

QCoro::Task<EventChannel<QByteArray>> SpeechClient::streamSpeech(QString model, std::optional<QString> voice, QString text,
                                                                 std::optional<QString> instructions)
{
    auto pending = speech(std::move(model), std::move(voice), std::move(text), std::move(instructions));
    // A failure of speech() is thrown here, before a channel exists, so it reaches the caller
    // through the task and not through the channel.
    QByteArray audio = co_await std::move(pending);
    auto [channel, producer] = EventChannel<QByteArray>::create();
    producer.yield(std::move(audio));
    producer.finish();
    co_return std::move(channel);
}

} // namespace velmora
