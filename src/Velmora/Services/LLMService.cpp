/*
 * Fills the model service and then the tool service once at start, and reloads one of them after
 * each announcement on the notification bus. start() runs a coroutine that awaits the two loads in
 * turn and connects to the bus only afterwards; listening() marks that moment. The loaded lists
 * are handed to the services, and nothing of them is kept here.
 */
#include "Velmora/Services/LLMService.h"

#include "Foundation/Error.h"
#include "Foundation/Logger.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Tools/ToolService.h"

#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

Logger &serviceLogger()
{
    static Logger logger(QStringLiteral("LLMService"));
    return logger;
}

} // namespace

LLMService::LLMService(ManagedObjectContext &viewContext, ModelService &modelService, ToolService &toolService,
                       NotificationBus *bus, std::function<LLMRouter()> loadRouter, QObject *parent)
    : QObject(parent), m_viewContext(viewContext), m_modelService(modelService), m_toolService(toolService),
      m_bus(bus ? *bus : NotificationBus::shared()), m_loadRouter(std::move(loadRouter))
{
}

LLMService::~LLMService() = default;

void LLMService::start()
{
    QPointer<LLMService> self(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with this lambda when start() returns. It is tested after each
    // await, as the service may be destroyed meanwhile.
    auto startUp = [](QPointer<LLMService> self) -> QCoro::Task<> {
        QCoro::Task<> models = self->reloadModels();
        co_await models;
        if (!self)
            co_return;
        QCoro::Task<> tools = self->reloadTools();
        co_await tools;
        if (self)
            self->subscribe();
    };
    startUp(self);
}

void LLMService::subscribe()
{
    const auto reload = [this](bool models) {
        // Each announcement gets a task of its own; the handler returns at once.
        QPointer<LLMService> self(this);
        // The timer runs the reload from the event loop; with this as its context, a pending one
        // is dropped when the service is destroyed.
        QTimer::singleShot(0, this, [self, models] {
            if (self)
                models ? self->reloadModels() : self->reloadTools();
        });
    };
    // false reloads the tools, true the models.
    connect(&m_bus, &NotificationBus::mcpServerPostDelete, this, [reload] { reload(false); });
    connect(&m_bus, &NotificationBus::mcpServerPostSave, this, [reload] { reload(false); });
    connect(&m_bus, &NotificationBus::providerPostDelete, this, [reload] { reload(true); });
    connect(&m_bus, &NotificationBus::providerPostSave, this, [reload] { reload(true); });
    Q_EMIT listening();
}

QCoro::Task<> LLMService::reloadModels()
{
    QList<LLMProvider> providers;
    try {
        if (m_loadRouter) {
            providers = m_loadRouter().providers(false);
        } else {
            LLMRouterSources sources;
            sources.context = &m_viewContext;
            providers = LLMRouter::load(sources).providers(false);
        }
    } catch (const std::exception &e) {
        VLOG_DEBUG(serviceLogger(), QStringLiteral("The providers cannot be read: %1").arg(errorMessage(e)));
        co_return;
    }
    // Outside the try block, so a failure of the reload itself is not logged as unreadable
    // providers but reaches whoever awaits this task.
    QCoro::Task<> reloading = m_modelService.reload(std::move(providers));
    co_await reloading;
}

QCoro::Task<> LLMService::reloadTools()
{
    QCoro::Task<> loading = m_toolService.loadProviders(m_viewContext);
    co_await loading;
}

} // namespace velmora
