// The client interface's defaults and the engine's small rules: which models
// stream, the thinking switch by host, endpoint URLs, the request builder,
// the default response check and citation numbering.
#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"
#include "LLMClients/ChatCompletions/EndpointSegments.h"
#include "LLMClients/ChatCompletions/OpenAICompatibleCompletion.h"
#include "LLMClients/ChatCompletions/ThinkingSwitch.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The smallest concrete client: it supplies a name, a base URL and headers, and leaves url() and
// makeRequest() to the inherited defaults, which are what the tests below exercise.
class TableClient : public OpenAICompatibleCompletion {
public:
    explicit TableClient(QString baseURL, HttpHeaders headers = {})
        : m_baseURL(std::move(baseURL)), m_headers(std::move(headers))
    {
    }
    QString name() const override { return QStringLiteral("Table"); }
    bool supportsModel(const QString &) const override { return true; }
    QString baseURL() const override { return m_baseURL; }
    HttpHeaders headers() const override
    {
        // Counted so that a test can prove the headers were not asked for.
        ++headersAsked;
        return m_headers;
    }
    // Mutable because headers() is const and the test clients are const objects.
    mutable int headersAsked = 0;

private:
    QString m_baseURL;
    HttpHeaders m_headers;
};

// Runs fn, drops its result and returns the OpenAIError it threw, or nothing if it finished. Other
// exception types pass through, so a test cannot mistake them for the expected failure.
template<typename F>
std::optional<OpenAIError> openAIErrorOf(F &&fn)
{
    try {
        fn();
    } catch (const OpenAIError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

TEST(ChatCompletionsRules, OnlyO1O3AndO3MiniSkipStreamingWhateverTheirPrefix)
{
    // The rows fix an exact, case-sensitive match on the text after the last slash: "a/b/o1"
    // counts as o1, while "o3-mini/" leaves an empty name and streams, as do "O1" and the longer
    // "o3-mini-high".
    const struct {
        const char *model;
        bool streams;
    } rows[] = {
        {"o1", false},          {"o3", false},          {"o3-mini", false},     {"openai/o3-mini", false},
        {"a/b/o1", false},      {"o3-mini-high", true}, {"o1-preview", true},   {"O1", true},
        {"o4-mini", true},      {"gpt-4o", true},       {"o3-mini/", true},     {"", true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(supportsStreaming(QString::fromUtf8(row.model)), row.streams) << row.model;
}

TEST(ChatCompletionsRules, ThinkingSwitchFollowsTheVendorInTheBaseURL)
{
    using S = DisableThinkingStrategy;
    // The vendor's text is looked for anywhere in the URL, not only in the host: "moonshot" counts
    // in a path, and api.deepseek.community matches because it contains api.deepseek.com. When two
    // vendors match, as in the siliconflow URL with deepseek in its query, thinkingType wins. For
    // the aliyuncs rows, the domain alone is not enough without dashscope.
    const struct {
        const char *baseURL;
        S expected;
    } rows[] = {
        {"https://open.BigModel.cn/api/paas/v4", S::thinkingType},
        {"https://gateway.example/moonshot/v1", S::thinkingType},
        {"https://api.deepseek.com", S::thinkingType},
        {"https://api.deepseek.community/v1", S::thinkingType},
        {"https://ark.cn-beijing.volces.com/api/v3", S::thinkingType},
        {"https://api.siliconflow.cn/v1?via=api.deepseek.com", S::thinkingType},
        {"https://api.siliconflow.cn/v1", S::enableThinking},
        {"https://dashscope.aliyuncs.com/compatible-mode/v1", S::enableThinking},
        {"https://aliyuncs.com/v1", S::none},
        {"https://api.openai.com/v1", S::none},
        {"", S::none},
    };
    for (const auto &row : rows)
        EXPECT_EQ(disableThinkingStrategy(QString::fromUtf8(row.baseURL)), row.expected) << row.baseURL;
}

TEST(ChatCompletionsRules, DefaultEndpointURLsJoinThePathToTheBase)
{
    // A base without a scheme gets https, surrounding whitespace is dropped, and a trailing slash
    // does not become a double one. A query in the base stays behind the joined path, so ?key=1
    // ends up after /chat/completions.
    const struct {
        const char *baseURL;
        OpenAIEndpoint endpoint;
        const char *expected;
    } rows[] = {
        {"api.example.org/v1", OpenAIEndpoint::chatCompletions, "https://api.example.org/v1/chat/completions"},
        {"https://api.example.org/v1/", OpenAIEndpoint::fetchModels, "https://api.example.org/v1/models"},
        {"https://api.example.org", OpenAIEndpoint::createSpeech, "https://api.example.org/audio/speech"},
        {"https://api.example.org/", OpenAIEndpoint::createTranscribe, "https://api.example.org/audio/transcriptions"},
        {"HTTP://127.0.0.1:8080/v1", OpenAIEndpoint::createImage, "http://127.0.0.1:8080/v1/images/generations"},
        {" https://api.example.org/v1?key=1 \n", OpenAIEndpoint::chatCompletions,
         "https://api.example.org/v1/chat/completions?key=1"},
    };
    for (const auto &row : rows) {
        const TableClient client(QString::fromUtf8(row.baseURL));
        EXPECT_EQ(client.url(row.endpoint, std::nullopt).toString(), QString::fromUtf8(row.expected)) << row.baseURL;
        // The default URL does not depend on the model, even when the model's name holds
        // characters with a meaning in URLs.
        EXPECT_EQ(client.url(row.endpoint, QStringLiteral("any/model?x#y")), client.url(row.endpoint, std::nullopt));
    }
    for (const char *blank : {"", "  \n\t"}) {
        const auto error = openAIErrorOf([&] { TableClient(QString::fromUtf8(blank)).url(OpenAIEndpoint::fetchModels, {}); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message(), QStringLiteral("Invalid domain"));
    }
}

TEST(ChatCompletionsRules, OutsideTextStaysOnePathSegment)
{
    // The empty entry at index 2 is the slot for the deployment id, which the lambda below fills
    // in its own copy.
    const QStringList azure = {QStringLiteral("openai"), QStringLiteral("deployments"), QString(), QStringLiteral("chat"),
                               QStringLiteral("completions")};
    const auto deployment = [&](const char *id) {
        QStringList segments = azure;
        segments[2] = QString::fromUtf8(id);
        return segments;
    };
    // Added as a query after whatever query the base already has, which is why the last row
    // expects k=1 first and an ampersand between them.
    const QString version = QStringLiteral("api-version=2025-03-01-preview");
    // In the second row each slash, question mark and hash of the id must be percent-encoded. Left
    // as they are, "a/../../models?x=1#y" would climb out of the deployments path and start a
    // query and a fragment of its own.
    const struct {
        const char *base;
        const char *id;
        const char *expected;
    } rows[] = {
        {"https://r.example", "gpt-4o", "https://r.example/openai/deployments/gpt-4o/chat/completions?api-version=2025-03-01-preview"},
        {"r.example/", "a/../../models?x=1#y",
         "https://r.example/openai/deployments/a%2F..%2F..%2Fmodels%3Fx%3D1%23y/chat/completions?api-version=2025-03-01-preview"},
        {"https://r.example/base/?k=1", "é 1",
         "https://r.example/base/openai/deployments/%C3%A9%201/chat/completions?k=1&api-version=2025-03-01-preview"},
    };
    // Compared fully encoded, because the default form of QUrl::toString shows some escapes
    // decoded, such as the space and é of the last row.
    for (const auto &row : rows)
        EXPECT_EQ(makeEndpointURL(QString::fromUtf8(row.base), deployment(row.id), version).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(row.expected));
    // Percent-encoding cannot protect these: an empty segment has nothing to encode, and dot
    // segments keep their meaning in a path even when written as %2E. They are refused instead.
    for (const char *id : {"", ".", ".."})
        EXPECT_TRUE(openAIErrorOf([&] { makeEndpointURL(QStringLiteral("https://r.example"), deployment(id), version); }))
            << "deployment " << id;
    EXPECT_TRUE(openAIErrorOf([&] { makeEndpointURL(QStringLiteral(" "), azure, version); }));
}

TEST(ChatCompletionsRules, RequestBuilderSetsTheCallsHeadersOverTheClients)
{
    HttpHeaders own;
    own.add("Authorization", "Bearer k");
    // Written in lower case on purpose: the call's Content-Type must replace this entry, not stand
    // beside it, so names are matched without regard to case.
    own.add("content-type", "text/plain");
    own.add("X-Extra", "1");
    const TableClient client(QStringLiteral("https://api.example.org/v1"), own);
    HttpHeaders call;
    call.add("Content-Type", "application/json");
    const HttpRequest request = client.makeRequest("GET", OpenAIEndpoint::fetchModels, std::nullopt, call, std::nullopt);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url.toString(), QStringLiteral("https://api.example.org/v1/models"));
    // values() returns every entry of that name, so a leftover text/plain would show up here.
    EXPECT_EQ(request.headers.values("Content-Type"), QList<QByteArray>{"application/json"});
    EXPECT_EQ(request.headers.value("Authorization"), QByteArray("Bearer k"));
    EXPECT_EQ(request.headers.value("X-Extra"), QByteArray("1"));
    // No body given means no body at all, which is distinct from an empty one.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(request.body));

    // The URL fails first: the headers are never asked for.
    const TableClient blank(QStringLiteral(" "));
    EXPECT_TRUE(openAIErrorOf([&] { blank.makeRequest("POST", OpenAIEndpoint::chatCompletions, {}, {}, "{}"); }));
    EXPECT_EQ(blank.headersAsked, 0);

    // Names and values that could change the request are refused; the value is not shown.
    for (const auto &[name, value] : QList<QPair<QByteArray, QByteArray>>{
             {"X-Key", "secret\r\nX-Injected: 1"}, {"X-Key\r\nX-Injected", "1"}, {"X Key", "1"}}) {
        // A line break in a name or value would end the header line and begin another one, and a
        // space is not allowed in a header name.
        HttpHeaders bad;
        bad.add(name, value);
        const TableClient injecting(QStringLiteral("https://api.example.org"), bad);
        try {
            injecting.makeRequest("POST", OpenAIEndpoint::chatCompletions, {}, {}, std::nullopt);
            // Reached only when makeRequest returns without throwing.
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const HttpError &e) {
            // Bad headers give an HttpError, not the OpenAIError of a bad URL, so openAIErrorOf
            // would not catch it.
            EXPECT_EQ(e.kind(), HttpError::Kind::InvalidRequest);
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret")));
        }
    }
}

TEST(ChatCompletionsRules, DefaultCheckAcceptsExactly200WhateverTheBody)
{
    // Under status 200 even an error object passes, since this check looks only at the status;
    // under other statuses the body becomes the error's text.
    const QByteArray errorBody = R"({"error":{"message":"m"}})";
    EXPECT_NO_THROW(OpenAICompatibleProtocol::defaultResponseCheck(errorBody, 200));
    // Other 2xx codes fail as well, and so does 0.
    for (int status : {201, 204, 0, 500}) {
        const auto error = openAIErrorOf([&] { OpenAICompatibleProtocol::defaultResponseCheck("plain", status); });
        ASSERT_TRUE(error.has_value()) << status;
        EXPECT_EQ(*error, OpenAIError::httpError(status, QStringLiteral("plain")));
    }
}

TEST(ChatCompletionsRules, AnnotationsBecomeQuotesNumberedByPositionAfterRepeatsAreDropped)
{
    using Citation = MessageAnnotation::URLCitation;
    // Wraps a literal as a present optional, so a missing field can be told apart as nullopt in
    // the values below.
    const auto s = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    const MessageAnnotation a{s("url_citation"), Citation{s("t1"), s("u1")}};
    const MessageAnnotation typeOnly{s("file"), std::nullopt};
    const MessageAnnotation noTitle{s("url_citation"), Citation{std::nullopt, s("u2")}};
    // Differs from a only in its type, which is enough for it not to count as a repeat.
    const MessageAnnotation otherType{s("other"), Citation{s("t1"), s("u1")}};
    const MessageAnnotation noURL{std::nullopt, Citation{s("t"), std::nullopt}};

    // The second a is dropped, leaving three. typeOnly has no URL and yields no quote but still
    // uses up number 2, so u2 gets 3. Its missing title becomes an empty string.
    EXPECT_EQ(quotesFromAnnotations({a, typeOnly, noTitle, a}),
              (QList<MessageQuote>{{1, QStringLiteral("u1"), QStringLiteral("t1")}, {3, QStringLiteral("u2"), QString()}}));
    // Both entries stay, so the same URL appears twice, as 1 and 2.
    EXPECT_EQ(quotesFromAnnotations({a, otherType}),
              (QList<MessageQuote>{{1, QStringLiteral("u1"), QStringLiteral("t1")}, {2, QStringLiteral("u1"), QStringLiteral("t1")}}));
    // An annotation whose citation lacks a URL also uses up its number, so the only quote is
    // number 2.
    EXPECT_EQ(quotesFromAnnotations({noURL, noTitle}), (QList<MessageQuote>{{2, QStringLiteral("u2"), QString()}}));
    EXPECT_TRUE(quotesFromAnnotations({}).isEmpty());
}
