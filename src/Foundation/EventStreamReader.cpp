#include "Foundation/EventStreamReader.h"

#include "Foundation/LineSplitter.h"
#include "Foundation/Utf8.h"
#include "Threading/Cancellation.h"

#include <QTimer>

namespace velmora {

bool isEventStream(const HttpResponseHead &head)
{
    const std::optional<QByteArray> type = head.headers.value("Content-Type");
    if (!type)
        return true;
    const qsizetype semicolon = type->indexOf(';');
    return (semicolon < 0 ? *type : type->first(semicolon)).trimmed().compare("text/event-stream", Qt::CaseInsensitive)
        == 0;
}

namespace {

using Clock = std::chrono::steady_clock;

// The wait for more bytes ends when the caller stops or when no data line came
// for the timeout. The timer is set again only when it fires, never per line.
class IdleWatch {
public:
    IdleWatch(std::chrono::milliseconds timeout, std::stop_token outer) : m_timeout(timeout)
    {
        m_forward.emplace(std::move(outer), Forward{m_source});
        if (timeout.count() <= 0)
            return;
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start(timeout);
    }

    std::stop_token token() const { return m_source.get_token(); }
    void progress() { m_last = Clock::now(); }
    bool expired() const { return m_expired; }

private:
    struct Forward {
        std::stop_source source;
        void operator()() const { source.request_stop(); }
    };

    void check()
    {
        const auto due = m_last + m_timeout;
        const auto now = Clock::now();
        if (now < due) {
            m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
            return;
        }
        m_expired = true;
        m_source.request_stop();
    }

    std::chrono::milliseconds m_timeout;
    Clock::time_point m_last = Clock::now();
    bool m_expired = false;
    std::stop_source m_source;
    std::optional<std::stop_callback<Forward>> m_forward;
    QTimer m_timer;
};

} // namespace

QCoro::Task<> readEventStream(HttpResponse response, std::chrono::milliseconds idleTimeout, std::stop_token stop,
                              std::function<bool(QByteArrayView line)> onLine)
{
    IdleWatch idle(idleTimeout, std::move(stop));
    LineSplitter lines;
    QByteArray repaired;
    const auto consume = [&](QByteArrayView line) {
        if (!utf8::isValid(line)) {
            repaired = utf8::withReplacements(line);
            line = repaired;
        }
        if (onLine(line))
            idle.progress();
    };
    while (true) {
        std::optional<QByteArray> chunk;
        try {
            chunk = co_await response.body.next(idle.token());
        } catch (const Cancelled &) {
            if (idle.expired())
                throw EventStreamError::idle(idleTimeout);
            throw;
        }
        if (!chunk)
            break;
        lines.feed(*chunk, consume);
    }
    lines.finish(consume);
}

} // namespace velmora
