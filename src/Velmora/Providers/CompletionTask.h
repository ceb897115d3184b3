#pragma once

// The handle of one streaming task of the request manager: cancel it, or ask
// whether it has ended.

#include <stop_token>

namespace velmora {

class CompletionTask {
public:
    // The task notices at once, whatever it is waiting for, and its answer
    // ends as finished with what it had received.
    void cancel() { m_stop.request_stop(); }
    bool isCancelled() const { return m_stop.stop_requested(); }
    // The task has ended and its answer is final.
    bool isFinished() const { return m_finished; }

    std::stop_token stopToken() const { return m_stop.get_token(); }
    void markFinished() { m_finished = true; }

private:
    std::stop_source m_stop;
    bool m_finished = false;
};

} // namespace velmora
