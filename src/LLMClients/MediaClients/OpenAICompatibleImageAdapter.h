#pragma once

// Image generation for an OpenAI-style vendor client: the SDK's image client
// at the client's images URL with the client's headers, made anew for every
// call. A client declares it beside its engine:
//
//     class XaiClient : public BearerKeyClient<OpenAICompatibleFetch>, public OpenAICompatibleImageAdapter

#include "LLMClients/ChatCompletions/OpenAICompatibleProtocol.h"
#include "LLMClients/ImageClient.h"

namespace velmora {

class OpenAICompatibleImageAdapter : public ImageClient {
public:
    // The images of the answer, in order; an answer without any fails with
    // ImageClientError ("No images were generated").
    QCoro::Task<QList<GeneratedImage>> generateImages(QString prompt, QString model) override;
    // The images as they arrive; a stream that ends without any is no failure.
    // Dropping the stream stops the transfer.
    QCoro::Task<EventChannel<GeneratedImage>> streamImages(QString prompt, QString model) override;

    // The same through any OpenAI-style client (one made for a single call).
    static QCoro::Task<QList<GeneratedImage>> generateImages(const OpenAICompatibleProtocol &client, QString prompt,
                                                             QString model);
    static QCoro::Task<EventChannel<GeneratedImage>> streamImages(const OpenAICompatibleProtocol &client, QString prompt,
                                                                  QString model);
};

} // namespace velmora
