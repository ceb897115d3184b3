// A streamed Responses body from bytes: the shared line splitter, the named
// event reader and the event decoder. Any input either yields events or
// stops with a DecodingError; output items that decode write back to equal
// records.
#include "Foundation/Json.h"
#include "Foundation/LineSplitter.h"
#include "OpenAISDK/ResponsesEventReader.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

template<typename T>
void roundTrip(const T &record)
{
    if (!(T::fromJson(json::parse(json::dump(record.toJson()))) == record))
        std::abort();
}

void check(const OutputItem &item)
{
    if (const auto *m = item.as<MessageOutputItem>())
        roundTrip(*m);
    else if (const auto *f = item.as<FunctionCallOutputItem>())
        roundTrip(*f);
    else if (const auto *w = item.as<WebSearchCallOutputItem>())
        roundTrip(*w);
    else if (const auto *r = item.as<ReasoningOutputItem>())
        roundTrip(*r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ResponsesEventReader reader([](ResponseStreamEvent &&event) {
        if (const auto *added = event.as<OutputItemAddedEvent>())
            check(added->item);
        else if (const auto *done = event.as<OutputItemDoneEvent>())
            check(done->item);
        else if (const auto *completed = event.as<ResponseCompletedEvent>())
            for (const OutputItem &item : completed->response.output)
                check(item);
    });
    LineSplitter lines(64 * 1024);
    const auto feed = [&reader](QByteArrayView line) { reader.feedLine(line); };
    try {
        // Split in two at a point the input chooses, as a network read would.
        const qsizetype cut = size ? qsizetype(data[0]) % qsizetype(size) : 0;
        lines.feed(bytes.first(cut), feed);
        lines.feed(bytes.sliced(cut), feed);
        lines.finish(feed);
        reader.finish();
    } catch (const DecodingError &e) {
        if (e.message().isEmpty())
            std::abort();
    } catch (const LineTooLongError &) {
    }
    return 0;
}
