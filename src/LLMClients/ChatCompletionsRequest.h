#pragma once

// The one provider-neutral description of a chat call. Every backend receives
// a chat as this record; the OpenAI-compatible engine writes it as the body of
// its POST through a ChatCompletionsEncoder, which adds the vendor's own keys
// for the thinking effort and the server-side tools.

#include "Foundation/JsonFwd.h"
#include "LLMClients/ChatMessage.h"
#include "OpenAISDK/JSONValue.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stop_token>

namespace velmora {

struct ChatCompletionsRequest {
    struct Tool {
        struct Function {
            QString name;
            std::optional<QString> description;
            // The JSON Schema of the arguments, written exactly as held (member
            // names are never converted).
            std::optional<JSONValue> parameters;

            Function() = default;
            // parameters is schema text; text that is not JSON leaves the function
            // without parameters (written as the empty object schema).
            Function(QString name, std::optional<QString> description, const std::optional<QString> &parameters);

            friend bool operator==(const Function &, const Function &) = default;
            // "name" required, "description" and "parameters" optional. Throws DecodingError.
            static Function fromJson(const OrderedJson &value);
            OrderedJson toJson() const;
        };

        QString type = QStringLiteral("function");
        Function function;

        friend bool operator==(const Tool &, const Tool &) = default;
        static Tool fromJson(const OrderedJson &value);
        OrderedJson toJson() const;
    };

    struct StreamOptions {
        bool includeUsage = false; // "include_usage"

        friend bool operator==(const StreamOptions &, const StreamOptions &) = default;
        static StreamOptions fromJson(const OrderedJson &value);
        OrderedJson toJson() const;
    };

    enum class ServerTool { search };
    enum class ThinkingEffort { fast, thinking, none, minimal, low, medium, high, xhigh };

    static QString rawValue(ServerTool tool);
    static QString rawValue(ThinkingEffort effort); // "$fast", "$thinking", "none", ... "xhigh"
    // Exact, case-sensitive; nullopt for any other text.
    static std::optional<ServerTool> serverToolFromRawValue(QStringView raw);
    static std::optional<ThinkingEffort> thinkingEffortFromRawValue(QStringView raw);

    QString model;
    QList<ChatMessage> messages;
    bool stream = false;
    double temperature = 1.0;
    std::optional<std::int64_t> maxTokens;
    std::optional<QList<Tool>> tools;
    std::optional<StreamOptions> streamOptions;
    std::optional<ThinkingEffort> thinkingEffort;
    std::optional<QList<ServerTool>> serverTools;
    // Not sent: stops the call while it still waits for the server's first
    // answer. Once the reply streams, dropping its channel stops it.
    std::stop_token stopToken;

    ChatCompletionsRequest() = default;
    ChatCompletionsRequest(QString model, QList<ChatMessage> messages, bool stream, double temperature,
                           std::optional<std::int64_t> maxTokens = std::nullopt,
                           std::optional<QList<Tool>> tools = std::nullopt,
                           std::optional<ThinkingEffort> thinkingEffort = std::nullopt,
                           std::optional<StreamOptions> streamOptions = std::nullopt,
                           std::optional<QList<ServerTool>> serverTools = std::nullopt);

    // Writes the body every vendor shares into body (an object): "model",
    // "messages", "stream", "temperature" (unless the model refuses it), the
    // token limit, "tools" and "stream_options". The thinking effort and the
    // server tools are the encoders' business. Throws EncodingError when the
    // temperature is not a finite number.
    void writeCommonBody(OrderedJson &body) const;
};

} // namespace velmora
