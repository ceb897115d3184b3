#pragma once

// The reply side of the Gemini generateContent protocol: one reply (or one
// chunk of a streamed reply), its candidates and flat parts, grounding and
// usage; the API's failure body; and the error of the Gemini clients. Keys
// match in their camelCase and their snake_case forms.

#include "Foundation/Error.h"
#include "GeminiSDK/GeminiRequest.h"

namespace velmora {

struct GeminiGenerateContentResponse {
    struct Candidate {
        struct Content {
            struct Part {
                struct InlineData {
                    QString mimeType;
                    QString data; // base64
                    friend bool operator==(const InlineData &, const InlineData &) = default;
                    static InlineData fromJson(const Json &value);
                    Json toJson() const;
                };
                std::optional<QString> text;
                std::optional<bool> thought;
                std::optional<QString> thoughtSignature;
                std::optional<GeminiFunctionCall> functionCall;
                std::optional<InlineData> inlineData;
                friend bool operator==(const Part &, const Part &) = default;
                static Part fromJson(const Json &value);
                Json toJson() const;
            };
            std::optional<QString> role;
            QList<Part> parts;
            friend bool operator==(const Content &, const Content &) = default;
            static Content fromJson(const Json &value);
            Json toJson() const;
        };
        struct GroundingMetadata {
            struct GroundingChunk {
                struct Web {
                    std::optional<QString> uri;
                    std::optional<QString> title;
                    friend bool operator==(const Web &, const Web &) = default;
                    static Web fromJson(const Json &value);
                    Json toJson() const;
                };
                std::optional<Web> web;
                friend bool operator==(const GroundingChunk &, const GroundingChunk &) = default;
                static GroundingChunk fromJson(const Json &value);
                Json toJson() const;
            };
            std::optional<QStringList> webSearchQueries;
            std::optional<QList<GroundingChunk>> groundingChunks;
            friend bool operator==(const GroundingMetadata &, const GroundingMetadata &) = default;
            static GroundingMetadata fromJson(const Json &value);
            Json toJson() const;
        };
        Content content;
        std::optional<QString> finishReason;
        std::optional<GroundingMetadata> groundingMetadata;
        friend bool operator==(const Candidate &, const Candidate &) = default;
        static Candidate fromJson(const Json &value);
        Json toJson() const;
    };
    struct UsageMetadata {
        std::optional<std::int64_t> promptTokenCount;
        std::optional<std::int64_t> candidatesTokenCount;
        std::optional<std::int64_t> thoughtsTokenCount;
        std::optional<std::int64_t> totalTokenCount;
        friend bool operator==(const UsageMetadata &, const UsageMetadata &) = default;
        static UsageMetadata fromJson(const Json &value);
        Json toJson() const;
    };

    // A chunk may carry only usage: no candidates then reads as an empty list.
    QList<Candidate> candidates;
    std::optional<QString> modelVersion;
    std::optional<UsageMetadata> usageMetadata;

    friend bool operator==(const GeminiGenerateContentResponse &, const GeminiGenerateContentResponse &) = default;
    static GeminiGenerateContentResponse fromJson(const Json &value);
    Json toJson() const;

    // The fast road for the chunks that make up nearly every streamed reply:
    // candidates whose parts carry only text (plain or thought), a finish
    // reason, the model version and usage, read in one pass without building
    // a document. Nothing when the payload has any other shape (function
    // calls, inline data, grounding, snake_case names, an error): fromJson
    // then reads it. For every payload it takes it gives what fromJson gives.
    static std::optional<GeminiGenerateContentResponse> readPlain(QByteArrayView payload);

    // One line of a streamed reply: a "data:" line whose payload reads as a
    // reply gives it (the fast road first); every other line gives nothing.
    // A payload that is an error array throws GeminiClientError(apiError).
    static std::optional<GeminiGenerateContentResponse> parseLine(QByteArrayView line);
};

struct GeminiErrorResponse {
    struct Error {
        std::int64_t code = 0;
        QString message;
        QString status;
        friend bool operator==(const Error &, const Error &) = default;
    };
    Error error;
    friend bool operator==(const GeminiErrorResponse &, const GeminiErrorResponse &) = default;
    static GeminiErrorResponse fromJson(const Json &value);
    Json toJson() const;
    // The first element of a body that is a JSON array of failure bodies.
    static std::optional<GeminiErrorResponse> inBody(QByteArrayView body);
};

class GeminiClientError : public Error {
public:
    enum class Kind { httpError, apiError, streamError };

    // "HTTP <code>: <message>", "Unknown error" without one.
    static GeminiClientError httpError(int statusCode, std::optional<QString> message);
    // "Gemini API error <code>: <message>"
    static GeminiClientError apiError(GeminiErrorResponse response);
    // "Stream error: <message>"
    static GeminiClientError streamError(QString message);

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    const std::optional<GeminiErrorResponse> &response() const { return m_response; }

private:
    GeminiClientError(Kind kind, QString text) : velmora::Error(std::move(text)), m_kind(kind) {}
    Kind m_kind;
    int m_statusCode = 0;
    std::optional<GeminiErrorResponse> m_response;
};

} // namespace velmora
