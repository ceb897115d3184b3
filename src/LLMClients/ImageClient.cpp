/*
 * Offers a finished batch of images as a stream, for clients without streaming of their own; the
 * channel is created only after the whole batch has arrived.
 */
#include "LLMClients/ImageClient.h"

namespace velmora {

QCoro::Task<EventChannel<GeneratedImage>> ImageClient::streamImages(QString prompt, QString model)
{
    auto pending = generateImages(std::move(prompt), std::move(model));
    const QList<GeneratedImage> images = co_await std::move(pending);
    auto [channel, producer] = EventChannel<GeneratedImage>::create();
    for (const auto &image : images)
        producer.yield(image);
    // An empty batch still finishes, giving a stream without images.
    producer.finish();
    co_return std::move(channel);
}

} // namespace velmora
