#pragma once

// An observable holder of several answers and their tasks: the task at
// position i streams into the response at position i. Dropping a batch does
// not stop its tasks; cancel() does.

#include "Velmora/Providers/CompletionResponse.h"
#include "Velmora/Providers/CompletionTask.h"

#include <QList>
#include <QObject>

#include <memory>

namespace velmora {

class BatchCompletionsSession : public QObject {
    Q_OBJECT

public:
    using Tasks = QList<std::shared_ptr<CompletionTask>>;
    using Responses = QList<std::shared_ptr<CompletionResponse>>;

    explicit BatchCompletionsSession(QObject *parent = nullptr) : QObject(parent) {}

    const Tasks &tasks() const { return m_tasks; }
    // The same handles in the same order tell nobody.
    void setTasks(Tasks tasks);
    const Responses &responses() const { return m_responses; }
    // Always tells its observers: responses are not compared.
    void setResponses(Responses responses);

    // Cancels every task, in order; the lists stay as they are.
    void cancel();

Q_SIGNALS:
    void tasksChanged();
    void responsesChanged();

private:
    Tasks m_tasks;
    Responses m_responses;
};

} // namespace velmora
