#pragma once

// Stands where no configured provider serves a request: serves no model and
// fails every reply with AppError::noServiceFound().

#include "LLMClients/LLMClient.h"

namespace velmora {

class NoClient : public LLMClient {
public:
    using LLMClient::stream;

    QString serviceType = QStringLiteral("Error");

    QString name() const override { return serviceType; }
    bool supportsModel(const QString &) const override { return false; }
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) override;
};

} // namespace velmora
