#pragma once

// The observable, growing answer of one model: its status, reasoning and
// answer text so far, and the failure that ended it. Main thread only.
//
// Each field tells its observers when an assignment changes it. Independently
// of that, every assignment to thinking or completion sends updates() once,
// and an assignment to completion then sends completionUpdates() with the
// text when it is present.

#include "LLMClients/SharedText.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmora {

class CompletionResponse : public QObject {
    Q_OBJECT

public:
    enum class Status { connecting, thinking, generating, finished, failed };
    Q_ENUM(Status)

    // connecting, thinking and generating.
    static bool isActive(Status status) { return status != Status::finished && status != Status::failed; }

    static std::shared_ptr<CompletionResponse> create(Status status = Status::connecting,
                                                      std::optional<QString> lastError = std::nullopt,
                                                      std::optional<QUuid> providerId = std::nullopt,
                                                      std::optional<QString> model = std::nullopt,
                                                      std::optional<SharedText> thinking = std::nullopt,
                                                      std::optional<SharedText> completion = std::nullopt);

    const QUuid &id() const { return m_id; }

    Status status() const { return m_status; }
    void setStatus(Status status);
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(const std::optional<QString> &error);
    // Set by callers; the request manager leaves them absent.
    const std::optional<QUuid> &providerId() const { return m_providerId; }
    void setProviderId(const std::optional<QUuid> &id);
    const std::optional<QString> &model() const { return m_model; }
    void setModel(const std::optional<QString> &model);
    // The reasoning and the answer received so far, whole.
    const std::optional<SharedText> &thinking() const { return m_thinking; }
    void setThinking(const std::optional<SharedText> &thinking);
    const std::optional<SharedText> &completion() const { return m_completion; }
    void setCompletion(const std::optional<SharedText> &completion);

Q_SIGNALS:
    void statusChanged();
    void lastErrorChanged();
    void providerIdChanged();
    void modelChanged();
    void thinkingChanged();
    void completionChanged();
    void updates();
    void completionUpdates(const velmora::SharedText &completion);

private:
    CompletionResponse() = default;

    QUuid m_id = QUuid::createUuid();
    Status m_status = Status::connecting;
    std::optional<QString> m_lastError;
    std::optional<QUuid> m_providerId;
    std::optional<QString> m_model;
    std::optional<SharedText> m_thinking;
    std::optional<SharedText> m_completion;
};

} // namespace velmora
