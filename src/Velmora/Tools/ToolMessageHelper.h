#pragma once

// Runs the call of one stored tool message: finds its provider, marks the row
// running, calls the tool and stores the outcome in the row, "finished" with
// the tool's output or "failed" with the failure text, then saves. With
// notify, every outcome is announced as toolCallFinished: a failed call is a
// result the model gets to see like any other, so the conversation waits for
// it just as for a finished one.

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

class StoredMessage;
class ManagedObjectContext;
class NotificationBus;
class ToolService;

class ToolMessageHelper {
public:
    // bus: where toolCallFinished is posted; the shared bus when null.
    ToolMessageHelper(ManagedObjectContext &viewContext, std::shared_ptr<StoredMessage> message,
                      ToolService &toolService, NotificationBus *bus = nullptr);

    // Never throws. The helper object need not outlive the returned task.
    QCoro::Task<> execute(bool notify);

private:
    ManagedObjectContext &m_viewContext;
    std::shared_ptr<StoredMessage> m_message;
    ToolService &m_toolService;
    NotificationBus *m_bus;
};

} // namespace velmora
