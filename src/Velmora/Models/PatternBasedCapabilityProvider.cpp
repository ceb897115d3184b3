/*
 * Answers capability questions by testing a model id against an ordered list of rules.
 * defaultRules() supplies a table that a caller can pass to the constructor; capability() walks
 * whatever rules it was given and stops at the first match that lists the capability asked about.
 */
#include "Velmora/Models/PatternBasedCapabilityProvider.h"

namespace velmora {

QList<PatternBasedCapabilityProvider::Rule> PatternBasedCapabilityProvider::defaultRules()
{
    using C = ModelCapabilityName;
    const QSet<C> reasoning{C::reasoning};
    const QSet<C> image{C::imagen, C::nonChat};
    const QSet<C> transcription{C::transcription, C::nonChat};
    QList<Rule> rules;
    // The model pattern allows only a version suffix, one that starts with a digit or is "latest"
    // or "preview". So "qwen3" covers "qwen3-8b" but not "qwen3-max-thinking", which needs its own
    // entry below.
    for (const char *id : {"deepseek-r1", "deepseek-reasoner", "qwq", "qvq", "ernie-x1", "grok-3-mini", "qwen3"})
        rules.append({ModelPattern::model(QLatin1String(id)), reasoning});
    // The dot in "qwen3.5" is no version suffix of "qwen3", so that rule misses it; this one
    // accepts the text anywhere in the id.
    rules.append({ModelPattern::contains(QStringLiteral("qwen3.5")), reasoning});
    for (const char *id : {"qwen3-max-thinking", "qwen3-coder-next", "qwen3-coder-plus", "glm-5", "glm-5-turbo",
                           "kimi-k2.5", "kimi-k2-thinking", "kimi-for-coding", "minimax-m2.7", "minimax-m2",
                           "minimax-m2.1", "minimax-m2.5", "mimo-v2-flash", "mimo-v2-omni", "mimo-v2-pro", "seed-1.6",
                           "seed-1.6-flash"})
        rules.append({ModelPattern::model(QLatin1String(id)), reasoning});
    rules.append({ModelPattern::model(QStringLiteral("dummy-omni")), {C::reasoning, C::search}});
    for (const char *id : {"dall-e-3", "gpt-image-1.5", "gpt-image-1", "gpt-image-1-mini", "grok-imagine-image"})
        rules.append({ModelPattern::model(QLatin1String(id)), image});
    // Makes images but still chats.
    rules.append({ModelPattern::model(QStringLiteral("gemini-2.5-flash-image")), {C::imagen}});
    for (const char *id : {"whisper-1", "whisper", "gpt-4o-transcribe", "gpt-4o-mini-transcribe", "dummy-transcribe",
                           "scribe_v2_realtime"})
        rules.append({ModelPattern::model(QLatin1String(id)), transcription});
    rules.append({ModelPattern::model(QStringLiteral("tts1")), {C::speech, C::nonChat}});
    return rules;
}

CapabilityAnswer PatternBasedCapabilityProvider::capability(const QString &, const QString &model,
                                                            ModelCapabilityName capability) const
{
    QString folded;
    for (const Rule &rule : m_rules) {
        // A matching id does not end the search by itself: asked for nonChat,
        // "gemini-2.5-flash-image" passes over its own imagen rule and ends with no opinion.
        if (!rule.second.contains(capability))
            continue;
        // Folded once, at the first rule that lists the capability, and reused for the later ones;
        // a question no rule covers costs no folding.
        if (folded.isNull())
            folded = model.toCaseFolded();
        if (rule.first.matches(model, folded))
            return true;
    }
    return std::nullopt;
}

} // namespace velmora
