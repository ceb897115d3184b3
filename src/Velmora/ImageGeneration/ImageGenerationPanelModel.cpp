/*
 * Reads and writes the panel's prompt and model choice straight through the settings store and
 * keeps no copy, so a getter works out its answer afresh on each call. The setters emit nothing
 * themselves: the store's valueChanged, filtered by key, becomes promptChanged or
 * selectionChanged. A change in the providers' model lists raises selectionChanged too, because
 * the model shown depends on the stored choice and on those lists together.
 */
#include "Velmora/ImageGeneration/ImageGenerationPanelModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/Preferences/SelectedProviderModel.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ModelUtils.h"

namespace velmora {

namespace {

const QString kPrompt = QStringLiteral("tti.prompt");
const QString kModel = QStringLiteral("tti.selectedModel");

// Missing text and text that fromRawValue cannot read both end in the default image model, so
// callers need no case for "nothing stored".
SelectedProviderModel stored(const SettingsStore &store)
{
    const auto text = store.stringValue(kModel);
    const auto selection = text ? SelectedProviderModel::fromRawValue(*text) : std::nullopt;
    return selection.value_or(SelectedProviderModel::defaultImageModel());
}

} // namespace

ImageGenerationPanelModel::ImageGenerationPanelModel(QObject *parent)
    : ImageGenerationPanelModel(standardDefaults(), nullptr, parent)
{
}

ImageGenerationPanelModel::ImageGenerationPanelModel(SettingsStore &standard, ModelService *models, QObject *parent)
    : QObject(parent), m_standard(standard), m_models(models ? *models : ModelService::shared())
{
    connect(&m_standard, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == kPrompt)
            Q_EMIT promptChanged();
        else if (key == kModel)
            Q_EMIT selectionChanged();
    });
    connect(&m_models, &ModelService::providersModelsChanged, this, &ImageGenerationPanelModel::selectionChanged);
}

SelectedProviderModel ImageGenerationPanelModel::effective() const
{
    const SelectedProviderModel chosen = stored(m_standard);
    const ModelService::Entries drawing = m_models.providersModelsSupporting(ModelCapabilityName::imagen);
    for (const auto &entry : drawing) {
        // A stored choice without a provider id is accepted from whichever provider lists the
        // model.
        if ((!chosen.providerId || *chosen.providerId == entry->id()) && entry->models().contains(chosen.model))
            return chosen;
    }
    for (const auto &entry : drawing) {
        if (!entry->models().isEmpty())
            return {entry->id(), entry->models().first()};
    }
    return chosen;
}

QString ImageGenerationPanelModel::noDrawingModelNote() const
{
    if (!m_models.providersModelsSupporting(ModelCapabilityName::imagen).isEmpty())
        return {};
    return tr("No provider you set up lists a model that draws images. In Settings ▸ Providers, add one to a "
              "provider's models (for example gpt-image-1 to an OpenAI provider), then choose it here.");
}

QString ImageGenerationPanelModel::prompt() const
{
    return m_standard.stringValue(kPrompt).value_or(QString());
}

void ImageGenerationPanelModel::setPrompt(const QString &prompt)
{
    // A null string is stored as empty text, so clearing the prompt still writes a value.
    m_standard.setValue(kPrompt, prompt.isNull() ? QStringLiteral("") : prompt);
}

QString ImageGenerationPanelModel::selectedModel() const
{
    return effective().model;
}

QString ImageGenerationPanelModel::selectedProviderId() const
{
    const auto id = effective().providerId;
    return uuidText(id);
}

QString ImageGenerationPanelModel::displayName() const
{
    return ModelUtils::displayName(selectedModel(), false);
}

void ImageGenerationPanelModel::select(const QString &providerId, const QString &model)
{
    // Text that is not a UUID gives a null id, which is stored as "no provider" and not as a zero
    // id.
    const QUuid id = QUuid::fromString(providerId);
    m_standard.setValue(kModel, SelectedProviderModel{id.isNull() ? std::nullopt : std::optional<QUuid>(id), model}
                                    .rawValue());
}

} // namespace velmora
