// Capabilities and prices answered from a model catalogue, and the services
// that hold the sources.
#include "CapabilityTestSupport.h"
#include "Velmora/Models/HardCodeModelCapabilityProvider.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Models/ModelCardCapabilityProvider.h"
#include "Velmora/Models/ModelCardPricingProvider.h"
#include "Velmora/Models/ModelPricingService.h"
#include "Velmora/Models/PatternBasedCapabilityProvider.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using namespace velmora;
using namespace velmora::test;
using modelcard::Cost;
using modelcard::Modality;
using C = ModelCapabilityName;

namespace {

// Each catalogue provider marks its own models so that the answer tells which
// provider was asked: tool calls true only in the provider named by the key.
QMap<QString, modelcard::Provider> aliasCatalogue()
{
    QMap<QString, modelcard::Provider> map;
    for (const char *id : {"anthropic", "volcengine", "minimax", "github-models", "openrouter", "volcanobots",
                           "google", "moonshotai", "zhipuai", "alibaba"}) {
        const QString name = QString::fromLatin1(id);
        map.insert(name, catalogueProvider(name, {{QStringLiteral("m"), catalogueModel(QStringLiteral("m"), true)}}));
    }
    // The only provider that says false, so a key wrongly led here would be noticed.
    map.insert(QStringLiteral("decoy"),
               catalogueProvider(QStringLiteral("decoy"), {{QStringLiteral("m"), catalogueModel(QStringLiteral("m"), false)}}));
    return map;
}

// "claude", "volcano", "gemini", "moonshot", "zhipu" and "qwen" are not ids in this catalogue, so
// a true answer means the key was translated to a catalogue id first. Other keys differ from the
// id only in case or in a dash, as "githubModels" does from "github-models".
TEST(CatalogueCapabilities, ProviderKeysReachTheirCatalogueProviders)
{
    const ModelCardCapabilityProvider source(aliasCatalogue());
    for (const char *key : {"Claude", "CLAUDE", "anthropic", "volcano", "minimax", "githubModels", "github-models",
                            "openRouter", "volcanoBots", "gemini", "moonshot", "zhipu", "qwen"}) {
        EXPECT_EQ(source.capability(QString::fromLatin1(key), QStringLiteral("m"), C::toolCall), true) << key;
    }
    // A key that leads to no provider ends the lookup with no opinion. It does not fall back to
    // the other providers, although each of them has a model "m"; only an empty key searches them
    // all.
    EXPECT_EQ(source.capability(QStringLiteral("cloud"), QStringLiteral("m"), C::toolCall), std::nullopt)
        << "no catalogue provider is named cloud";
    EXPECT_EQ(source.capability(QStringLiteral("groq"), QStringLiteral("m"), C::toolCall), std::nullopt);
}

TEST(CatalogueCapabilities, AnswersOfOneModel)
{
    using modelcard::Model;
    // Each model isolates one state of the data. The last is stored under "vendor/model-x" but has
    // the id "model-x", so looking up "model-x" misses the key and has to match the id.
    const auto data = catalogue({catalogueProvider(
        QStringLiteral("openai"),
        {{QStringLiteral("silent"), catalogueModel(QStringLiteral("silent"))},
         {QStringLiteral("no-tools"), catalogueModel(QStringLiteral("no-tools"), false, true)},
         {QStringLiteral("text-only"), withInput(catalogueModel(QStringLiteral("text-only")), QList<Modality>{Modality::text})},
         {QStringLiteral("sees"), withInput(catalogueModel(QStringLiteral("sees")), QList<Modality>{Modality::text, Modality::image})},
         {QStringLiteral("empty-input"), withInput(catalogueModel(QStringLiteral("empty-input")), QList<Modality>{})},
         {QStringLiteral("no-input"), withInput(catalogueModel(QStringLiteral("no-input")), std::nullopt)},
         {QStringLiteral("vendor/model-x"), catalogueModel(QStringLiteral("model-x"), true)}})});
    const ModelCardCapabilityProvider source(data);
    struct Case {
        const char *model;
        C capability;
        CapabilityAnswer expected;
    };
    // Vision is derived from the input list: true if it holds image, false if it does not, even
    // when the list is empty, and no opinion when there is no list. Ids are matched with case, so
    // "MODEL-X" finds nothing. Search and image generation get no opinion even for a model that is
    // present.
    const Case cases[] = {
        {"silent", C::toolCall, std::nullopt},   {"no-tools", C::toolCall, false},
        {"no-tools", C::reasoning, true},        {"silent", C::reasoning, std::nullopt},
        {"text-only", C::vision, false},         {"sees", C::vision, true},
        {"empty-input", C::vision, false},       {"no-input", C::vision, std::nullopt},
        {"silent", C::vision, std::nullopt},     {"model-x", C::toolCall, true},
        {"MODEL-X", C::toolCall, std::nullopt},  {"no-tools", C::search, std::nullopt},
        {"sees", C::imagen, std::nullopt},       {"absent", C::toolCall, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto answer = source.capability(QStringLiteral("openai"), QString::fromLatin1(c.model), c.capability);
        EXPECT_EQ(answer, c.expected) << c.model << " " << caseName(c.capability).toStdString() << ": got "
                                      << answerText(answer);
    }
}

TEST(CatalogueCapabilities, EmptyKeyAsksEveryProviderUntilOneHasAnOpinion)
{
    // The providers sit in a QMap and are visited in id order: a, b, c. For "m", a is silent, b
    // answers false and the search ends, so the true in c is not reached.
    const auto data = catalogue({
        catalogueProvider(QStringLiteral("a"), {{QStringLiteral("m"), catalogueModel(QStringLiteral("m"))}}),
        catalogueProvider(QStringLiteral("b"), {{QStringLiteral("other-key"), catalogueModel(QStringLiteral("m"), false)}}),
        catalogueProvider(QStringLiteral("c"), {{QStringLiteral("m"), catalogueModel(QStringLiteral("m"), true)}}),
    });
    const ModelCardCapabilityProvider source(data);
    EXPECT_EQ(source.capability(QString(), QStringLiteral("m"), C::toolCall), false)
        << "a has no opinion; b finds the model by its id and says false";
    // No model here sets the reasoning flag, so the search runs through all three providers and
    // still ends without an opinion.
    EXPECT_EQ(source.capability(QString(), QStringLiteral("m"), C::reasoning), std::nullopt);
    // Only b has this key, so the search must also go on past a provider that lacks the model
    // altogether.
    EXPECT_EQ(source.capability(QString(), QStringLiteral("other-key"), C::toolCall), false);
}

TEST(CatalogueCapabilities, KeyedModelWinsOverAnIdMatchInTheSameProvider)
{
    // The key "a-first" sorts before "x" and its model has the id "x" with tool calls true. A
    // lookup that tried ids first, or went on after a silent model, would return true.
    const auto data = catalogue({catalogueProvider(
        QStringLiteral("openai"), {{QStringLiteral("a-first"), catalogueModel(QStringLiteral("x"), true)},
                                   {QStringLiteral("x"), catalogueModel(QStringLiteral("y"))}})});
    // The model stored under the key "x" has no opinion, and the search stops there.
    EXPECT_EQ(ModelCardCapabilityProvider(data).capability(QStringLiteral("openai"), QStringLiteral("x"), C::toolCall),
              std::nullopt);
}

TEST(CapabilityService, FirstSourceWithAnOpinionWins)
{
    // The catalogue contradicts the hard-coded rules on purpose: it says that "gpt-5-chat-latest"
    // reasons, while the rule says no. Only the order of the sources decides which answer comes
    // out.
    const auto data = catalogue({catalogueProvider(
        QStringLiteral("openai"), {{QStringLiteral("gpt-5-chat-latest"), catalogueModel(QStringLiteral("gpt-5-chat-latest"), true, true)},
                                   {QStringLiteral("gpt-4o"), catalogueModel(QStringLiteral("gpt-4o"), true, false)}})});
    ModelCapabilityService service;
    // The hard-coded and pattern sources need no data, so a new service has them at once.
    EXPECT_EQ(service.providers().size(), 2);
    EXPECT_EQ(service.supports(QStringLiteral("gpt-4o"), C::toolCall), std::nullopt) << "no catalogue yet";

    service.update(data);
    ASSERT_EQ(service.providers().size(), 3);
    EXPECT_EQ(service.supports(QStringLiteral("gpt-4o"), C::toolCall), true);
    // False is an opinion too: it is returned as it is and not mistaken for a missing answer.
    EXPECT_EQ(service.supports(QStringLiteral("gpt-4o"), C::reasoning), false);
    EXPECT_EQ(service.supports(QStringLiteral("gpt-5-chat-latest"), C::reasoning), false)
        << "the hard-coded rule answers before the catalogue";
    // The catalogue has no provider for the key "cloud", so this answer comes from the hard-coded
    // rule, which needs the key. The form without a key passes an empty one and loses it.
    EXPECT_EQ(service.supports(QStringLiteral("cloud"), QStringLiteral("gpt-4o"), C::server_search), true);
    EXPECT_EQ(service.supports(QStringLiteral("gpt-4o"), C::server_search), std::nullopt)
        << "the empty key gets no server-search answer";

    service.update(data);
    EXPECT_EQ(service.providers().size(), 3) << "a new catalogue replaces the old source";
    // A service can also be given its sources explicitly. With an empty list nobody is asked, and
    // the result is no opinion even for a reasoning model.
    EXPECT_EQ(ModelCapabilityService(ModelCapabilityService::Sources{}).supports(QStringLiteral("o3"), C::reasoning),
              std::nullopt);
}

TEST(CatalogueCapabilities, IndexedLookupsFollowTheKeyOrder)
{
    // The index must give the same answers as the definition: a key miss falls
    // back to the first model (in key order) whose id or name matches.
    modelcard::Provider p = catalogueProvider(QStringLiteral("x"), {});
    // Fifty models share ten ids: "id-3" belongs to key-03, key-13, key-23, key-33 and key-43.
    // Keys are padded to two digits because the map sorts them as text; unpadded, key-10 would
    // come before key-2. Names are unique and differ from the ids, so a name lookup has a single
    // target.
    for (int i = 0; i < 50; ++i) {
        auto m = catalogueModel(QStringLiteral("id-%1").arg(i % 10), i % 2 == 0);
        m.name = QStringLiteral("name-%1").arg(i);
        p.models.insert(QStringLiteral("key-%1").arg(i, 2, 10, QLatin1Char('0')), m);
    }
    const ModelCardCapabilityProvider source(catalogue({p}));
    for (int i = 0; i < 10; ++i) {
        // key-00 .. key-09 carry id-0 .. id-9 first; their tool flag is i even.
        EXPECT_EQ(source.capability(QStringLiteral("x"), QStringLiteral("id-%1").arg(i), C::toolCall), i % 2 == 0) << i;
        // The empty key takes the path through all providers, which must agree with the direct
        // lookup.
        EXPECT_EQ(source.capability(QString(), QStringLiteral("id-%1").arg(i), C::toolCall), i % 2 == 0) << i;
    }
    // Only key-13 has this name, and 13 is odd, so the flag is false. The lookup has to cover
    // names as well as keys and ids.
    EXPECT_EQ(source.capability(QStringLiteral("x"), QStringLiteral("name-13"), C::toolCall), false);
}

// ---- Prices ----

TEST(CataloguePrices, UsablePricesAndProviderChoice)
{
    // "gpt-4o" is priced in three providers, with the openai entry unusable, to show which is
    // taken next. "gpt-5-copy" carries the id "gpt-5" at another price, to show that the key match
    // wins over it.
    const auto data = catalogue({
        catalogueProvider(QStringLiteral("openai"),
                          {{QStringLiteral("gpt-4o"), withCost(catalogueModel(QStringLiteral("gpt-4o")), 3, 0)},
                           {QStringLiteral("gpt-5"), withCost(catalogueModel(QStringLiteral("gpt-5")), 3, 15)},
                           {QStringLiteral("gpt-5-copy"), withCost(catalogueModel(QStringLiteral("gpt-5")), 1, 2)},
                           {QStringLiteral("no-output"), withCost(catalogueModel(QStringLiteral("no-output")), 3, std::nullopt)}}),
        catalogueProvider(QStringLiteral("aaa"),
                          {{QStringLiteral("gpt-4o"), withCost(catalogueModel(QStringLiteral("gpt-4o")), 5, 10)},
                           {QStringLiteral("only-here"), withCost(catalogueModel(QStringLiteral("only-here")), 1, 1)}}),
        catalogueProvider(QStringLiteral("volcengine"),
                          {{QStringLiteral("seed"), withCost(catalogueModel(QStringLiteral("seed")), 1, 4)}}),
        catalogueProvider(QStringLiteral("zzz"),
                          {{QStringLiteral("gpt-4o"), withCost(catalogueModel(QStringLiteral("gpt-4o")), 7, 70)}}),
    });
    const ModelCardPricingProvider source(data);
    auto price = [&](const char *key, const char *model) {
        return source.pricing(QString::fromLatin1(key), QString::fromLatin1(model));
    };
    EXPECT_EQ(price("openai", "gpt-5"), (Cost{3, 15, std::nullopt, std::nullopt}));
    EXPECT_EQ(price("OpenAI", "gpt-4o"), std::nullopt) << "an output price of zero is no price; other providers are not asked";
    // A price needs both sides; an input price alone is not reported as a partial cost.
    EXPECT_EQ(price("openai", "no-output"), std::nullopt);
    // A key that names a known provider restricts the search to it, even though aaa has a price
    // for this model.
    EXPECT_EQ(price("openai", "only-here"), std::nullopt);
    // Provider keys are translated here as well: "volcano" reaches the volcengine entry.
    EXPECT_EQ(price("volcano", "seed"), (Cost{1, 4, std::nullopt, std::nullopt}));
    // Unlike in the capability source, "cloud" does not end the lookup here. The id suggests
    // openai, whose output price of 0 is unusable, so the others are tried in id order: aaa with 5
    // and 10 comes before zzz with 7 and 70.
    EXPECT_EQ(price("cloud", "gpt-4o"), (Cost{5, 10, std::nullopt, std::nullopt}))
        << "the guessed openai has no usable price; then providers in id order";
    // With an empty key the search also reaches a model that only one provider lists.
    EXPECT_EQ(price("", "only-here"), (Cost{1, 1, std::nullopt, std::nullopt}));
    EXPECT_EQ(price("", "gpt-5"), (Cost{3, 15, std::nullopt, std::nullopt}));
}

TEST(CataloguePrices, GuessedFromTheModelId)
{
    struct Case {
        const char *model;
        std::optional<const char *> provider;
    };
    // The guess ignores case and returns catalogue ids, not the application's keys: "zhipuai" and
    // "alibaba", not "zhipu" and "qwen". In "chatglm-6b" the family name is not at the start of
    // the id. An unknown family such as "kimi-k2" gives std::nullopt, not a default provider.
    const Case cases[] = {
        {"GPT-4o", "openai"},     {"o4-mini", "openai"},       {"claude-3", "anthropic"}, {"gemma-2", "google"},
        {"pixtral-1", "mistral"}, {"meta-llama/x", "meta"},    {"chatglm-6b", "zhipuai"}, {"grok-4", "xai"},
        {"moonshot-v1", "moonshotai"}, {"command-r", "cohere"}, {"qwen3", "alibaba"},     {"kimi-k2", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto guessed = ModelCardPricingProvider::guessedCatalogueProviderID(QString::fromLatin1(c.model));
        // The expected text is converted to QString because comparing the raw pointers would
        // compare addresses, not contents.
        EXPECT_EQ(guessed, c.provider ? std::optional<QString>(QString::fromLatin1(*c.provider)) : std::nullopt) << c.model;
    }
}

TEST(PricingService, UpdateKeepsOneSource)
{
    ModelPricingService service;
    // Unlike the capability service, this one has no built-in source, so it knows no prices before
    // the first update.
    EXPECT_TRUE(service.providers().isEmpty());
    const auto data = catalogue({catalogueProvider(
        QStringLiteral("openai"), {{QStringLiteral("gpt-5"), withCost(catalogueModel(QStringLiteral("gpt-5")), 1, 2)}})});
    service.update(data);
    // The second update must replace the first source; appending would leave two sources and keep
    // outdated prices in the list.
    service.update(data);
    ASSERT_EQ(service.providers().size(), 1);
    EXPECT_EQ(service.providers().first()->pricing(QStringLiteral("openai"), QStringLiteral("gpt-5")),
              (Cost{1, 2, std::nullopt, std::nullopt}));
}

} // namespace
