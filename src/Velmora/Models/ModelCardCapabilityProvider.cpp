/*
 * Answers from a catalogue through two indexes that the constructor builds as pointers into
 * m_data. A named provider is looked up in m_providers and its model through find(); an empty key
 * goes to m_anyProvider, which holds the same results gathered by model text. answer() then reads
 * the capability from the model found.
 */
#include "Velmora/Models/ModelCardCapabilityProvider.h"

#include "Velmora/Models/CatalogueProviderAliases.h"

namespace velmora {

using modelcard::Modality;
using modelcard::Model;
using modelcard::Provider;

const Model *ModelCardCapabilityProvider::ProviderIndex::find(const QString &model) const
{
    auto keyed = provider->models.constFind(model);
    if (keyed != provider->models.cend())
        return &*keyed;
    return byIdOrName.value(model, nullptr);
}

ModelCardCapabilityProvider::ModelCardCapabilityProvider(QMap<QString, Provider> data) : m_data(std::move(data))
{
    m_providers.reserve(m_data.size());
    // QMap iterates in key order, which gives the lists in m_anyProvider their provider order and
    // makes the first model win below.
    for (auto p = m_data.cbegin(); p != m_data.cend(); ++p) {
        ProviderIndex &index = m_providers[p.key()];
        index.provider = &*p;
        index.byIdOrName.reserve(p->models.size() * 2);
        for (const Model &m : p->models) {
            for (const QString &text : {m.id, m.name}) {
                if (!index.byIdOrName.contains(text))
                    index.byIdOrName.insert(text, &m);
            }
        }
        // Every text this provider resolves, to the model it resolves it to.
        for (auto m = p->models.cbegin(); m != p->models.cend(); ++m)
            m_anyProvider[m.key()].append(&*m);
        for (auto it = index.byIdOrName.cbegin(); it != index.byIdOrName.cend(); ++it) {
            // A text that is also a model key was added above, and find() prefers the key: if one
            // model has the id "b" and another the key "b", only the latter is listed.
            if (!p->models.contains(it.key()))
                m_anyProvider[it.key()].append(it.value());
        }
    }
}

CapabilityAnswer ModelCardCapabilityProvider::answer(const Model &model, ModelCapabilityName capability)
{
    switch (capability) {
    case ModelCapabilityName::toolCall:
        return model.toolCall;
    case ModelCapabilityName::reasoning:
        return model.reasoning;
    case ModelCapabilityName::vision:
        // Unrecorded input kinds mean no opinion; a recorded list without images means false.
        if (!model.modalities || !model.modalities->input)
            return std::nullopt;
        return model.modalities->input->contains(Modality::image);
    default:
        return std::nullopt;
    }
}

CapabilityAnswer ModelCardCapabilityProvider::capability(const QString &providerKey, const QString &model,
                                                         ModelCapabilityName capability) const
{
    // Has to name the same capabilities as answer(), or a new one there would never be reached.
    if (capability != ModelCapabilityName::toolCall && capability != ModelCapabilityName::reasoning
        && capability != ModelCapabilityName::vision)
        return std::nullopt;
    if (providerKey.isEmpty()) {
        auto it = m_anyProvider.constFind(model);
        if (it == m_anyProvider.cend())
            return std::nullopt;
        for (const Model *found : *it) {
            if (auto a = answer(*found, capability))
                return a;
        }
        return std::nullopt;
    }
    // "Gemini" is lower-cased and becomes "google". The model text is compared as given, case
    // included.
    for (const QString &id : catalogueProviderIDs(providerKey.toLower())) {
        auto index = m_providers.constFind(id);
        if (index == m_providers.cend())
            continue;
        if (const Model *found = index->find(model)) {
            // A model found without an opinion does not end the search; the next id is tried.
            if (auto a = answer(*found, capability))
                return a;
        }
    }
    return std::nullopt;
}

} // namespace velmora
