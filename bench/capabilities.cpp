// Capability-filtered model lists, as the model pickers build them on the main
// thread: 30 configured providers with 100 models each, asked against a
// catalogue of 100 providers and 3,000 models. Each filter asks one question
// per listed model; the budget is 5 ms per filter. Half of the listed ids are
// in the catalogue (under their key, or only by id), half are unknown to it,
// and some match the reasoning patterns.
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Providers/ModelService.h"

#include <benchmark/benchmark.h>

using namespace velmora;
using modelcard::Modality;

namespace {

QString catalogueModelId(int provider, int model)
{
    return QStringLiteral("vendor%1-model-%2").arg(provider).arg(model);
}

QMap<QString, modelcard::Provider> makeCatalogue()
{
    QMap<QString, modelcard::Provider> catalogue;
    for (int p = 0; p < 100; ++p) {
        modelcard::Provider provider;
        provider.id = QStringLiteral("provider-%1").arg(p);
        provider.name = provider.id;
        for (int m = 0; m < 30; ++m) {
            modelcard::Model model;
            model.id = catalogueModelId(p, m);
            model.name = QStringLiteral("Vendor %1 Model %2").arg(p).arg(m);
            if (m % 3 != 0)
                model.toolCall = m % 3 == 1;
            if (m % 4 != 0)
                model.reasoning = m % 2 == 0;
            if (m % 5 != 0)
                model.modalities = modelcard::Modalities{QList<Modality>{Modality::text, Modality::image}, std::nullopt};
            // A third of the models are stored under a routed key ("org/id").
            const QString key = m % 3 == 2 ? QStringLiteral("org/") + model.id : model.id;
            provider.models.insert(key, model);
        }
        catalogue.insert(provider.id, provider);
    }
    return catalogue;
}

ModelService::Entries makeLists()
{
    static const char *const patterned[] = {"deepseek-r1", "qwen3-32b", "glm-5", "kimi-k2.5", "whisper-1", "dall-e-3"};
    ModelService::Entries entries;
    for (int p = 0; p < 30; ++p) {
        QStringList models;
        for (int m = 0; m < 100; ++m) {
            if (m % 2 == 0)
                models.append(catalogueModelId((p * 3 + m) % 100, m % 30));
            else if (m % 10 == 1)
                models.append(QLatin1String(patterned[(p + m) % 6]));
            else
                models.append(QStringLiteral("custom-%1-%2").arg(p).arg(m));
        }
        entries.append(ProviderModels::create(QUuid::createUuid(), QStringLiteral("provider %1").arg(p), models));
    }
    return entries;
}

struct Fixture {
    ModelCapabilityService capabilities;
    ModelService service{capabilities};
    Fixture()
    {
        capabilities.update(makeCatalogue());
        service.setProvidersModels(makeLists());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_FilterSupporting(benchmark::State &state)
{
    const auto capability = ModelCapabilityName(state.range(0));
    state.SetLabel(caseName(capability).toStdString());
    Fixture &f = fixture();
    qsizetype kept = 0;
    for (auto _ : state) {
        const auto lists = f.service.providersModelsSupporting(capability);
        kept = 0;
        for (const auto &list : lists)
            kept += list->models().size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_FilterSupporting)
    ->Arg(int(ModelCapabilityName::toolCall))
    ->Arg(int(ModelCapabilityName::reasoning))
    ->Arg(int(ModelCapabilityName::vision))
    ->Arg(int(ModelCapabilityName::speech))
    ->Unit(benchmark::kMillisecond);

// The chat menus: everything that is not a non-chat model.
void BM_FilterExcludingNonChat(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.service.providersModelsExcluding({ModelCapabilityName::nonChat}));
}
BENCHMARK(BM_FilterExcludingNonChat)->Unit(benchmark::kMillisecond);

// Building the catalogue's index, once per fetched catalogue.
void BM_CatalogueUpdate(benchmark::State &state)
{
    const auto catalogue = makeCatalogue();
    ModelCapabilityService capabilities;
    for (auto _ : state)
        capabilities.update(catalogue);
}
BENCHMARK(BM_CatalogueUpdate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
