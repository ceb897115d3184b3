/*
 * Keeps shared ownership of an answer and of its task, and signals when either is replaced by
 * another object. Changes inside the current answer are announced by the answer's own signals, not
 * by this class.
 */
#pragma once

#include "Velmora/Providers/CompletionResponse.h"
#include "Velmora/Providers/CompletionTask.h"

#include <QObject>

#include <memory>

namespace velmora {

// An observable holder of one answer and the task that streams it.
class CompletionSession : public QObject {
    Q_OBJECT

public:
    explicit CompletionSession(std::shared_ptr<CompletionResponse> response, QObject *parent = nullptr)
        : QObject(parent), m_response(std::move(response))
    {
    }

    // Null until the first setTask().
    const std::shared_ptr<CompletionTask> &task() const { return m_task; }
    void setTask(std::shared_ptr<CompletionTask> task)
    {
        if (m_task == task)
            return;
        m_task = std::move(task);
        Q_EMIT taskChanged();
    }
    const std::shared_ptr<CompletionResponse> &response() const { return m_response; }
    void setResponse(std::shared_ptr<CompletionResponse> response)
    {
        // Compares pointers, not contents: a different answer with equal text still counts as a
        // change. Observers must then reconnect, since their connections stay with the old object.
        if (m_response == response)
            return;
        m_response = std::move(response);
        Q_EMIT responseChanged();
    }

Q_SIGNALS:
    void taskChanged();
    void responseChanged();

private:
    std::shared_ptr<CompletionTask> m_task;
    std::shared_ptr<CompletionResponse> m_response;
};

} // namespace velmora
