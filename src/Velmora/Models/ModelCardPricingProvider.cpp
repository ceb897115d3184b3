/*
 * Looks up the cost record of a model in a catalogue held in memory. The public lookup turns a
 * provider key into catalogue ids and hands each provider it finds to the private overload, which
 * searches that provider's models. A miss is an empty optional at each level, so the caller goes
 * on to its next candidate. The catalogue itself is only read.
 */
#include "Velmora/Models/ModelCardPricingProvider.h"

#include "Velmora/Models/CatalogueProviderAliases.h"

#include <array>

namespace velmora {

using modelcard::Cost;
using modelcard::Model;
using modelcard::Provider;

namespace {

// An output price of 0 counts as no price, so the search goes on to other entries instead of
// reporting the model as free.
std::optional<Cost> usablePrice(const Model &model)
{
    if (model.cost && model.cost->output && *model.cost->output > 0)
        return model.cost;
    return std::nullopt;
}

} // namespace

std::optional<QString> ModelCardPricingProvider::guessedCatalogueProviderID(const QString &model)
{
    struct Row {
        std::initializer_list<const char16_t *> prefixes;
        const char16_t *provider;
    };
    // Prefixes are tested against the start of the lower-cased id only: "GPT-4o" becomes "gpt-4o"
    // and gives "openai", while "openai/gpt-4o" starts with none of them and gives no guess.
    static const std::array<Row, 11> rows{{
        {{u"gpt", u"chatgpt", u"o1", u"o3", u"o4"}, u"openai"},
        {{u"claude"}, u"anthropic"},
        {{u"gemini", u"gemma"}, u"google"},
        {{u"deepseek"}, u"deepseek"},
        {{u"mistral", u"codestral", u"pixtral"}, u"mistral"},
        {{u"llama", u"meta-llama"}, u"meta"},
        {{u"qwen"}, u"alibaba"},
        {{u"glm", u"chatglm"}, u"zhipuai"},
        {{u"grok"}, u"xai"},
        {{u"moonshot"}, u"moonshotai"},
        {{u"command"}, u"cohere"},
    }};
    const QString lower = model.toLower();
    for (const Row &row : rows) {
        for (const char16_t *prefix : row.prefixes) {
            if (lower.startsWith(QStringView(prefix)))
                return QString::fromUtf16(row.provider);
        }
    }
    return std::nullopt;
}

std::optional<Cost> ModelCardPricingProvider::pricing(const Provider &provider, const QString &model) const
{
    auto keyed = provider.models.constFind(model);
    if (keyed != provider.models.cend()) {
        if (auto price = usablePrice(*keyed))
            return price;
    }
    // Reached also when the keyed entry exists without a usable price, since another entry may
    // carry the same id or name with one. The comparison is exact, letter case included.
    for (const Model &m : provider.models) {
        if (m.id != model && m.name != model)
            continue;
        if (auto price = usablePrice(m))
            return price;
    }
    return std::nullopt;
}

std::optional<Cost> ModelCardPricingProvider::pricing(const QString &providerKey, const QString &model) const
{
    const QString key = providerKey.toLower();
    auto ask = [&](const QString &id) -> std::optional<Cost> {
        auto provider = m_data.constFind(id);
        return provider == m_data.cend() ? std::nullopt : pricing(*provider, model);
    };
    if (!key.isEmpty() && key != u"cloud") {
        for (const QString &id : catalogueProviderIDs(key)) {
            if (auto price = ask(id))
                return price;
        }
        // A miss is final for a named provider; going on would report what some other provider
        // charges for the same model.
        return std::nullopt;
    }
    if (auto guessed = guessedCatalogueProviderID(model)) {
        if (auto price = ask(*guessed))
            return price;
    }
    // QMap iterates in ascending key order, so when several providers list the model the same one
    // wins on each run.
    for (auto provider = m_data.cbegin(); provider != m_data.cend(); ++provider) {
        if (auto price = pricing(*provider, model))
            return price;
    }
    return std::nullopt;
}

} // namespace velmora
