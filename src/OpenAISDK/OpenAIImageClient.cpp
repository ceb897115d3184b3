/*
 * Sends a text-to-image request and hands back base64 images, either as one list or one by one on
 * a channel. Both calls build their request in makeRequest and attach the stop token before
 * sending. The whole answer is read into memory under a size limit and parsed at once, while a
 * streamed body goes line by line through ImageLines, which yields what it recognises. A line that
 * does not read is passed over when streaming, whereas a whole answer that does not read fails the
 * call.
 */
#include "OpenAISDK/OpenAIImageClient.h"

#include "Foundation/Json.h"
#include "OpenAISDK/EventStreamBody.h"
#include "OpenAISDK/RecordJson.h"
#include "OpenAISDK/SdkRequest.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;
using ImageData = OpenAIImageResponse::ImageData;

constexpr std::chrono::milliseconds imageTimeout = 300s;
// A whole answer of several large images is held in memory once; more is no answer.
constexpr qsizetype wholeAnswerLimit = 256 * 1024 * 1024;

// The data lines of a streamed answer, each an image event or a whole answer.
class ImageLines {
public:
    // Keeps a reference, so the producer must outlive this object.
    explicit ImageLines(const ChannelProducer<ImageData> &out) : m_out(out) {}

    LineOutcome line(QByteArrayView raw)
    {
        // Trimming drops a trailing carriage return, which would otherwise defeat the exact
        // comparison with the end marker.
        const QByteArrayView line = raw.trimmed();
        if (line == "data: [DONE]")
            return LineOutcome::last;
        if (!line.startsWith("data: "))
            return LineOutcome::skipped;
        Json document;
        try {
            document = json::parse(std::string_view(line.sliced(6).data(), size_t(line.size() - 6)));
        } catch (const DecodingError &) {
            // Text that is not JSON still counts as a data line; it yields no image and does not
            // end the stream.
            return LineOutcome::data;
        }
        // The single event is tried first. {"type": "x", "b64_json": "QUI="} yields one image and
        // is done; an event without an image, or a document without "type", goes on to the
        // whole-answer reading.
        try {
            OpenAIImageStreamEvent event = OpenAIImageStreamEvent::fromJson(document);
            if (event.b64Json) {
                m_out.yield(ImageData{std::move(*event.b64Json), std::move(event.revisedPrompt)});
                return LineOutcome::data;
            }
        } catch (const DecodingError &) {
        }
        // The full list is parsed before the first yield, so one bad entry means that none of the
        // line's images are sent.
        try {
            for (ImageData &image : OpenAIImageResponse::fromJson(document).data)
                m_out.yield(std::move(image));
        } catch (const DecodingError &) {
        }
        return LineOutcome::data;
    }
    // Each line is complete in itself, so nothing is left over to flush at the end of the body.
    void finish() {}

private:
    const ChannelProducer<ImageData> &m_out;
};

} // namespace

Json OpenAIImageRequest::toJson() const
{
    Json out = Json::object();
    out["prompt"] = prompt;
    out["model"] = model;
    sdk::put(out, "response_format", responseFormat);
    sdk::put(out, "stream", stream);
    return out;
}

OpenAIImageResponse::ImageData OpenAIImageResponse::ImageData::fromJson(const Json &value)
{
    const Json object = sdk::fromSnakeCaseKeys(value);
    return {sdk::required<QString>(object, "b64Json"), sdk::optional<QString>(object, "revisedPrompt")};
}

OpenAIImageResponse OpenAIImageResponse::fromJson(const Json &value)
{
    const Json object = sdk::fromSnakeCaseKeys(value);
    return {sdk::required<QList<ImageData>>(object, "data")};
}

OpenAIImageStreamEvent OpenAIImageStreamEvent::fromJson(const Json &value)
{
    const Json object = sdk::fromSnakeCaseKeys(value);
    return {sdk::required<QString>(object, "type"), sdk::optional<QString>(object, "b64Json"),
            sdk::optional<QString>(object, "revisedPrompt")};
}

OpenAIImageClient::OpenAIImageClient(QUrl endpoint, HttpHeaders headers)
    : m_endpoint(std::move(endpoint))
    , m_headers(std::move(headers))
{
}

// Works on its own copy of the request. A model named "gpt-image-1" gets no response_format unless
// the caller set one; other models get "b64_json" when it is unset, because the readers here
// require base64 and not a link.
HttpRequest OpenAIImageClient::makeRequest(OpenAIImageRequest request, bool streamed) const
{
    // The gpt-image models answer in base64 by themselves and refuse the key.
    if (!request.model.startsWith(u"gpt-image") && !request.responseFormat)
        request.responseFormat = QStringLiteral("b64_json");
    if (streamed)
        request.stream = true;
    return sdk::jsonPost(m_endpoint, m_headers, streamed, imageTimeout, json::dump(request.toJson()));
}

QCoro::Task<QList<OpenAIImageResponse::ImageData>> OpenAIImageClient::generateImages(OpenAIImageRequest request,
                                                                                     std::stop_token stop) const
{
    HttpRequest http = makeRequest(std::move(request), false);
    http.stopToken = std::move(stop);
    HttpResponse response = co_await sdk::send(std::move(http));
    const QByteArray body = co_await response.readAll(wholeAnswerLimit);
    QList<ImageData> images = OpenAIImageResponse::fromJson(json::parse(body)).data;
    // A well-formed answer with an empty "data" list is turned into an error, which lets callers
    // use the first image without checking.
    if (images.isEmpty())
        throw ImageClientError();
    co_return images;
}

QCoro::Task<EventChannel<OpenAIImageResponse::ImageData>> OpenAIImageClient::streamImages(OpenAIImageRequest request,
                                                                                          std::stop_token stop) const
{
    HttpRequest http = makeRequest(std::move(request), true);
    http.stopToken = std::move(stop);
    HttpResponse response = co_await sdk::send(std::move(http));
    co_return sdk::readEvents<ImageData, ImageLines>(std::move(response), imageTimeout);
}

} // namespace velmora
