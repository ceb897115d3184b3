/*
 * Turns the string map stored under one key of the settings suite into typed models and deployment
 * records, and back. Reads go through models() and writes through setModels(), so an edit is a
 * read of the whole map followed by a write of the whole map.
 */
#include "Velmora/Providers/AzureUserPreferences.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"

#include <QVariantMap>

namespace velmora {

AzureUserPreferences::AzureUserPreferences(SettingsStore &suite) : m_suite(suite) {}

AzureUserPreferences &AzureUserPreferences::shared()
{
    static AzureUserPreferences *instance = new AzureUserPreferences(sharedDefaults());
    return *instance;
}

AzureUserPreferences::Models AzureUserPreferences::models() const
{
    Models models;
    const QVariantMap stored = m_suite.dictionaryValue(rawValue(StorageKey::azureModels)).value_or(QVariantMap());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it->typeId() != QMetaType::QString)
            return {};
        models.insert(it.key(), it->toString());
    }
    return models;
}

void AzureUserPreferences::setModels(const Models &models)
{
    QVariantMap stored;
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        stored.insert(it.key(), it.value());
    m_suite.setValue(rawValue(StorageKey::azureModels), stored);
}

void AzureUserPreferences::modifyModels(const std::function<void(Models &)> &change)
{
    // One stored value that is not text makes this map empty, and the write below then leaves only
    // what change() added.
    Models models = this->models();
    change(models);
    setModels(models);
}

QList<AzureDeployment> AzureUserPreferences::deployments() const
{
    QList<AzureDeployment> list;
    const Models models = this->models();
    // The map runs from model to deployment, the record the other way: "gpt-4o" -> "d1" becomes
    // {"d1", "gpt-4o"}.
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        list.append(AzureDeployment{it.value(), it.key()});
    return list;
}

} // namespace velmora
