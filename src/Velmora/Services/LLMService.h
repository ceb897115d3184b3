#pragma once

// Keeps the model lists and the tool providers in step with the store: both
// are loaded when the service starts; afterwards a saved or deleted provider
// reloads the model lists, and a saved or deleted MCP server reloads the tool
// providers. It learns of changes only from the store managers'
// announcements; the contents of an announcement are not read. Main thread.

#include "Velmora/AppShell/AppService.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>

namespace velmora {

class LLMRouter;
class ManagedObjectContext;
class ModelService;
class NotificationBus;
class ToolService;

class LLMService : public QObject, public AppService {
    Q_OBJECT
public:
    // bus: where the announcements come from (the shared bus when null);
    // loadRouter: a fresh router over the providers (LLMRouter::load over
    // viewContext when empty).
    LLMService(ManagedObjectContext &viewContext, ModelService &modelService, ToolService &toolService,
               NotificationBus *bus = nullptr, std::function<LLMRouter()> loadRouter = {}, QObject *parent = nullptr);
    ~LLMService() override;

    // Loads both lists, then follows the announcements. Returns at once.
    void start() override;

    // A fresh router's providers into the model service; a store that cannot
    // be read leaves the lists as they are.
    QCoro::Task<> reloadModels();
    QCoro::Task<> reloadTools();

Q_SIGNALS:
    // The start-up loads are done and the announcements are followed.
    void listening();

private:
    void subscribe();

    ManagedObjectContext &m_viewContext;
    ModelService &m_modelService;
    ToolService &m_toolService;
    NotificationBus &m_bus;
    std::function<LLMRouter()> m_loadRouter;
};

} // namespace velmora
