/*
 * Reads a streamed reply under a watch that tells a silent server from a caller's stop. Both end
 * the wait through one stop token, so the watch records whether its own timeout caused it. The
 * reader marks when it waits for bytes and reports progress when a fed piece held a data line.
 */
#include "Foundation/EventStreamReader.h"

#include <QTimer>

namespace velmora {

bool isEventStream(const HttpResponseHead &head)
{
    const std::optional<QByteArray> type = head.headers.value("Content-Type");
    if (!type)
        return true;
    // Parameters are cut off first: "Text/Event-Stream; charset=utf-8" matches.
    const qsizetype semicolon = type->indexOf(';');
    return (semicolon < 0 ? *type : type->first(semicolon)).trimmed().compare("text/event-stream", Qt::CaseInsensitive)
        == 0;
}

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

// The wait for more bytes ends when the caller stops or when no data line came
// for the timeout. The timer is set again only when it fires, never per line.
class EventStreamReader::IdleWatch {
public:
    IdleWatch(std::chrono::milliseconds timeout, std::stop_token outer) : m_timeout(timeout)
    {
        // If the caller has already stopped, this runs the callback at once and the token starts
        // out stopped.
        m_forward.emplace(std::move(outer), Forward{m_source});
        // A timeout of zero or less never expires, but the caller's stop is still passed on.
        if (timeout.count() <= 0)
            return;
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start(timeout);
    }

    std::stop_token token() const { return m_source.get_token(); }
    void progress() { m_last = Clock::now(); }
    void setWaiting(bool waiting) { m_waiting = waiting; }
    bool expired() const { return m_expired; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    struct Forward {
        std::stop_source source;
        void operator()() const { source.request_stop(); }
    };

    void check()
    {
        const auto now = Clock::now();
        if (!m_waiting)
            m_last = now; // busy with what came, or held back by our own consumer
        // With a 30 s timeout and a data line at 20 s, the timer fires at 30 s, finds 50 s due and
        // is set for the remaining 20 s.
        const auto due = m_last + m_timeout;
        if (now < due) {
            // Rounded up, as a remainder under 1 ms would otherwise become a timer of 0 ms that
            // fires too early.
            m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
            return;
        }
        // Set before the stop is requested, so a reader woken by it finds the flag and reports
        // Idle instead of Cancelled.
        m_expired = true;
        m_source.request_stop();
    }

    std::chrono::milliseconds m_timeout;
    Clock::time_point m_last = Clock::now();
    bool m_expired = false;
    bool m_waiting = false;
    std::stop_source m_source;
    std::optional<std::stop_callback<Forward>> m_forward;
    QTimer m_timer;
};

EventStreamReader::EventStreamReader(HttpResponse response, std::chrono::milliseconds idleTimeout, std::stop_token stop)
    : m_response(std::move(response)), m_idle(std::make_unique<IdleWatch>(idleTimeout, std::move(stop)))
{
}

// Defined here because unique_ptr needs the complete IdleWatch to delete it.
EventStreamReader::~EventStreamReader() = default;

std::stop_token EventStreamReader::idleToken() const
{
    return m_idle->token();
}

void EventStreamReader::progress()
{
    m_idle->progress();
}

void EventStreamReader::setWaiting(bool waiting)
{
    m_idle->setWaiting(waiting);
}

void EventStreamReader::throwIfIdle() const
{
    if (m_idle->expired())
        throw EventStreamError::idle(m_idle->timeout());
}

QCoro::Task<> readEventStream(HttpResponse response, std::chrono::milliseconds idleTimeout, std::stop_token stop,
                              std::function<bool(QByteArrayView line)> onLine)
{
    EventStreamReader reader(std::move(response), idleTimeout, std::move(stop));
    while (std::optional<QByteArray> piece = co_await reader.next())
        reader.feed(*piece, onLine);
    reader.finish(onLine);
}

} // namespace velmora
