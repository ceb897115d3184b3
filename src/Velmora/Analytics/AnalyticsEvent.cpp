/*
 * Makes usage events and turns each one into the name and property map that are reported. The
 * constructor is private, so events come from the static factories, which set a kind and the
 * fields that kind needs. name() and properties() later switch on the kind and read those fields
 * back, some of them without a check, so a factory and its case in properties() must change
 * together. The rawValue() overloads supply the text for the enum values, and the lookups beside
 * them go from text back to enum.
 */
#include "Velmora/Analytics/AnalyticsEvent.h"

namespace velmora {

// The text ends up in event properties and also in the key under which AnalyticsService remembers
// the first chat. Changing a spelling would make a flag stored under the old key go unseen, and
// that first chat would be reported again.
QString rawValue(ProviderCategory category)
{
    switch (category) {
    case ProviderCategory::cloud: return QStringLiteral("cloud");
    case ProviderCategory::mlx: return QStringLiteral("mlx");
    case ProviderCategory::other: return QStringLiteral("other");
    }
    // Reached only for a value outside the enumerators. There is no default case, so a compiler
    // can warn when a new enumerator is not handled.
    return {};
}

// Compares against rawValue(), so each spelling is written in one place. The list is kept by hand:
// a new category left out of it would give nullopt. Matching is case-sensitive, so "mlx" is found
// and "MLX" is not.
std::optional<ProviderCategory> providerCategoryFromRawValue(QStringView text)
{
    for (auto c : {ProviderCategory::cloud, ProviderCategory::mlx, ProviderCategory::other}) {
        if (text == rawValue(c))
            return c;
    }
    return std::nullopt;
}

// Unlike providerCategoryFromRawValue(), this has an answer for unknown text: "openai" gives other
// here and nullopt there.
ProviderCategory providerCategoryForVendor(QStringView vendorRawValue)
{
    if (vendorRawValue == u"cloud")
        return ProviderCategory::cloud;
    if (vendorRawValue == u"mlx")
        return ProviderCategory::mlx;
    return ProviderCategory::other;
}

// Client ids are spelled differently from vendor values, so the two lookups can't stand in for
// each other: "Cloud" is cloud here but other in providerCategoryForVendor(), and "cloud" is the
// reverse.
ProviderCategory providerCategoryForClientId(QStringView clientId)
{
    if (clientId == u"Cloud")
        return ProviderCategory::cloud;
    if (clientId == u"local")
        return ProviderCategory::mlx;
    return ProviderCategory::other;
}

// This text is what the MCP server events report as their "transport" property.
QString rawValue(MCPTransportType transport)
{
    switch (transport) {
    case MCPTransportType::stdio: return QStringLiteral("stdio");
    case MCPTransportType::http: return QStringLiteral("http");
    case MCPTransportType::sse: return QStringLiteral("sse");
    }
    return {};
}

// A new transport must be added to this list as well as to rawValue(), or its own text would not
// be recognised.
std::optional<MCPTransportType> mcpTransportTypeFromRawValue(QStringView text)
{
    for (auto t : {MCPTransportType::stdio, MCPTransportType::http, MCPTransportType::sse}) {
        if (text == rawValue(t))
            return t;
    }
    return std::nullopt;
}

// Reported as the "scene" of an llmError event. The values keep the camel case of the enumerators
// ("voiceChat"), unlike the snake case of event names and property keys.
QString rawValue(LLMScene scene)
{
    switch (scene) {
    case LLMScene::validation: return QStringLiteral("validation");
    case LLMScene::chat: return QStringLiteral("chat");
    case LLMScene::translation: return QStringLiteral("translation");
    case LLMScene::voiceChat: return QStringLiteral("voiceChat");
    }
    return {};
}

namespace {
using K = AnalyticsEvent::Kind;
}

// Defines a factory whose event carries only a category. Setting m_category is what lets
// properties() dereference it for these kinds.
#define VELMORA_EVENT_WITH_CATEGORY(fn, kind)                                                                          \
    AnalyticsEvent AnalyticsEvent::fn(ProviderCategory category)                                                       \
    {                                                                                                                  \
        AnalyticsEvent e(kind);                                                                                        \
        e.m_category = category;                                                                                       \
        return e;                                                                                                      \
    }
// Each kind listed here also needs its label in the first case group of properties(), or its
// category would be stored but not reported.
VELMORA_EVENT_WITH_CATEGORY(providerValidated, K::providerValidated)
VELMORA_EVENT_WITH_CATEGORY(providerAdded, K::providerAdded)
VELMORA_EVENT_WITH_CATEGORY(chatRegenerated, K::chatRegenerated)
VELMORA_EVENT_WITH_CATEGORY(voiceConversationStarted, K::voiceConversationStarted)
VELMORA_EVENT_WITH_CATEGORY(imageGenerated, K::imageGenerated)
VELMORA_EVENT_WITH_CATEGORY(translationUsed, K::translationUsed)
#undef VELMORA_EVENT_WITH_CATEGORY

#define VELMORA_EVENT_WITH_TRANSPORT(fn, kind)                                                                         \
    AnalyticsEvent AnalyticsEvent::fn(MCPTransportType transport)                                                      \
    {                                                                                                                  \
        AnalyticsEvent e(kind);                                                                                        \
        e.m_transport = transport;                                                                                     \
        return e;                                                                                                      \
    }
VELMORA_EVENT_WITH_TRANSPORT(mcpServerAdded, K::mcpServerAdded)
VELMORA_EVENT_WITH_TRANSPORT(mcpServerValidated, K::mcpServerValidated)
VELMORA_EVENT_WITH_TRANSPORT(mcpServerError, K::mcpServerError)
#undef VELMORA_EVENT_WITH_TRANSPORT

#define VELMORA_EVENT_WITH_TEXT(fn, kind)                                                                              \
    AnalyticsEvent AnalyticsEvent::fn(QString text)                                                                    \
    {                                                                                                                  \
        AnalyticsEvent e(kind);                                                                                        \
        e.m_text = std::move(text);                                                                                    \
        e.m_hasText = true;                                                                                            \
        return e;                                                                                                      \
    }
VELMORA_EVENT_WITH_TEXT(builtinToolCalled, K::builtinToolCalled)
VELMORA_EVENT_WITH_TEXT(mlxDownloadStarted, K::mlxDownloadStarted)
VELMORA_EVENT_WITH_TEXT(mlxDownloadFailed, K::mlxDownloadFailed)
#undef VELMORA_EVENT_WITH_TEXT

#define VELMORA_EVENT_PLAIN(fn, kind)                                                                                  \
    AnalyticsEvent AnalyticsEvent::fn() { return AnalyticsEvent(kind); }
VELMORA_EVENT_PLAIN(appFirstOpen, K::appFirstOpen)
VELMORA_EVENT_PLAIN(keyboardUsed, K::keyboardUsed)
VELMORA_EVENT_PLAIN(mcpToolCalled, K::mcpToolCalled)
VELMORA_EVENT_PLAIN(teamCreated, K::teamCreated)
VELMORA_EVENT_PLAIN(teamJoined, K::teamJoined)
#undef VELMORA_EVENT_PLAIN

AnalyticsEvent AnalyticsEvent::firstChatCompleted(ProviderCategory category, QString model)
{
    // Built as a chatCompleted event and relabelled, so both kinds carry the same fields and share
    // one case in properties(). AnalyticsService creates this event from the category and model of
    // a completed chat.
    return chatCompleted(category, std::move(model)).withKind(K::firstChatCompleted);
}

AnalyticsEvent AnalyticsEvent::chatMessageSent(ProviderCategory category, QString model, bool hasImage, bool hasFile,
                                               bool hasTool)
{
    // withKind() returns a changed copy, so the three flags are set on that copy, after the
    // relabelling.
    AnalyticsEvent e = chatCompleted(category, std::move(model)).withKind(K::chatMessageSent);
    e.m_hasImage = hasImage;
    e.m_hasFile = hasFile;
    e.m_hasTool = hasTool;
    return e;
}

// Also the base for firstChatCompleted() and chatMessageSent(), so a field added here reaches
// those events too. An empty model name still counts as text, and properties() then reports
// "model" as an empty string.
AnalyticsEvent AnalyticsEvent::chatCompleted(ProviderCategory category, QString model)
{
    AnalyticsEvent e(K::chatCompleted);
    e.m_category = category;
    e.m_text = std::move(model);
    e.m_hasText = true;
    return e;
}

// Shares the duration field, and the case in properties(), with voiceInputUsed().
AnalyticsEvent AnalyticsEvent::voiceConversationEnded(double duration)
{
    return voiceInputUsed(duration).withKind(K::voiceConversationEnded);
}

// The duration is neither converted nor range-checked, so the caller's number is reported as it
// is.
AnalyticsEvent AnalyticsEvent::voiceInputUsed(double duration)
{
    AnalyticsEvent e(K::voiceInputUsed);
    e.m_duration = duration;
    return e;
}

// Takes the model name through mlxDownloadStarted(), so both events report it under "model_name";
// only this one adds a size.
AnalyticsEvent AnalyticsEvent::mlxDownloadCompleted(QString modelName, qint64 sizeBytes)
{
    AnalyticsEvent e = mlxDownloadStarted(std::move(modelName)).withKind(K::mlxDownloadCompleted);
    e.m_sizeBytes = sizeBytes;
    return e;
}

// Without a category the event has no properties, and clientProperties() gives nullopt. With mlx
// it reports "first_category" as "mlx".
AnalyticsEvent AnalyticsEvent::onboardingCompleted(std::optional<ProviderCategory> firstCategory)
{
    AnalyticsEvent e(K::onboardingCompleted);
    e.m_category = firstCategory;
    return e;
}

// The model is kept in the event whatever the category is; properties() decides whether it is
// reported.
AnalyticsEvent AnalyticsEvent::llmError(ProviderCategory category, LLMScene scene, std::optional<QString> model)
{
    AnalyticsEvent e(K::llmError);
    e.m_category = category;
    e.m_scene = scene;
    // m_hasText tells a missing model from an empty one, which m_text alone could not do.
    if (model) {
        e.m_text = std::move(*model);
        e.m_hasText = true;
    }
    return e;
}

// These strings are what the sink receives, both for tracking and for timing. AnalyticsService
// also compares "chat_regenerated" with its list of ignored events, so renaming that one here
// alone would let it through.
QString AnalyticsEvent::name() const
{
    switch (m_kind) {
    case K::providerValidated: return QStringLiteral("provider_validated");
    case K::providerAdded: return QStringLiteral("provider_added");
    case K::firstChatCompleted: return QStringLiteral("first_chat_completed");
    case K::chatMessageSent: return QStringLiteral("chat_message_sent");
    case K::chatCompleted: return QStringLiteral("chat_completed");
    case K::chatRegenerated: return QStringLiteral("chat_regenerated");
    case K::voiceConversationStarted: return QStringLiteral("voice_conversation_started");
    case K::voiceConversationEnded: return QStringLiteral("voice_conversation_ended");
    case K::voiceInputUsed: return QStringLiteral("voice_input_used");
    case K::imageGenerated: return QStringLiteral("image_generated");
    case K::translationUsed: return QStringLiteral("translation_used");
    case K::mcpServerAdded: return QStringLiteral("mcp_server_added");
    case K::mcpServerValidated: return QStringLiteral("mcp_server_validated");
    case K::mcpServerError: return QStringLiteral("mcp_server_error");
    case K::builtinToolCalled: return QStringLiteral("builtin_tool_called");
    case K::mlxDownloadStarted: return QStringLiteral("mlx_download_started");
    case K::mlxDownloadCompleted: return QStringLiteral("mlx_download_completed");
    case K::mlxDownloadFailed: return QStringLiteral("mlx_download_failed");
    case K::onboardingCompleted: return QStringLiteral("onboarding_completed");
    case K::llmError: return QStringLiteral("llm_error");
    case K::appFirstOpen: return QStringLiteral("app_first_open");
    case K::keyboardUsed: return QStringLiteral("keyboard_used");
    case K::mcpToolCalled: return QStringLiteral("mcp_tool_called");
    case K::teamCreated: return QStringLiteral("team_created");
    case K::teamJoined: return QStringLiteral("team_joined");
    }
    return {};
}

// Dereferences the optional category, transport and scene without a check, except for
// onboardingCompleted. That holds because the factories for those kinds set them; an event of such
// a kind built without its field would be undefined behaviour.
AnalyticsProperties AnalyticsEvent::properties() const
{
    AnalyticsProperties p;
    switch (m_kind) {
    case K::providerValidated:
    case K::providerAdded:
    case K::chatRegenerated:
    case K::voiceConversationStarted:
    case K::imageGenerated:
    case K::translationUsed:
        p[QStringLiteral("category")] = rawValue(*m_category);
        break;
    case K::firstChatCompleted:
    case K::chatCompleted:
        p[QStringLiteral("category")] = rawValue(*m_category);
        p[QStringLiteral("model")] = m_text;
        break;
    case K::chatMessageSent:
        p[QStringLiteral("category")] = rawValue(*m_category);
        p[QStringLiteral("model")] = m_text;
        // Stored as bool in the variant, not as text or a number, so the receiver can tell the
        // type; the size below stays a qint64 in the same way.
        p[QStringLiteral("has_image")] = m_hasImage;
        p[QStringLiteral("has_file")] = m_hasFile;
        p[QStringLiteral("has_tool")] = m_hasTool;
        break;
    case K::voiceConversationEnded:
    case K::voiceInputUsed:
        p[QStringLiteral("duration")] = m_duration;
        break;
    case K::mcpServerAdded:
    case K::mcpServerValidated:
    case K::mcpServerError:
        p[QStringLiteral("transport")] = rawValue(*m_transport);
        break;
    case K::builtinToolCalled:
        p[QStringLiteral("tool_name")] = m_text;
        break;
    case K::mlxDownloadStarted:
    case K::mlxDownloadFailed:
        p[QStringLiteral("model_name")] = m_text;
        break;
    case K::mlxDownloadCompleted:
        p[QStringLiteral("model_name")] = m_text;
        p[QStringLiteral("size_bytes")] = m_sizeBytes;
        break;
    case K::onboardingCompleted:
        // No category means no key at all, so "nothing chosen" is not mixed up with the category
        // "other".
        if (m_category)
            p[QStringLiteral("first_category")] = rawValue(*m_category);
        break;
    // For example, an mlx error with a model gives only "category" and "scene", and so does a
    // cloud error without one. A cloud error with a model gives all three.
    case K::llmError:
        p[QStringLiteral("category")] = rawValue(*m_category);
        p[QStringLiteral("scene")] = rawValue(*m_scene);
        // A model name is reported only for the vendor cloud's own models.
        if (m_category == ProviderCategory::cloud && m_hasText)
            p[QStringLiteral("model")] = m_text;
        break;
    // Listed one by one instead of under a default, so a compiler can point out a new kind that
    // has no case here.
    case K::appFirstOpen:
    case K::keyboardUsed:
    case K::mcpToolCalled:
    case K::teamCreated:
    case K::teamJoined:
        break;
    }
    return p;
}

// Depends on the map actually built, not on the kind: onboardingCompleted gives a map or nullopt
// depending on its category.
std::optional<AnalyticsProperties> AnalyticsEvent::clientProperties() const
{
    AnalyticsProperties p = properties();
    if (p.empty())
        return std::nullopt;
    return p;
}

} // namespace velmora
