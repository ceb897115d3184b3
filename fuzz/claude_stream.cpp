// A streamed Claude Messages body from bytes: the shared line splitter, the
// line rule of the stream events and the chat client's event mapper. Any
// input yields events or stops with a ClaudeClientError (an error body); the
// mapped tool calls carry exactly the argument pieces that came for them; and
// whatever payload the fast road takes, the full decoder reads to the same event.
#include "ClaudeSDK/ClaudeClientError.h"
#include "Foundation/JsonDepth.h"
#include "Foundation/LineSplitter.h"
#include "LLMClients/NativeClients/ClaudeEventMapper.h"

#include <QHash>

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QHash<std::int64_t, QString> pieces;
    ClaudeEventMapper mapper([&pieces](StreamingEventType &&event) {
        if (const auto *start = event.as<StreamingEventType::ToolCallStart>())
            pieces[start->contentIndex].clear();
        else if (const auto *delta = event.as<StreamingEventType::ToolCallDelta>())
            pieces[delta->contentIndex] += delta->delta;
        else if (const auto *end = event.as<StreamingEventType::ToolCallEnd>())
            if (end->toolCall.function.arguments.value_or(QString()) != pieces.value(end->contentIndex))
                std::abort();
    });
    LineSplitter lines(64 * 1024);
    const auto feed = [&mapper](QByteArrayView line) {
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.startsWith("data:")) {
            const QByteArrayView payload = trimmed.sliced(5).trimmed();
            if (std::optional<ClaudeStreamEvent> plain = ClaudeStreamEvent::readPlainDelta(payload)) {
                std::optional<ClaudeStreamEvent> full;
                try {
                    full = ClaudeStreamEvent::decodePayload(payload);
                } catch (const ClaudeClientError &) {
                    std::abort(); // the fast road took an error body
                }
                if (!full || !(full->value == plain->value))
                    std::abort();
            }
        }
        if (std::optional<ClaudeStreamEvent> event = ClaudeStreamEvent::parseLine(line))
            mapper.map(*event);
    };
    try {
        const qsizetype cut = size ? qsizetype(data[0]) % qsizetype(size) : 0;
        lines.feed(bytes.first(cut), feed);
        lines.feed(bytes.sliced(cut), feed);
        lines.finish(feed);
    } catch (const ClaudeClientError &e) {
        if (e.kind() != ClaudeClientError::Kind::apiError || e.message().isEmpty())
            std::abort();
    } catch (const LineTooLongError &) {
    } catch (const JsonNestingError &) {
    }
    return 0;
}
