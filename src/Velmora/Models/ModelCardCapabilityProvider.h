#pragma once

// The last capability source: answers tool calls, reasoning and image input
// from a loaded model catalogue, as far as the catalogue records them.
//
// A model is found in a catalogue provider under exactly its model key, else
// as the first of the provider's models (in key order) whose id or name equals
// it. With the empty provider key every catalogue provider is asked, in id
// order, and the first opinion wins. The lookups are indexed when the source
// is built, so a question costs a few hash lookups whatever the catalogue's size.

#include "ModelCard/Provider.h"
#include "Velmora/Models/ModelCapabilityProvider.h"

#include <QHash>
#include <QMap>
#include <QVarLengthArray>

#include <memory>

namespace velmora {

class ModelCardCapabilityProvider : public ModelCapabilityProvider {
public:
    explicit ModelCardCapabilityProvider(QMap<QString, modelcard::Provider> data);
    ModelCardCapabilityProvider(const ModelCardCapabilityProvider &) = delete;
    ModelCardCapabilityProvider &operator=(const ModelCardCapabilityProvider &) = delete;

    const QMap<QString, modelcard::Provider> &data() const { return m_data; }

    CapabilityAnswer capability(const QString &providerKey, const QString &model,
                                ModelCapabilityName capability) const override;

    // The answer of one catalogue model.
    static CapabilityAnswer answer(const modelcard::Model &model, ModelCapabilityName capability);

private:
    struct ProviderIndex {
        const modelcard::Provider *provider = nullptr;
        // The first model, in key order, whose id or name is the text.
        QHash<QString, const modelcard::Model *> byIdOrName;
        const modelcard::Model *find(const QString &model) const;
    };

    const QMap<QString, modelcard::Provider> m_data; // never changed: the indexes point into it
    QHash<QString, ProviderIndex> m_providers;
    // For the empty key: per model text, the model each catalogue provider
    // finds for it, in provider id order.
    QHash<QString, QVarLengthArray<const modelcard::Model *, 2>> m_anyProvider;
};

} // namespace velmora
