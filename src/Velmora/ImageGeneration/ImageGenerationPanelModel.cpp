#include "Velmora/ImageGeneration/ImageGenerationPanelModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/Preferences/SelectedProviderModel.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Providers/ModelUtils.h"

namespace velmora {

namespace {

const QString kPrompt = QStringLiteral("tti.prompt");
const QString kModel = QStringLiteral("tti.selectedModel");

SelectedProviderModel stored(const SettingsStore &store)
{
    const auto text = store.stringValue(kModel);
    const auto selection = text ? SelectedProviderModel::fromRawValue(*text) : std::nullopt;
    return selection.value_or(SelectedProviderModel::defaultImageModel());
}

} // namespace

ImageGenerationPanelModel::ImageGenerationPanelModel(QObject *parent)
    : ImageGenerationPanelModel(standardDefaults(), parent)
{
}

ImageGenerationPanelModel::ImageGenerationPanelModel(SettingsStore &standard, QObject *parent)
    : QObject(parent), m_standard(standard)
{
    connect(&m_standard, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == kPrompt)
            Q_EMIT promptChanged();
        else if (key == kModel)
            Q_EMIT selectionChanged();
    });
}

QString ImageGenerationPanelModel::prompt() const
{
    return m_standard.stringValue(kPrompt).value_or(QString());
}

void ImageGenerationPanelModel::setPrompt(const QString &prompt)
{
    m_standard.setValue(kPrompt, prompt.isNull() ? QStringLiteral("") : prompt);
}

QString ImageGenerationPanelModel::selectedModel() const
{
    return stored(m_standard).model;
}

QString ImageGenerationPanelModel::selectedProviderId() const
{
    const auto id = stored(m_standard).providerId;
    return uuidText(id);
}

QString ImageGenerationPanelModel::displayName() const
{
    return ModelUtils::displayName(selectedModel(), false);
}

void ImageGenerationPanelModel::select(const QString &providerId, const QString &model)
{
    const QUuid id = QUuid::fromString(providerId);
    m_standard.setValue(kModel, SelectedProviderModel{id.isNull() ? std::nullopt : std::optional<QUuid>(id), model}
                                    .rawValue());
}

} // namespace velmora
