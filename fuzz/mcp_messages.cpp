// What an MCP server sends, from its bytes: the event-stream framing of the
// HTTP transports (one event however the bytes are cut) and the line framing
// of stdio, each frame read as JSON-RPC (one message or a batch), and the
// results a client reads: a page of the tool list and the text of a tool
// call (read from the answer's bytes as from its decoded message, alike); and
// the arguments a call sends, always one JSON object. Nothing fails but with MCPError; every tool's input schema is JSON
// text that reads back.
#include "FuzzInput.h"
#include "Foundation/LineSplitter.h"
#include "MCPClients/JSONRPCSession.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/MCPSessionClient.h"
#include "MCPClients/SSEEventReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace velmora;

namespace {

void readResult(const OrderedJson &result)
{
    try {
        for (const ToolDefinition &tool : mcpToolPage(result).tools) {
            if (tool.parameters)
                (void)json::parseOrdered(tool.parameters->toUtf8()); // a DecodingError here is a finding
        }
    } catch (const MCPError &e) {
        if (e.message().isEmpty())
            std::abort();
    }
    try {
        (void)mcpCallResultText(result);
    } catch (const MCPError &) {
    }
}

// What a call's answer comes to: its text, or its failure.
template<typename F>
std::string outcome(F &&read)
{
    try {
        return "text: " + read().toStdString();
    } catch (const MCPError &e) {
        return "failure: " + e.message().toStdString();
    } catch (const std::exception &) {
        return "another failure";
    }
}

void readFrame(QByteArrayView frame)
{
    const std::optional<OrderedJson> parsed = fuzz::document(std::string_view(frame.data(), size_t(frame.size())));
    if (!parsed)
        return;
    const OrderedJson &message = *parsed;
    // A call's answer read from its bytes comes to what the full decoder makes of it.
    if (message.is_object()
        && outcome([&] { return mcpCallAnswerText(frame); })
            != outcome([&] { return mcpCallResultText(mcpAnswerResult(OrderedJson(message))); }))
        std::abort();
    const auto one = [](const OrderedJson &m) {
        if (m.is_object()) {
            if (const auto result = m.find("result"); result != m.end())
                readResult(*result);
        }
    };
    if (message.is_array()) {
        for (const OrderedJson &element : message)
            one(element);
    } else {
        one(message);
    }
}

std::vector<SSEEvent> events(QByteArrayView bytes, qsizetype cut)
{
    std::vector<SSEEvent> out;
    SSEEventReader reader;
    const auto take = [&out](SSEEvent &&event) { out.push_back(std::move(event)); };
    reader.feed(bytes.first(cut), take);
    reader.feed(bytes.sliced(cut), take);
    reader.finish(take);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const std::vector<SSEEvent> whole = events(bytes, 0);
        const std::vector<SSEEvent> cut = events(bytes, size ? qsizetype(data[0]) % qsizetype(size) : 0);
        if (whole.size() != cut.size())
            std::abort();
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (whole[i].type != cut[i].type || whole[i].data != cut[i].data)
                std::abort();
            readFrame(whole[i].data);
        }
        LineSplitter lines;
        lines.feed(bytes, [](QByteArrayView line) { readFrame(line); });
        lines.finish([](QByteArrayView line) { readFrame(line); });
        // The model's arguments for a call: an object goes as written, else "{}".
        try {
            const QByteArray arguments = mcpCallArguments(QString::fromUtf8(bytes));
            if (!json::parseOrdered(arguments).is_object())
                std::abort();
        } catch (const DecodingError &) {
        }
    } catch (const LineTooLongError &) {
    }
    return 0;
}
