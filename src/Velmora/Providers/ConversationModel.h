#pragma once

// The built-in chat model ids of the major vendors: the models the vendor
// cloud offers, the default lists of key-based vendors, the default chat model
// of a new installation and the outdated models filed last in model menus.

#include "Velmora/Providers/LLMVendor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace velmora {

#define VELMORA_CONVERSATION_MODELS(X)                                                                                 \
    X(o4mini, "o4-mini") X(o3, "o3") X(o3mini, "o3-mini") X(gpt4oSearchPreview, "gpt-4o-search-preview")              \
    X(gpt4oMiniSearchPreview, "gpt-4o-mini-search-preview") X(gpt54, "gpt-5.4") X(gpt54mini, "gpt-5.4-mini")           \
    X(gpt54nano, "gpt-5.4-nano") X(gpt53Chat, "gpt-5.3-chat-latest") X(gpt52Chat, "gpt-5.2-chat-latest")               \
    X(gpt52, "gpt-5.2") X(gpt51chat, "gpt-5.1-chat-latest") X(gpt51, "gpt-5.1") X(gpt5chat, "gpt-5-chat-latest")       \
    X(gpt5, "gpt-5") X(gpt5mini, "gpt-5-mini") X(gpt5nano, "gpt-5-nano") X(gpt41, "gpt-4.1")                           \
    X(gpt41mini, "gpt-4.1-mini") X(gpt41nano, "gpt-4.1-nano") X(gpt4o, "gpt-4o") X(gpt4oMini, "gpt-4o-mini")           \
    X(claude46opus, "claude-opus-4-6") X(claude46sonnet, "claude-sonnet-4-6") X(claude45opus, "claude-opus-4-5")       \
    X(claude45sonnet, "claude-sonnet-4-5") X(claude45haiku, "claude-haiku-4-5") X(claude4opus, "claude-opus-4-1")      \
    X(claude4sonnet, "claude-sonnet-4-0") X(gemini31ProPreview, "gemini-3.1-pro-preview")                              \
    X(gemini31FlashLitePreview, "gemini-3.1-flash-lite-preview") X(gemini3ProPreview, "gemini-3-pro-preview")         \
    X(gemini3FlashPreview, "gemini-3-flash-preview") X(gemini25Pro, "gemini-2.5-pro")                                  \
    X(gemini25Flash, "gemini-2.5-flash") X(gemini25FlashLite, "gemini-2.5-flash-lite") X(grok4, "grok-4")              \
    X(grok4Fast, "grok-4-fast") X(grokCodeFast, "grok-code-fast") X(grok3, "grok-3") X(grok3Mini, "grok-3-mini")       \
    X(qwen35Plus, "qwen3.5-plus-02-15") X(qwen35Flash, "qwen3.5-flash-02-23") X(qwen3MaxThinking, "qwen3-max-thinking") \
    X(qwen3Max, "qwen3-max") X(qwen3CoderNext, "qwen3-coder-next") X(qwen3CoderPlus, "qwen3-coder-plus")               \
    X(glm5, "glm-5") X(glm5Turbo, "glm-5-turbo") X(glm47, "glm-4.7") X(glm47Flash, "glm-4.7-flash")                    \
    X(glm46, "glm-4.6") X(glm46V, "glm-4.6v") X(glm45, "glm-4.5") X(glm45V, "glm-4.5v") X(glm45Air, "glm-4.5-air")     \
    X(mimoV2Flash, "mimo-v2-flash") X(mimoV2Omni, "mimo-v2-omni") X(mimoV2Pro, "mimo-v2-pro")                          \
    X(kimiK25, "kimi-k2.5") X(kimi_k2, "kimi-k2") X(kimiK2Thinking, "kimi-k2-thinking")                                \
    X(minimaxM27, "minimax-m2.7") X(minimaxM25, "minimax-m2.5") X(minimaxM21, "minimax-m2.1")                          \
    X(minimaxM2, "minimax-m2") X(deepseekChatV32, "deepseek-v3.2") X(deepseekChatV31, "deepseek-v3.1-terminus")        \
    X(deepseekR1, "deepseek-r1") X(seed16, "seed-1.6") X(seed16Flash, "seed-1.6-flash")

class ConversationModel {
public:
#define VELMORA_CONVERSATION_MODEL_CASE(name, id) name,
    enum Case : quint8 { VELMORA_CONVERSATION_MODELS(VELMORA_CONVERSATION_MODEL_CASE) };
#undef VELMORA_CONVERSATION_MODEL_CASE

    constexpr ConversationModel(Case value) : m_value(value) {}
    constexpr Case value() const { return m_value; }

    // The model id sent to providers.
    QString rawValue() const;
    // Exact, case-sensitive, whole id.
    static std::optional<ConversationModel> fromRawValue(QStringView id);
    // Every case, in declaration order.
    static const QList<ConversationModel> &allCases();
    // The ids of allCases(), in order.
    static const QStringList &allIDs();

    // The built-in models of a vendor, by id prefix; for mlx, the downloaded
    // local models that are exactly the id of a case.
    static QList<ConversationModel> builtInModels(LLMVendor vendor);
    static QList<ConversationModel> builtInModels(LLMVendor vendor, const QString &localModelsFolder);

    // The outdated models, listed last in model menus.
    static const QSet<ConversationModel> &deprecatedModels();
    bool isDeprecated() const;
    // The short names an autocompletion command may use: ["gpt"] for gpt models.
    QStringList aliases() const;
    // Whether the history goes through the client core's message adaptation first.
    bool requiresMessageAdaptation() const;

    // The default chat model of a new installation: the system model when it is
    // available, else "glm-5" under the region restriction, else
    // "gpt-5-chat-latest". Decided anew on each call.
    static QString defaultModelID();
    static QString defaultModelID(bool systemModelAvailable, bool regionRestricted);

    friend constexpr bool operator==(ConversationModel a, ConversationModel b) { return a.m_value == b.m_value; }

private:
    Case m_value;
};

size_t qHash(ConversationModel model, size_t seed = 0) noexcept;

} // namespace velmora
