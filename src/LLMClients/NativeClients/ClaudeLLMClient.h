#pragma once

// The Claude Messages protocol as a chat backend: a chat request becomes a
// Claude payload, the reply's Claude events become the normalized stream
// events. MiniMaxClient is the same backend pointed at MiniMax's
// Claude-compatible endpoint, with its own name, models and bearer key.

#include "ClaudeSDK/ClaudeClient.h"
#include "LLMClients/LLMClient.h"

#include <QStringList>

namespace velmora {

class ClaudeLLMClient : public ComposedLLMClient {
public:
    ClaudeLLMClient(QString apiKey, QString baseURL = ClaudeClient::defaultBaseURL(),
                    std::optional<QString> customDomain = std::nullopt, QStringList customModels = {},
                    ClaudeClient::AuthType authType = ClaudeClient::AuthType::apiKey);
    ClaudeLLMClient(ClaudeClient client, QStringList customModels);

    const ClaudeClient &client() const { return m_client; }
    const QStringList &customModels() const { return m_customModels; }
    void setAllowsKeyInTheClear(bool allowed) { m_client.setAllowsKeyInTheClear(allowed); }

    QString name() const override { return QStringLiteral("Claude"); }
    // Ids beginning "claude" (case-sensitive) and the custom models.
    bool supportsModel(const QString &model) const override;
    QCoro::Task<QStringList> fetchModels() override;
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // The payload of a request: the first system message as "system"; the
    // other messages as Claude turns, consecutive roles merged; max_tokens
    // 4096; streaming; function tools (an empty object schema for a tool
    // without parameters) and the web search tool per server search.
    // Thinking (budget 1024, temperature 1.0) is on for every effort but
    // "fast" and "none", except while a tool round is under way: the turns
    // do not carry the earlier thinking blocks the protocol then requires.
    static ClaudeMessagesRequestPayload makePayload(const ChatCompletionsRequest &request);
    static QList<ClaudeMessage> mergeConsecutiveRoles(const QList<ClaudeMessage> &messages);

private:
    ClaudeClient m_client;
    QStringList m_customModels;
};

class MiniMaxClient : public ComposedLLMClient {
public:
    // The Claude-compatible API base of MiniMax (path "/anthropic/v1").
    static QString defaultBaseURL();

    MiniMaxClient(QString apiKey, QString baseURL = defaultBaseURL(), QStringList customModels = {});

    const ClaudeLLMClient &client() const { return m_client; }

    QString name() const override { return QStringLiteral("MiniMax"); }
    // Ids beginning "minimax" (case-sensitive) and the custom models.
    bool supportsModel(const QString &model) const override;
    QCoro::Task<QStringList> fetchModels() override;
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

private:
    ClaudeLLMClient m_client;
    QStringList m_customModels;
};

} // namespace velmora
