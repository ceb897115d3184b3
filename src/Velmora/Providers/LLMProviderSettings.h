#pragma once

// A provider's configuration: one case per vendor, carrying the settings
// struct of its kind. The case decides which client the factory builds; the
// struct's own vendor field is not consulted for that.

#include "Velmora/Providers/APIKeyProviderSettings.h"
#include "Velmora/Providers/CloudProviderSettings.h"
#include "Velmora/Providers/OnDeviceProviderSettings.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"
#include "Velmora/Providers/TeamProviderSettings.h"

#include <memory>
#include <optional>
#include <variant>

namespace velmora {

class StoredProvider;
class LLMClient;
class ManagedObjectContext;

class LLMProviderSettings {
public:
    using Payload = std::variant<TeamProviderSettings, CloudProviderSettings, APIKeyProviderSettings,
                                 OpenAICompatibleSettings, LocalModelProviderSettings, SystemModelProviderSettings>;

    static LLMProviderSettings team(TeamProviderSettings settings);
    static LLMProviderSettings cloud(CloudProviderSettings settings);
    static LLMProviderSettings mlx();
    static LLMProviderSettings foundationModels();
    // kind: openaiCompatible, claudeCompatible or ollama; any other is a
    // programming error (std::logic_error).
    static LLMProviderSettings compatible(LLMVendor kind, OpenAICompatibleSettings settings);
    // The case of a key-based vendor, holding the struct unchanged. Any other
    // vendor is a programming error (std::logic_error: "Vendor <case> does not
    // use APIKeyProviderSettings").
    LLMProviderSettings(LLMVendor vendor, APIKeyProviderSettings settings);

    // The settings of a provider row, by the row's vendor column: none when
    // the row has no data, or its vendor is empty, unknown, "mlx" or
    // "foundationModels" (those are never rebuilt from rows). Data that does
    // not decode as the vendor's settings throws DecodingError.
    static std::optional<LLMProviderSettings> fromProvider(const StoredProvider &row);

    // The case: the vendor whose client serves these settings.
    LLMVendor kind() const { return m_kind; }
    const Payload &payload() const { return m_payload; }
    template<class T>
    const T *as() const
    {
        return std::get_if<T>(&m_payload);
    }
    const ProviderSettingsProtocol &settings() const;

    // Name and vendor of the struct.
    QString name() const { return settings().providerName(); }
    LLMVendor vendor() const { return settings().providerVendor(); }

    // ---- Client factory ----
    // A new client for these settings, every call. Vendors whose client is not
    // available in this build get a NoClient, which serves no model and fails
    // every request with "No service found".
    std::shared_ptr<LLMClient> makeClient() const;
    bool supports(const QString &model) const;
    // Whether the client of these settings implements the interface I.
    template<class I>
    bool clientConforms() const
    {
        return dynamic_cast<const I *>(makeClient().get()) != nullptr;
    }
    bool isSpeechClient() const;
    bool isTranscriptionClient() const;
    // The provider's model list: an Ollama server's installed models (empty
    // when it cannot be reached), else the struct's availableModels(). Never fails.
    QCoro::Task<QStringList> availableModels() const;

    friend bool operator==(const LLMProviderSettings &, const LLMProviderSettings &) = default;

private:
    LLMProviderSettings(LLMVendor kind, Payload payload) : m_kind(kind), m_payload(std::move(payload)) {}

    LLMVendor m_kind;
    Payload m_payload;
};

// A new provider's settings for the vendor, named by the vendor's display name.
LLMProviderSettings defaultSettings(LLMVendor vendor);

// Inserts a new provider row for the settings into the context (not saved):
// a new providerId, the name, the vendor's raw value and the settings' JSON.
std::shared_ptr<StoredProvider> insertProviderRow(const ProviderSettingsProtocol &settings,
                                              ManagedObjectContext &context);

} // namespace velmora
