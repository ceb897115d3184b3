#pragma once

// Vendor-style streamed replies and the events each must give. Played by the
// scripted server (whole and cut at every byte) and, the ones that succeed,
// by mockttp over HTTPS and HTTP/2.

#include "LLMClients/ChatCompletions/EngineTestSupport.h"

namespace velmora::test {

struct StreamScenario {
    const char *name; // also a path segment: letters, digits and "-"
    QByteArray body;
    QStringList expected;
    // The readable text of the error that ends the stream after the events, if any.
    std::optional<QString> failure;
};

inline QList<StreamScenario> streamScenarios()
{
    const QByteArray usageOnly =
        R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":"m","choices":[],"usage":{"prompt_tokens":5,"completion_tokens":3,"total_tokens":8}})";
    const auto lines = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *line : list)
            out.append(QString::fromUtf8(line));
        return out;
    };

    return {
        {"plain-text-usage-done",
         sseBody({R"({"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","system_fingerprint":"fp","choices":[{"index":0,"delta":{"role":"assistant","content":"","refusal":null},"logprobs":null,"finish_reason":null}]})",
                  chunk(R"("content":"Hé")"),
                  chunk(R"("content":"llo 日本 🙂")"), chunk("", "stop"), usageOnly, "[DONE]"}),
         lines({"textStart 0", "textDelta 0 Hé", "textDelta 0 llo 日本 🙂", "textEnd 0", "done stop", "usage 5 3 8"}),
         std::nullopt},

        {"reasoning-content",
         sseBody({chunk(R"("role":"assistant","content":null,"reasoning_content":"Let me")"),
                  chunk(R"("content":null,"reasoning_content":" think.")"),
                  chunk(R"("content":"Four.","reasoning_content":null)"), chunk("", "stop"), "[DONE]"}),
         lines({"thinkingStart -1", "thinkingDelta -1 Let me", "thinkingDelta -1  think.", "textStart 0",
                "textDelta 0 Four.", "thinkingEnd -1", "textEnd 0", "done stop"}),
         std::nullopt},

        {"reasoning-field",
         sseBody({chunk(R"("reasoning":"a","reasoning_content":"b")"), chunk(R"("content":"x")", "length")}),
         lines({"thinkingStart -1", "thinkingDelta -1 b", "thinkingDelta -1 a", "textStart 0", "textDelta 0 x",
                "thinkingEnd -1", "textEnd 0", "done length"}),
         std::nullopt},

        {"think-tags-in-content",
         sseBody({chunk(R"("content":"<think>")"), chunk(R"("content":"plan")"), chunk(R"("content":" more</th")"),
                  chunk(R"("content":"ink>Answer")"), chunk("", "stop")}),
         lines({"thinkingStart -1", "thinkingDelta -1 plan", "thinkingDelta -1  more", "textStart 0",
                "textDelta 0 Answer", "thinkingEnd -1", "textEnd 0", "done stop"}),
         std::nullopt},

        {"tool-calls-with-ids",
         sseBody({chunk(R"("role":"assistant","content":null,"tool_calls":[{"index":0,"id":"call_a","type":"function","function":{"name":"weather","arguments":""}}])"),
                  chunk(R"("tool_calls":[{"index":0,"function":{"arguments":"{\"city\":"}}])"),
                  chunk(R"("tool_calls":[{"index":1,"id":"call_b","type":"function","function":{"name":"time","arguments":""}}])"),
                  chunk(R"("tool_calls":[{"index":1,"function":{"arguments":"{}"}},{"index":0,"function":{"arguments":"\"Oslo\"}"}}])"),
                  chunk("", "tool_calls"), "[DONE]"}),
         lines({R"(toolCallStart 0 {"type":"function","index":0,"id":"call_a","function":{"name":"weather","arguments":""}})",
                R"(toolCallDelta 0 {"city":)",
                R"(toolCallStart 1 {"type":"function","index":1,"id":"call_b","function":{"name":"time","arguments":""}})",
                "toolCallDelta 1 {}", R"(toolCallDelta 0 "Oslo"})", "done tool_calls"}),
         std::nullopt},

        // Two parallel calls without ids stay apart.
        {"tool-calls-without-ids",
         sseBody({chunk(R"("tool_calls":[{"index":0,"function":{"name":"a","arguments":"{\"x\""}}])"),
                  chunk(R"("tool_calls":[{"index":1,"function":{"name":"b","arguments":"{"}}])"),
                  chunk(R"("tool_calls":[{"index":0,"function":{"arguments":":1}"}},{"index":1,"function":{"arguments":"}"}}])"),
                  chunk("", "tool_calls")}),
         lines({R"(toolCallStart 0 {"index":0,"function":{"name":"a","arguments":"{\"x\""}})",
                R"(toolCallStart 1 {"index":1,"function":{"name":"b","arguments":"{"}})", "toolCallDelta 0 :1}",
                "toolCallDelta 1 }", "done tool_calls"}),
         std::nullopt},

        // A call without an index gets its position, so its later fragments find it.
        {"tool-call-without-index",
         sseBody({chunk(R"("tool_calls":[{"id":"c1","function":{"name":"f","arguments":""}}])"),
                  chunk(R"("tool_calls":[{"function":{"arguments":"{\"q\":1}"}}])"), chunk("", "tool_calls")}),
         lines({R"(toolCallStart 0 {"index":0,"id":"c1","function":{"name":"f","arguments":""}})",
                R"(toolCallDelta 0 {"q":1})", "done tool_calls"}),
         std::nullopt},

        {"citations",
         sseBody({chunk(R"("content":"See [1].","annotations":[{"type":"url_citation","url_citation":{"url":"https://a.example","title":"A"}},{"type":"url_citation","url_citation":{"title":"no url"}},{"type":"url_citation","url_citation":{"url":"https://a.example","title":"A"}},{"type":"url_citation","url_citation":{"url":"https://b.example"}}])"),
                  chunk(R"("quote":[{"num":7,"url":"https://q.example","title":"Q"}])", "stop")}),
         lines({"textStart 0", "textDelta 0 See [1].", "citation 1 https://a.example A",
                "citation 3 https://b.example ", "citation 7 https://q.example Q", "textEnd 0", "done stop"}),
         std::nullopt},

        {"error-line-mid-stream",
         sseBody({chunk(R"("content":"Par")"),
                  R"({"error":{"message":"Provider overloaded","code":529,"type":"overloaded_error"}})",
                  chunk(R"("content":"never")")}),
         lines({"textStart 0", "textDelta 0 Par"}), QStringLiteral("Error 529: Provider overloaded")},

        // Comments, event fields, blank lines, CR and CRLF breaks, stray white
        // space, a chunk without bookkeeping fields, a chunk cut over two lines.
        {"framing-noise",
         ": OPENROUTER PROCESSING\r\n\r\nevent: message\r\nid: 1\r\ndata:" + chunk(R"("content":"a")") + "\r\n\r\n  data: "
             + chunk(R"("content":"b")") + " \t\r\n\r\nDATA: " + chunk(R"("content":"x")")
             + "\n\ndata: {\"choices\":[{\"delta\":{\"content\":\"c\"}}]}\n\ndata: {\"choices\":[{\"delta\"\n\ndata: "
               ":{\"content\":\"y\"}}]}\n\nretry: 1000\n\ndata: "
             + chunk("", "stop") + "\r\rdata: [DONE]\n\n",
         lines({"textStart 0", "textDelta 0 a", "textDelta 0 b", "textDelta 0 c", "textEnd 0", "done stop"}),
         std::nullopt},

        // A reply in one piece: its think block is split off at the end, and the
        // closing done keeps the provider's reason.
        {"one-piece-think-reply", sseBody({chunk(R"("content":"<think>r</think>a")", "length")}),
         lines({"done length", "thinkingStart -1", "thinkingDelta -1 r", "textStart 0", "textDelta 0 a", "done length"}),
         std::nullopt},

        {"held-start-released-at-end", sseBody({chunk(R"("content":"<b")"), chunk(R"("content":" = 1")"), "[DONE]"}),
         lines({"textStart 0", "textDelta 0 <b = 1", "done stop"}), std::nullopt},

        // A body that ends with neither a finish reason nor "[DONE]" was cut
        // off: what came is kept (the held text too), and the stream fails.
        {"cut-off", sseBody({chunk(R"("content":"Half")"), chunk(R"("content":" an ans")"), chunk(R"("content":"<b")")}),
         lines({"textStart 0", "textDelta 0 Half", "textDelta 0  an ans", "textDelta 0 <b"}),
         QStringLiteral("The connection closed before the reply was complete.")},

        // Malformed UTF-8 becomes U+FFFD, as event streams are decoded; the chunk keeps its text.
        {"malformed-utf8", sseBody({chunk("\"content\":\"a\xff\xc3(b\xe2\x82\"") , chunk("", "stop")}),
         lines({"textStart 0", "textDelta 0 a\xef\xbf\xbd\xef\xbf\xbd(b\xef\xbf\xbd", "textEnd 0", "done stop"}),
         std::nullopt},

        {"two-finish-reasons", sseBody({chunk(R"("content":"a")", "stop"), chunk(R"("content":"b")", "stop")}),
         lines({"textStart 0", "textDelta 0 a", "textEnd 0", "done stop", "textDelta 0 b", "textEnd 0", "done stop"}),
         std::nullopt},

        {"empty-body", QByteArray(), {}, QStringLiteral("The connection closed before the reply was complete.")},

        // A body with no data line but an error is a failure, not an empty reply.
        {"json-error-instead-of-events",
         R"({"error":{"message":"model not found","type":"invalid_request_error","code":"model_not_found"}})", {},
         QStringLiteral("Error model_not_found: model not found")},
        {"flat-error-instead-of-events", "{\n  \"code\": 1001,\n  \"message\": \"Insufficient balance\"\n}\n", {},
         QStringLiteral("Unexpected http code 200\nInsufficient balance")},
    };
}

} // namespace velmora::test
