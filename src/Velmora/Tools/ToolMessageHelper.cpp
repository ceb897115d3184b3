#include "Velmora/Tools/ToolMessageHelper.h"

#include "Foundation/Error.h"
#include "Foundation/Logger.h"
#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/CDMessage.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Tools/ToolService.h"

#include <QPointer>

namespace velmora {

namespace {

Logger &toolLogger()
{
    static Logger logger(QStringLiteral("ToolMessageHelper"));
    return logger;
}

void finish(CDMessage &row, ToolMessage::Status status, const QString &output)
{
    row.setToolMessage(ToolMessage{status, output});
}

QCoro::Task<> run(QPointer<ManagedObjectContext> context, std::shared_ptr<CDMessage> row,
                  QPointer<ToolService> toolService, QPointer<NotificationBus> bus, bool notify)
{
    const QList<ToolCall> calls = row->toolCalls();
    const std::optional<ToolCall> call = calls.isEmpty() ? std::nullopt : std::optional<ToolCall>(calls.first());
    std::shared_ptr<ToolProviderProtocol> provider;
    if (toolService && row->toolProviderId())
        provider = toolService->provider(*row->toolProviderId());

    if (!call || !call->function.name || call->function.name->isEmpty()) {
        finish(*row, ToolMessage::Status::failed, QStringLiteral("Error: invalid tool call"));
    } else if (!provider) {
        finish(*row, ToolMessage::Status::failed, QStringLiteral("Error: can't find server"));
    } else {
        const QString name = *call->function.name;
        row->setToolMessage(ToolMessage{ToolMessage::Status::running, std::nullopt});
        QString output;
        bool succeeded = false;
        try {
            const QString arguments = call->function.arguments.value_or(QStringLiteral("{}"));
            QCoro::Task<QString> calling = provider->call(name, arguments);
            output = co_await calling;
            succeeded = true;
        } catch (...) {
            output = errorMessage(std::current_exception());
        }
        // The row may have been deleted or its store closed while the tool ran.
        if (!context || row->isDeleted())
            co_return;
        finish(*row, succeeded ? ToolMessage::Status::finished : ToolMessage::Status::failed, output);
        AnalyticsService::track(provider->isBuiltIn() ? AnalyticsEvent::builtinToolCalled(name)
                                                      : AnalyticsEvent::mcpToolCalled());
    }
    if (!context)
        co_return;
    try {
        context->save();
    } catch (const StoreError &e) {
        // The outcome stays in memory and reaches the store with the next save.
        VLOG_WARNING(toolLogger(), QStringLiteral("Saving a tool result failed: %1").arg(e.message()));
    }
    if (notify && bus)
        Q_EMIT bus->toolCallFinished(row.get());
}

} // namespace

ToolMessageHelper::ToolMessageHelper(ManagedObjectContext &viewContext, std::shared_ptr<CDMessage> message,
                                     ToolService &toolService, NotificationBus *bus)
    : m_viewContext(viewContext), m_message(std::move(message)), m_toolService(toolService),
      m_bus(bus ? bus : &NotificationBus::shared())
{
}

QCoro::Task<> ToolMessageHelper::execute(bool notify)
{
    return run(&m_viewContext, m_message, &m_toolService, m_bus, notify);
}

} // namespace velmora
