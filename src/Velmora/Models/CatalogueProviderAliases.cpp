/*
 * Translates a provider key into the ids a model catalogue uses for it. catalogueProviderIDs()
 * searches the one static table that catalogueProviderAliases() owns and falls back to the key, so
 * its list is never empty.
 */
#include "Velmora/Models/CatalogueProviderAliases.h"

namespace velmora {

// The table is built on the first call and lives until the program ends, so the reference may be
// kept. Several keys can share an id: "gemini" and "google" both give "google".
const QHash<QString, QStringList> &catalogueProviderAliases()
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("openai"), {QStringLiteral("openai")}},
        {QStringLiteral("anthropic"), {QStringLiteral("anthropic")}},
        {QStringLiteral("claude"), {QStringLiteral("anthropic")}},
        {QStringLiteral("gemini"), {QStringLiteral("google")}},
        {QStringLiteral("google"), {QStringLiteral("google")}},
        {QStringLiteral("moonshot"), {QStringLiteral("moonshotai")}},
        {QStringLiteral("deepseek"), {QStringLiteral("deepseek")}},
        {QStringLiteral("mistral"), {QStringLiteral("mistral")}},
        {QStringLiteral("groq"), {QStringLiteral("groq")}},
        {QStringLiteral("xai"), {QStringLiteral("xai")}},
        {QStringLiteral("zhipu"), {QStringLiteral("zhipuai")}},
        {QStringLiteral("qwen"), {QStringLiteral("alibaba")}},
        {QStringLiteral("alibaba"), {QStringLiteral("alibaba")}},
        {QStringLiteral("siliconflow"), {QStringLiteral("siliconflow")}},
        {QStringLiteral("openrouter"), {QStringLiteral("openrouter")}},
        {QStringLiteral("azure"), {QStringLiteral("azure")}},
        {QStringLiteral("github-models"), {QStringLiteral("github-models")}},
        {QStringLiteral("githubmodels"), {QStringLiteral("github-models")}},
        {QStringLiteral("poe"), {QStringLiteral("poe")}},
        {QStringLiteral("volcano"), {QStringLiteral("volcengine")}},
        {QStringLiteral("volcengine"), {QStringLiteral("volcengine")}},
    };
    return table;
}

// The lookup is case-sensitive, so the caller has to lower-case first: "moonshot" gives
// "moonshotai", but "Moonshot" misses the table and comes back unchanged.
QStringList catalogueProviderIDs(const QString &lowerCasedKey)
{
    const auto &table = catalogueProviderAliases();
    auto it = table.constFind(lowerCasedKey);
    return it != table.cend() ? *it : QStringList{lowerCasedKey};
}

} // namespace velmora
