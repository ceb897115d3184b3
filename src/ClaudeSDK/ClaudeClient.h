#pragma once

// The HTTP client of the Claude Messages protocol: a streamed messages call
// whose body arrives as Claude stream events, and the model list. It knows
// nothing of the provider-neutral chat model.

#include "ClaudeSDK/ClaudeClientError.h"
#include "ClaudeSDK/ClaudeMessagesRequestPayload.h"
#include "ClaudeSDK/ClaudeStreamEvent.h"
#include "Foundation/HttpClient.h"
#include "Threading/EventChannel.h"

#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <stop_token>

namespace velmora {

class ClaudeClient {
public:
    enum class AuthType { apiKey, bearer };

    // The vendor's public API base (path "/v1"); a setting in spirit: the
    // provider factory passes what the user configured.
    static QString defaultBaseURL();

    ClaudeClient(QString apiKey, QString baseURL = defaultBaseURL(), std::optional<QString> customDomain = std::nullopt,
                 QStringList customModels = {}, AuthType authType = AuthType::apiKey);

    const QString &apiKey() const { return m_apiKey; }
    const QString &baseURL() const { return m_baseURL; }
    const std::optional<QString> &customDomain() const { return m_customDomain; }
    const QStringList &customModels() const { return m_customModels; }
    AuthType authType() const { return m_authType; }

    // POST "/messages" with the payload; returns once a 200 head has arrived.
    // Another status fails the call (validate). The stream then ends at the
    // end of the body; an error event ends it with ClaudeClientError(apiError),
    // a body that ends before "message_stop" as cut off. Dropping the channel
    // stops the transfer.
    QCoro::Task<EventChannel<ClaudeStreamEvent>> streamMessages(ClaudeMessagesRequestPayload payload,
                                                                std::stop_token stop = {}) const;
    // The same call up to the accepted response, for a caller that reads the
    // body's lines itself (ClaudeStreamEvent::parseLine) within idleTimeout().
    QCoro::Task<HttpResponse> openMessages(const ClaudeMessagesRequestPayload &payload, std::stop_token stop = {}) const;

    // GET "/models": the ids in reply order, entries without an id skipped.
    QCoro::Task<QStringList> fetchModels() const;

    // The endpoint URL of path under the base and the custom domain; throws
    // ClaudeClientError(invalidURL).
    QUrl endpointURL(const QString &path) const;
    // The headers of every request: the key ("x-api-key", or "Authorization:
    // Bearer") and "anthropic-version".
    HttpHeaders headers() const;
    // Throws the error a reply stands for: a Claude error body (whatever the
    // status), else any status but 200 (with the body's "message", if any).
    static void validate(const QByteArray &body, int statusCode);

    // How long a call may wait for more data (120 s unless set).
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }
    std::chrono::milliseconds idleTimeout() const { return m_idleTimeout; }

    // Whether the key may go over plain http to another machine (see
    // refuseKeyInTheClear); refused unless set.
    bool allowsKeyInTheClear() const { return m_allowsKeyInTheClear; }
    void setAllowsKeyInTheClear(bool allowed) { m_allowsKeyInTheClear = allowed; }

private:
    QString m_apiKey;
    QString m_baseURL;
    std::optional<QString> m_customDomain;
    QStringList m_customModels;
    AuthType m_authType;
    std::chrono::milliseconds m_idleTimeout{120000};
    bool m_allowsKeyInTheClear = false;
};

} // namespace velmora
