#pragma once

// The vocabulary of usage events: one case per event, each with its name and
// its properties.

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <variant>

namespace velmora {

// The kind of provider behind a request.
enum class ProviderCategory { cloud, mlx, other };

QString rawValue(ProviderCategory category);
std::optional<ProviderCategory> providerCategoryFromRawValue(QStringView text);
// From a vendor's raw value: "cloud" and "mlx" are their own kinds, every other vendor is other.
ProviderCategory providerCategoryForVendor(QStringView vendorRawValue);
// From a client's id: exactly "Cloud" is cloud, exactly "local" is mlx, anything else other.
ProviderCategory providerCategoryForClientId(QStringView clientId);

enum class MCPTransportType { stdio, http, sse };

QString rawValue(MCPTransportType transport);
// Exactly "stdio", "http" or "sse"; any other text (also "HTTP") gives nothing.
std::optional<MCPTransportType> mcpTransportTypeFromRawValue(QStringView text);

// Where a failing model request was made.
enum class LLMScene { validation, chat, translation, voiceChat };

QString rawValue(LLMScene scene);

using AnalyticsValue = std::variant<QString, bool, double, qint64>;
using AnalyticsProperties = std::map<QString, AnalyticsValue>;

class AnalyticsEvent {
public:
    enum class Kind {
        providerValidated,
        providerAdded,
        firstChatCompleted,
        chatMessageSent,
        chatCompleted,
        chatRegenerated,
        voiceConversationStarted,
        voiceConversationEnded,
        voiceInputUsed,
        imageGenerated,
        translationUsed,
        mcpServerAdded,
        mcpServerValidated,
        mcpServerError,
        builtinToolCalled,
        mlxDownloadStarted,
        mlxDownloadCompleted,
        mlxDownloadFailed,
        onboardingCompleted,
        llmError,
        appFirstOpen,
        keyboardUsed,
        mcpToolCalled,
        teamCreated,
        teamJoined,
    };

    static AnalyticsEvent providerValidated(ProviderCategory category);
    static AnalyticsEvent providerAdded(ProviderCategory category);
    static AnalyticsEvent firstChatCompleted(ProviderCategory category, QString model);
    static AnalyticsEvent chatMessageSent(ProviderCategory category, QString model, bool hasImage, bool hasFile,
                                          bool hasTool);
    static AnalyticsEvent chatCompleted(ProviderCategory category, QString model);
    static AnalyticsEvent chatRegenerated(ProviderCategory category);
    static AnalyticsEvent voiceConversationStarted(ProviderCategory category);
    static AnalyticsEvent voiceConversationEnded(double duration);
    static AnalyticsEvent voiceInputUsed(double duration);
    static AnalyticsEvent imageGenerated(ProviderCategory category);
    static AnalyticsEvent translationUsed(ProviderCategory category);
    static AnalyticsEvent mcpServerAdded(MCPTransportType transport);
    static AnalyticsEvent mcpServerValidated(MCPTransportType transport);
    static AnalyticsEvent mcpServerError(MCPTransportType transport);
    static AnalyticsEvent builtinToolCalled(QString toolName);
    static AnalyticsEvent mlxDownloadStarted(QString modelName);
    static AnalyticsEvent mlxDownloadCompleted(QString modelName, qint64 sizeBytes);
    static AnalyticsEvent mlxDownloadFailed(QString modelName);
    static AnalyticsEvent onboardingCompleted(std::optional<ProviderCategory> firstCategory);
    static AnalyticsEvent llmError(ProviderCategory category, LLMScene scene, std::optional<QString> model);
    static AnalyticsEvent appFirstOpen();
    static AnalyticsEvent keyboardUsed();
    static AnalyticsEvent mcpToolCalled();
    static AnalyticsEvent teamCreated();
    static AnalyticsEvent teamJoined();

    Kind kind() const { return m_kind; }
    std::optional<ProviderCategory> category() const { return m_category; }
    const QString &model() const { return m_text; }

    QString name() const;
    AnalyticsProperties properties() const;
    // The properties as the sink takes them: nothing at all when there are none.
    std::optional<AnalyticsProperties> clientProperties() const;

private:
    explicit AnalyticsEvent(Kind kind) : m_kind(kind) {}
    AnalyticsEvent withKind(Kind kind) const
    {
        AnalyticsEvent e = *this;
        e.m_kind = kind;
        return e;
    }

    Kind m_kind;
    std::optional<ProviderCategory> m_category;
    std::optional<MCPTransportType> m_transport;
    std::optional<LLMScene> m_scene;
    QString m_text; // model, model name or tool name
    bool m_hasText = false;
    bool m_hasImage = false;
    bool m_hasFile = false;
    bool m_hasTool = false;
    double m_duration = 0;
    qint64 m_sizeBytes = 0;
};

} // namespace velmora
