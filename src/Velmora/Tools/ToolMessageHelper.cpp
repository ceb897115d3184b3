/*
 * Runs the tool call held by a stored message and writes the outcome back into that message. The
 * row goes from running to finished or failed, is saved, and is then announced on the notification
 * bus if asked for. A failing tool does not throw to the caller: its error text becomes the
 * message's output. Since the tool may take long, the context, tool service and bus are held
 * through QPointer and the context is checked again after the wait.
 */
#include "Velmora/Tools/ToolMessageHelper.h"

#include "Foundation/Error.h"
#include "Foundation/Logger.h"
#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Tools/ToolService.h"

#include <QPointer>

namespace velmora {

namespace {

Logger &toolLogger()
{
    static Logger logger(QStringLiteral("ToolMessageHelper"));
    return logger;
}

void finish(StoredMessage &row, ToolMessage::Status status, const QString &output)
{
    row.setToolMessage(ToolMessage{status, output});
}

// A free function whose parameters are copied into the coroutine's frame, so the helper that
// started it may be destroyed while the tool runs.
QCoro::Task<> run(QPointer<ManagedObjectContext> context, std::shared_ptr<StoredMessage> row,
                  QPointer<ToolService> toolService, QPointer<NotificationBus> bus, bool notify)
{
    const QList<ToolCall> calls = row->toolCalls();
    // Only the first tool call of the row is run; an empty list is treated like a call without a
    // name.
    const std::optional<ToolCall> call = calls.isEmpty() ? std::nullopt : std::optional<ToolCall>(calls.first());
    if (!call || !call->function.name || call->function.name->isEmpty()) {
        finish(*row, ToolMessage::Status::failed, QStringLiteral("Error: invalid tool call"));
    } else if (const auto provider = toolService ? toolService->provider(*call, row->toolProviderId()) : nullptr; !provider) {
        finish(*row, ToolMessage::Status::failed, QStringLiteral("Error: can't find server"));
    } else {
        const QString name = *call->function.name;
        const auto previous = row->toolMessage();
        // Output from an earlier run is kept while the new one is in progress, and replaced once
        // it ends.
        row->setToolMessage(ToolMessage{ToolMessage::Status::running, previous ? previous->output : std::nullopt});
        // The provider's list, from the cache when it has one: a server whose
        // listing fails may still run the call.
        try {
            QCoro::Task<QList<ToolDefinition>> listing = toolService->tools(provider, false);
            co_await listing;
        } catch (...) {
        }
        QString output;
        bool succeeded = false;
        try {
            QCoro::Task<QString> calling = provider->call(name, call->function.arguments);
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
    // The branches that fail before any tool runs have not checked the context yet.
    if (!context)
        co_return;
    try {
        context->save();
    } catch (const StoreError &e) {
        // The outcome stays in memory and reaches the store with the next save.
        VLOG_WARNING(toolLogger(), QStringLiteral("Saving a tool result failed: %1").arg(e.message()));
    }
    // Sent after the save attempt, even a failed one, so listeners find the final outcome in the
    // row. The shared pointer held here keeps the row alive during the signal.
    if (notify && bus)
        Q_EMIT bus->toolCallFinished(row.get());
}

} // namespace

ToolMessageHelper::ToolMessageHelper(ManagedObjectContext &viewContext, std::shared_ptr<StoredMessage> message,
                                     ToolService &toolService, NotificationBus *bus)
    : m_viewContext(viewContext), m_message(std::move(message)), m_toolService(toolService),
      m_bus(bus ? bus : &NotificationBus::shared())
{
}

QCoro::Task<> ToolMessageHelper::execute(bool notify)
{
    // Not a coroutine itself: it passes on copies and pointers and returns the task, which no
    // longer depends on this object.
    return run(&m_viewContext, m_message, &m_toolService, m_bus, notify);
}

} // namespace velmora
