#pragma once

// Prices from a loaded model catalogue. A price is usable when its output
// price is present and above zero; then the whole cost record is the answer.
//
// A provider key names the catalogue providers to ask (through the alias
// table) and no others. The empty key and "cloud" (whose models come from many
// makers) first try the catalogue provider guessed from the model id, then
// every catalogue provider in id order.

#include "ModelCard/Provider.h"
#include "Velmora/Models/ModelPricingProvider.h"

#include <QMap>

namespace velmora {

class ModelCardPricingProvider : public ModelPricingProvider {
public:
    explicit ModelCardPricingProvider(QMap<QString, modelcard::Provider> data) : m_data(std::move(data)) {}

    const QMap<QString, modelcard::Provider> &data() const { return m_data; }

    std::optional<modelcard::Cost> pricing(const QString &providerKey, const QString &model) const override;

    // The catalogue provider that probably makes the model, from its id's prefix.
    static std::optional<QString> guessedCatalogueProviderID(const QString &model);

private:
    std::optional<modelcard::Cost> pricing(const modelcard::Provider &provider, const QString &model) const;

    QMap<QString, modelcard::Provider> m_data;
};

} // namespace velmora
