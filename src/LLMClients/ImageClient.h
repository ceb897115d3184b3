#pragma once

// Image generation, offered beside LLMClient by the clients whose vendor can
// make images.

#include "Threading/EventChannel.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

struct GeneratedImage {
    // The image file's bytes in base64, without a data-URL prefix.
    QString base64Data;
    // The prompt as the vendor rewrote it, or the text a model returned with the image.
    std::optional<QString> revisedPrompt;
    friend bool operator==(const GeneratedImage &, const GeneratedImage &) = default;
};

class ImageClient {
public:
    virtual ~ImageClient() = default;

    virtual QCoro::Task<QList<GeneratedImage>> generateImages(QString prompt, QString model) = 0;
    // By default: awaits generateImages (its failure fails this call) and
    // returns a stream that already holds every image, in order, and is finished.
    virtual QCoro::Task<EventChannel<GeneratedImage>> streamImages(QString prompt, QString model);
};

} // namespace velmora
