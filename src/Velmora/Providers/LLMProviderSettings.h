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
    //
    // A row whose credentials were not read yet keeps them unread here too:
    // they are read from the row (a keyring round trip) when something that
    // can carry them is first asked for (payload(), as(), settings(),
    // makeClient(), comparing), not for the name, the vendor or the model
    // list, which is all a launch asks of the providers.
    static std::optional<LLMProviderSettings> fromProvider(const StoredProvider &row);

    // The case: the vendor whose client serves these settings.
    LLMVendor kind() const { return m_kind; }
    const Payload &payload() const
    {
        readCredentials();
        return m_payload;
    }
    template<class T>
    const T *as() const
    {
        readCredentials();
        return std::get_if<T>(&m_payload);
    }
    const ProviderSettingsProtocol &settings() const;

    // Name and vendor of the struct.
    QString name() const;
    LLMVendor vendor() const;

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

    friend bool operator==(const LLMProviderSettings &a, const LLMProviderSettings &b);

private:
    LLMProviderSettings(LLMVendor kind, Payload payload) : m_kind(kind), m_payload(std::move(payload)) {}
    static std::optional<LLMProviderSettings> decode(LLMVendor vendor, const QString &data);
    const ProviderSettingsProtocol &payloadSettings() const;
    void readCredentials() const;

    LLMVendor m_kind;
    // With the credentials empty while m_unread is set.
    mutable Payload m_payload;
    // The row whose credentials m_payload still lacks, and the text it was decoded from.
    struct Unread {
        std::shared_ptr<const StoredProvider> row;
        QString stored;
    };
    mutable std::shared_ptr<const Unread> m_unread;
};

// A new provider's settings for the vendor, named by the vendor's display name.
LLMProviderSettings defaultSettings(LLMVendor vendor);

// Inserts a new provider row for the settings into the context (not saved):
// a new providerId, the name, the vendor's raw value and the settings' JSON.
std::shared_ptr<StoredProvider> insertProviderRow(const ProviderSettingsProtocol &settings,
                                              ManagedObjectContext &context);

} // namespace velmora
