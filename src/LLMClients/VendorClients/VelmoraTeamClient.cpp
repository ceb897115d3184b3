/*
 * Derives the team server's address from its domain when none is given, and picks models by
 * prefix.
 */
#include "LLMClients/VendorClients/VelmoraTeamClient.h"

#include "LLMClients/VendorClients/BaseAddress.h"

namespace velmora {

namespace {

QString derivedBaseURL(const QString &domain)
{
    return normalizedBaseAddress(domain) + QStringLiteral("/v1");
}

} // namespace

// Reads m_domain, not the moved-from domain; m_domain must stay declared before m_baseURL.
VelmoraTeamClient::VelmoraTeamClient(QString domain, QString token, std::optional<QString> baseURL)
    : m_domain(std::move(domain)), m_token(std::move(token)),
      m_baseURL(baseURL ? std::move(*baseURL) : derivedBaseURL(m_domain))
{
}

bool VelmoraTeamClient::supportsModel(const QString &model) const
{
    // Case-sensitive: "o3-mini" matches, "o4-mini" and "GPT-4" do not.
    for (const char *prefix : {"gpt", "tts", "whisper", "o1", "o3", "chatgpt"}) {
        if (model.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace velmora
