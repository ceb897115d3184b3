/*
 * Answers three capabilities from fixed patterns in the model name, and for server-side search
 * from the provider key too. capability() lower-cases its input first, because the helpers compare
 * with lower-case literals. A helper without a matching rule returns std::nullopt, which leaves
 * the question to the next source.
 */
#include "Velmora/Models/HardCodeModelCapabilityProvider.h"

#include <QRegularExpression>

namespace velmora {

namespace {

// The letter o followed by a decimal digit anywhere ("o1", "o3-mini", "gpt-4o1").
bool containsODigit(QStringView model)
{
    for (qsizetype i = 0; i + 1 < model.size(); ++i) {
        if (model[i] == u'o' && model[i + 1].isDigit())
            return true;
    }
    return false;
}

CapabilityAnswer reasoning(QStringView model)
{
    if (model.startsWith(u"claude-sonnet-") || model.startsWith(u"claude-opus-") || model.startsWith(u"gemini-2.5")
        || model.startsWith(u"gemini-3"))
        return true;
    // Decided before the digit test and final either way: "gpt-5-mini" gives true, "gpt-5-chat"
    // false.
    if (model.startsWith(u"gpt-5"))
        return !model.contains(u"-chat");
    // "gpt-4o-mini" has no digit right after its o, so it gets no opinion.
    if (containsODigit(model))
        return true;
    return std::nullopt;
}

CapabilityAnswer search(const QString &model)
{
    static const QRegularExpression pattern(QStringLiteral("gpt-.+-search"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (!model.contains(u"gpt-"))
        return std::nullopt;
    // Matches anywhere in the name, with at least one character between the hyphens:
    // "gpt-4o-search-preview" matches, "gpt-search" does not.
    if (pattern.match(model).hasMatch())
        return true;
    return std::nullopt;
}

CapabilityAnswer serverSearch(QStringView key, QStringView model)
{
    // This key serves three model families, the keys below only their own. An empty key matches
    // none of them and gets no opinion.
    if (key == u"cloud") {
        if (model.startsWith(u"gemini-") || model.startsWith(u"claude-"))
            return true;
        if (model.startsWith(u"gpt-") && !model.contains(u"search"))
            return true;
    }
    if ((key == u"anthropic" || key == u"claude") && model.startsWith(u"claude-"))
        return true;
    if ((key == u"google" || key == u"gemini") && model.startsWith(u"gemini-"))
        return true;
    return std::nullopt;
}

} // namespace

CapabilityAnswer HardCodeModelCapabilityProvider::capability(const QString &providerKey, const QString &model,
                                                             ModelCapabilityName capability) const
{
    switch (capability) {
    case ModelCapabilityName::reasoning:
        return reasoning(model.toLower());
    case ModelCapabilityName::search:
        return search(model.toLower());
    case ModelCapabilityName::server_search:
        return serverSearch(providerKey.toLower(), model.toLower());
    default:
        return std::nullopt;
    }
}

} // namespace velmora
