#include "Velmora/Playgrounds/StreamPlayground.h"

#include "Threading/EventChannel.h"
#include "Velmora/AppShell/CronClock.h"
#include "Velmora/AppShell/SignalStream.h"
#include "Velmora/PreviewSupport/Preview.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace velmora::playgrounds {

namespace {

constexpr int kValues = 1000;

void writeLine(const QString &line)
{
    preview::Preview::writeLine(line);
}

// Both producers run on a timer of the application rather than as sleeping
// coroutines, and go with the application at the latest: nothing of theirs is
// left waiting when the process ends.

// The one stream of SharedStream, produced from its first reading on.
class SharedCountStream : public QObject {
public:
    static SharedCountStream &shared()
    {
        static auto *stream = new SharedCountStream(QCoreApplication::instance());
        return *stream;
    }

    EventChannel<int> channel;

private:
    explicit SharedCountStream(QObject *parent) : QObject(parent)
    {
        auto [consumer, producer] = EventChannel<int>::create(BufferPolicy::newest(1));
        channel = std::move(consumer);
        m_producer = std::move(producer);
        m_producer.setOnTermination([](ChannelTermination) { writeLine(QStringLiteral("terminated")); });
        connect(&m_timer, &QTimer::timeout, this, &SharedCountStream::step);
        m_timer.start(10ms);
        step();
    }

    // Yields the next value; after the last one, or once the stream was ended
    // by a reader, it stops.
    void step()
    {
        if (m_next == kValues) {
            m_producer.finish();
            m_timer.stop();
        } else if (!m_producer.yield(m_next++)) {
            m_timer.stop();
        }
    }

    ChannelProducer<int> m_producer;
    QTimer m_timer;
    int m_next = 0;
};

// The subject of PassThrough: each value goes to the streams listening now.
// Once the last value is sent the subject goes away, which ends them all.
class CountSubject : public QObject {
    Q_OBJECT
public:
    static QPointer<CountSubject> &shared()
    {
        static QPointer<CountSubject> subject = new CountSubject(QCoreApplication::instance());
        return subject;
    }

Q_SIGNALS:
    void sent(int value);

private:
    explicit CountSubject(QObject *parent) : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &CountSubject::step);
        m_timer.start(10ms);
        QMetaObject::invokeMethod(this, &CountSubject::step, Qt::QueuedConnection);
    }

    void step()
    {
        if (m_next == kValues) {
            m_timer.stop();
            deleteLater();
            return;
        }
        Q_EMIT sent(m_next++);
    }

    QTimer m_timer;
    int m_next = 0;
};

// The pause of a reader between two values; ends early, throwing Cancelled,
// when the reader is stopped, so a stopped reader never stays behind waiting.
QCoro::Task<> pause(std::chrono::milliseconds duration, const std::stop_token &stop)
{
    return CronClock::system()->sleep(duration, stop);
}

} // namespace

StreamPlayground::StreamPlayground(QObject *parent) : QObject(parent) {}

StreamPlayground::~StreamPlayground()
{
    for (auto &[id, stop] : m_readers)
        stop.request_stop();
}

void StreamPlayground::setProducer(Producer producer)
{
    if (m_producer == producer)
        return;
    m_producer = producer;
    Q_EMIT producerChanged();
}

int StreamPlayground::attach()
{
    const int id = m_nextReader++;
    std::stop_source stop;
    m_readers.emplace(id, stop);
    if (m_producer == SharedStream) {
        writeLine(QStringLiteral("attach new task"));
        readShared(stop.get_token());
    } else {
        readPassThrough(stop.get_token());
    }
    return id;
}

void StreamPlayground::detach(int reader)
{
    const auto it = m_readers.find(reader);
    if (it == m_readers.end())
        return;
    it->second.request_stop();
    m_readers.erase(it);
    // A stopped reader of the shared stream ends it, also between two reads.
    if (m_producer == SharedStream)
        SharedCountStream::shared().channel.cancel();
}

void StreamPlayground::take(int value)
{
    ++m_count;
    m_value = value;
    Q_EMIT changed();
}

QCoro::Task<> StreamPlayground::readShared(std::stop_token stop)
{
    QPointer<StreamPlayground> self(this);
    EventChannel<int> &stream = SharedCountStream::shared().channel;
    while (!stop.stop_requested()) {
        std::optional<int> value;
        try {
            value = co_await stream.next(stop);
        } catch (const Cancelled &) {
            // Stopped, or the stream was ended by an earlier reader.
        }
        if (!self || stop.stop_requested())
            co_return;
        if (!value) {
            m_ended = true;
            Q_EMIT changed();
            co_return;
        }
        take(*value);
        try {
            co_await pause(100ms, stop);
        } catch (const Cancelled &) {
            // A stopped reader ends at the top of the loop.
        }
    }
}

QCoro::Task<> StreamPlayground::readPassThrough(std::stop_token stop)
{
    QPointer<StreamPlayground> self(this);
    QPointer<CountSubject> subject = CountSubject::shared();
    EventChannel<int> stream;
    if (subject) {
        stream = signalStream(subject.data(), &CountSubject::sent, BufferPolicy::newest(1));
    } else {
        auto [ended, producer] = EventChannel<int>::create();
        producer.finish();
        stream = std::move(ended);
    }
    try {
        while (true) {
            const std::optional<int> value = co_await stream.next(stop);
            if (!self)
                co_return;
            if (!value) {
                m_ended = true;
                Q_EMIT changed();
                co_return;
            }
            take(*value);
            co_await pause(100ms, stop);
        }
    } catch (const Cancelled &) {
        co_return;
    } catch (...) {
        if (self)
            m_errorAlert.showError(std::current_exception());
    }
}

} // namespace velmora::playgrounds

#include "StreamPlayground.moc"
