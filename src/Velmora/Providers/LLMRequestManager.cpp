/*
 * Fans a list of (client, request) pairs out into independent coroutines, each pulling its own
 * stream into the response object that the batch exposes. start() creates the responses and tasks
 * first and queues the streaming behind zero-delay timers. streamAnswer() then reports only
 * through its response and its task, since nothing awaits it. Cancellation reaches it through the
 * task's stop token.
 */
#include "Velmora/Providers/LLMRequestManager.h"

#include "Foundation/Error.h"
#include "Foundation/HttpClient.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/StreamAdapters.h"
#include "Threading/Cancellation.h"
#include "Velmora/Providers/MainThreadDeleter.h"

#include <QTimer>

namespace velmora {

namespace {

using Status = CompletionResponse::Status;

// Rethrows to find the type, since an exception_ptr cannot be inspected directly; the pointer must
// not be null. An HttpError of another kind, such as a failed connection, is not a cancellation.
bool isCancellationError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled &) {
        return true;
    } catch (const HttpError &e) {
        return e.kind() == HttpError::Kind::Cancelled;
    } catch (...) {
        return false;
    }
}

// Parameters are taken by value so that the coroutine frame keeps them alive across each co_await.
// start() drops the returned task, so errors have to end in the response here.
QCoro::Task<> streamAnswer(std::shared_ptr<CompletionResponse> response, std::shared_ptr<CompletionTask> task,
                           std::shared_ptr<LLMClient> client, ChatCompletionsRequest request)
{
    const std::stop_token stop = task->stopToken();
    response->setStatus(Status::connecting);
    // Opening a stream cannot be interrupted; a cancellation meanwhile ends
    // the answer at once, and the stream is dropped when it arrives.
    auto endIfActive = [response] {
        if (CompletionResponse::isActive(response->status()))
            response->setStatus(Status::finished);
    };
    // Held in an optional so it can be removed before the surrounding scope ends. If stop was
    // already requested, emplace() runs the callback at once.
    std::optional<std::stop_callback<std::function<void()>>> whileOpening;
    whileOpening.emplace(stop, std::function<void()>(endIfActive));
    try {
        QCoro::Task<EventChannel<StreamEvent>> opening = client->stream(std::move(request));
        EventChannel<StreamEvent> events = co_await std::move(opening);
        whileOpening.reset();
        // A cancellation during opening has already set the response to finished; without this
        // check the next setStatus() would bring it back to generating.
        throwIfCancelled(stop);
        EventChannel<StreamChunk> chunks = chunkStream(std::move(events));
        response->setStatus(Status::generating);
        while (std::optional<StreamChunk> chunk = co_await chunks.next(stop)) {
            // Each chunk replaces the reasoning and the text instead of adding to them.
            response->setThinking(chunk->reasoning);
            response->setCompletion(chunk->completed);
            // Reasoning with empty text gives thinking; reasoning with text "Hi", or no reasoning
            // at all, gives generating.
            if (!chunk->reasoning || !chunk->completed.isEmpty())
                response->setStatus(Status::generating);
            else
                response->setStatus(Status::thinking);
        }
        response->setStatus(Status::finished);
    } catch (...) {
        whileOpening.reset();
        const std::exception_ptr error = std::current_exception();
        // The token is asked first because a stopped stream may surface as some other error, which
        // must not count as a failure.
        if (stop.stop_requested() || isCancellationError(error)) {
            endIfActive();
        } else if (CompletionResponse::isActive(response->status())) {
            response->setStatus(Status::failed);
            response->setLastError(errorMessage(error));
        }
    }
    // Reached on success, failure and cancellation alike, because the catch above swallows every
    // exception.
    task->markFinished();
}

} // namespace

void BatchCompletionsSession::setTasks(Tasks tasks)
{
    if (m_tasks == tasks)
        return;
    m_tasks = std::move(tasks);
    Q_EMIT tasksChanged();
}

void BatchCompletionsSession::setResponses(Responses responses)
{
    m_responses = std::move(responses);
    Q_EMIT responsesChanged();
}

void BatchCompletionsSession::cancel()
{
    for (const auto &task : m_tasks)
        task->cancel();
}

std::shared_ptr<BatchCompletionsSession> LLMRequestManager::start(const QList<ClientRquest> &requests)
{
    auto batch = makeMainThreadShared(new BatchCompletionsSession());
    BatchCompletionsSession::Responses responses;
    BatchCompletionsSession::Tasks tasks;
    for (const ClientRquest &pair : requests) {
        auto response = CompletionResponse::create(Status::connecting);
        auto task = std::make_shared<CompletionTask>();
        responses.append(response);
        tasks.append(task);
        // The lambda copies the pair, since the caller's list may be gone when the timer fires,
        // and its shared pointers keep the response and task alive until then.
        QTimer::singleShot(0, response.get(), [response, task, pair] {
            streamAnswer(response, task, pair.client, pair.request);
        });
    }
    batch->setResponses(std::move(responses));
    batch->setTasks(std::move(tasks));
    return batch;
}

} // namespace velmora
