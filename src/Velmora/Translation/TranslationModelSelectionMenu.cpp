/*
 * Decides which providers and models the menu marks by searching the list of chosen models on each
 * call. Replacing that list emits changed(), which tells the menu to ask again.
 */
#include "Velmora/Translation/TranslationModelSelectionMenu.h"

namespace velmora {

TranslationModelSelectionMenu::TranslationModelSelectionMenu(QObject *parent) : ProviderModelMenu(parent) {}

void TranslationModelSelectionMenu::setCurrentModels(const QVariantList &models)
{
    // Assigning an equal list again stays silent, so a binding that writes back the same value
    // causes no further updates.
    if (models == m_currentModels)
        return;
    m_currentModels = models;
    Q_EMIT changed();
}

QString TranslationModelSelectionMenu::selectedModelFor(const QString &providerId) const
{
    // The first entry of the provider wins: for p with models a and b this returns a.
    for (const QVariant &entry : m_currentModels) {
        const QVariantMap map = entry.toMap();
        if (!providerId.isEmpty() && map.value(QStringLiteral("providerId")).toString() == providerId)
            return map.value(QStringLiteral("model")).toString();
    }
    return {};
}

bool TranslationModelSelectionMenu::isProviderChecked(const QString &providerId) const
{
    return !selectedModelFor(providerId).isEmpty();
}

bool TranslationModelSelectionMenu::isModelChecked(const QString &providerId, const QString &model) const
{
    // Searches the whole list instead of comparing with selectedModelFor(), which would leave b
    // unchecked in that case.
    for (const QVariant &entry : m_currentModels) {
        const QVariantMap map = entry.toMap();
        if (!providerId.isEmpty() && map.value(QStringLiteral("providerId")).toString() == providerId
            && map.value(QStringLiteral("model")).toString() == model)
            return true;
    }
    return false;
}

} // namespace velmora
