#pragma once

// Which Azure OpenAI deployment serves which model, kept in the shared suite
// under "azureModels" so that the Azure provider can be built at launch
// without asking the service first (the launch refreshes the list in the
// background). The instance holds nothing: every read goes to the suite.
// Main thread.

#include "LLMClients/VendorClients/AzureOpenAIClient.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace velmora {

class SettingsStore;

class AzureUserPreferences {
public:
    // Model name to the id of the deployment that serves it.
    using Models = QMap<QString, QString>;

    explicit AzureUserPreferences(SettingsStore &suite);

    // Over the shared defaults suite; never released.
    static AzureUserPreferences &shared();

    // Empty when nothing is stored or any stored value is not text.
    Models models() const;
    // Replaces the whole stored map.
    void setModels(const Models &models);
    // Reads the map, lets change() edit it, writes it back whole.
    void modifyModels(const std::function<void(Models &)> &change);

    // One record per entry of models(), in its order.
    QList<AzureDeployment> deployments() const;

private:
    SettingsStore &m_suite;
};

} // namespace velmora
