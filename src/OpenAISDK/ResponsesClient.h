#pragma once

// The client of an OpenAI-style Responses endpoint: one request posted to the
// base URL followed by "/responses", answered whole or as a stream of typed
// events. It knows nothing of chats; the Responses chat client turns chat
// requests into its parameters and its events into a reply.

#include "Foundation/HttpClient.h"
#include "OpenAISDK/ResponseCreateParams.h"
#include "OpenAISDK/ResponseStreamEvent.h"
#include "Threading/EventChannel.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <stop_token>

namespace velmora {

class ResponsesClient {
public:
    // apiKey is sent as the bearer token of every request ("Bearer " alone
    // when empty). baseURL stays text: "/responses" is appended as text.
    ResponsesClient(QString apiKey, QString baseURL);

    const QString &apiKey() const { return m_apiKey; }
    const QString &baseURL() const { return m_baseURL; }

    // The whole answer, asked with "stream" false. Any 2xx status is success;
    // another fails with the OpenAIError of its body and status.
    QCoro::Task<Response> createResponse(ResponseCreateParams params, std::stop_token stop = {}) const;

    // Asked with "stream" true; returns once a 2xx head has arrived (another
    // status fails the call with its OpenAIError). The events then arrive in
    // order; data that does not read as its record ends the stream with the
    // DecodingError. The stream ends at the end of the body, whatever the
    // events said. Dropping the channel stops the transfer.
    QCoro::Task<EventChannel<ResponseStreamEvent>> streamResponse(ResponseCreateParams params,
                                                                  std::stop_token stop = {}) const;

    // The request either call sends. Throws OpenAIError(urlError) when the
    // base and "/responses" form no http or https URL.
    HttpRequest makeRequest(const ResponseCreateParams &params) const;

    // How long a call may wait for more bytes (60 s unless set).
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

    // Whether the key may go over plain http to another machine (see
    // refuseKeyInTheClear); refused unless set.
    bool allowsKeyInTheClear() const { return m_allowsKeyInTheClear; }
    void setAllowsKeyInTheClear(bool allowed) { m_allowsKeyInTheClear = allowed; }

private:
    QString m_apiKey;
    QString m_baseURL;
    std::chrono::milliseconds m_idleTimeout{60000};
    bool m_allowsKeyInTheClear = false;
};

} // namespace velmora
