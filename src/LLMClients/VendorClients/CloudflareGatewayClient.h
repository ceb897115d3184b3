#pragma once

#include "LLMClients/VendorClients/BearerKeyClient.h"

#include <optional>

namespace velmora {

// OpenAI's models through a Cloudflare AI Gateway; no model list.
class CloudflareGatewayClient : public BearerKeyClient<OpenAICompatibleCompletion> {
public:
    // Without a base URL: the gateway as normalizedBaseAddress() makes it,
    // followed by "/openai/v1".
    CloudflareGatewayClient(QString apiKey, QString gateway, std::optional<QString> baseURL = std::nullopt);

    QString name() const override { return QStringLiteral("Cloudflare Gateway"); }
    bool supportsModel(const QString &model) const override
    {
        return startsWithAny(model, {u"gpt", u"tts", u"whisper", u"o1"});
    }

    const QString &gateway() const { return m_gateway; }

private:
    QString m_gateway;
};

} // namespace velmora
