/*
 * Turns image prompts into calls of the SDK's image client and converts its answers to
 * GeneratedImage. The overrides find the protocol side of their own object and pass it to the
 * static overloads, which resolve the endpoint and hand it by value to free coroutines that no
 * longer refer to the client. A streamed reply gets a second channel, which forwardImages fills
 * from the SDK's one.
 */
#include "LLMClients/MediaClients/OpenAICompatibleImageAdapter.h"

#include "LLMClients/MediaClients/MediaEndpoint.h"
#include "OpenAISDK/OpenAIImageClient.h"

namespace velmora {

namespace {

GeneratedImage generatedImage(OpenAIImageResponse::ImageData image)
{
    return {std::move(image.b64Json), std::move(image.revisedPrompt)};
}

// Reads the SDK's images for as long as somebody reads the converted ones: a
// consumer that goes away stops the transfer.
QCoro::Task<> forwardImages(EventChannel<OpenAIImageResponse::ImageData> source, ChannelProducer<GeneratedImage> out)
{
    const std::stop_token stop = out.stopToken();
    try {
        while (std::optional<OpenAIImageResponse::ImageData> image = co_await source.next(stop))
            out.yield(generatedImage(std::move(*image)));
        out.finish();
    } catch (...) {
        // Nobody awaits this coroutine, so an error has to travel through the channel to reach the
        // reader.
        out.fail(std::current_exception());
    }
}

QCoro::Task<QList<GeneratedImage>> generateThrough(MediaEndpoint endpoint, QString prompt, QString model)
{
    // A local of the coroutine, so the SDK client stays alive while the pending call is awaited.
    const OpenAIImageClient sdk(std::move(endpoint.url), std::move(endpoint.headers));
    auto pending = sdk.generateImages(OpenAIImageRequest{std::move(prompt), std::move(model), {}, {}});
    QList<OpenAIImageResponse::ImageData> images = co_await std::move(pending);
    QList<GeneratedImage> out;
    out.reserve(images.size());
    for (auto &image : images)
        out.append(generatedImage(std::move(image)));
    co_return out;
}

QCoro::Task<EventChannel<GeneratedImage>> streamThrough(MediaEndpoint endpoint, QString prompt, QString model)
{
    const OpenAIImageClient sdk(std::move(endpoint.url), std::move(endpoint.headers));
    auto pending = sdk.streamImages(OpenAIImageRequest{std::move(prompt), std::move(model), {}, {}});
    auto source = co_await std::move(pending);
    auto [channel, producer] = EventChannel<GeneratedImage>::create();
    // Deliberately not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped, so the channel can be returned while images are still arriving.
    forwardImages(std::move(source), std::move(producer));
    co_return std::move(channel);
}

// Casts sideways from one base of the object to another. A class that derives from the adapter but
// not from OpenAICompatibleProtocol makes the reference cast throw std::bad_cast.
const OpenAICompatibleProtocol &protocolOf(const ImageClient &adapter)
{
    return dynamic_cast<const OpenAICompatibleProtocol &>(adapter);
}

} // namespace

QCoro::Task<QList<GeneratedImage>> OpenAICompatibleImageAdapter::generateImages(const OpenAICompatibleProtocol &client,
                                                                                QString prompt, QString model)
{
    // Must come before the next line, which moves model away. An error from the URL or the key
    // check ends the call here, before an SDK client exists.
    MediaEndpoint endpoint = mediaEndpoint(client, OpenAIEndpoint::createImage, model);
    auto pending = generateThrough(std::move(endpoint), std::move(prompt), std::move(model));
    co_return co_await std::move(pending);
}

QCoro::Task<EventChannel<GeneratedImage>> OpenAICompatibleImageAdapter::streamImages(const OpenAICompatibleProtocol &client,
                                                                                     QString prompt, QString model)
{
    MediaEndpoint endpoint = mediaEndpoint(client, OpenAIEndpoint::createImage, model);
    auto pending = streamThrough(std::move(endpoint), std::move(prompt), std::move(model));
    co_return co_await std::move(pending);
}

QCoro::Task<QList<GeneratedImage>> OpenAICompatibleImageAdapter::generateImages(QString prompt, QString model)
{
    auto pending = generateImages(protocolOf(*this), std::move(prompt), std::move(model));
    co_return co_await std::move(pending);
}

QCoro::Task<EventChannel<GeneratedImage>> OpenAICompatibleImageAdapter::streamImages(QString prompt, QString model)
{
    // The static overload starts running inside this call and is done with the client reference
    // before it first suspends.
    auto pending = streamImages(protocolOf(*this), std::move(prompt), std::move(model));
    co_return co_await std::move(pending);
}

} // namespace velmora
