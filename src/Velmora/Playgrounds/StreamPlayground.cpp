#include "Velmora/Playgrounds/StreamPlayground.h"

#include "Threading/EventChannel.h"
#include "Velmora/AppShell/SignalStream.h"
#include "Velmora/PreviewSupport/Preview.h"

#include <QCoroTimer>
#include <QPointer>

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

// The one stream of SharedStream, produced from its first reading on.
struct SharedCountStream {
    EventChannel<int> channel;

    static SharedCountStream &shared()
    {
        static SharedCountStream stream;
        return stream;
    }

    SharedCountStream()
    {
        auto [consumer, producer] = EventChannel<int>::create(BufferPolicy::newest(1));
        channel = std::move(consumer);
        producer.setOnTermination([](ChannelTermination) { writeLine(QStringLiteral("terminated")); });
        produce(std::move(producer));
    }

    static QCoro::Task<> produce(ChannelProducer<int> producer)
    {
        for (int i = 0; i < kValues; ++i) {
            if (!producer.yield(i))
                co_return;
            co_await QCoro::sleepFor(10ms);
        }
        producer.finish();
    }
};

// The subject of PassThrough: each value goes to the streams listening now.
// Once the last value is sent the subject goes away, which ends them all.
class CountSubject : public QObject {
    Q_OBJECT
public:
    static QPointer<CountSubject> &shared()
    {
        static QPointer<CountSubject> subject = start();
        return subject;
    }

Q_SIGNALS:
    void sent(int value);

private:
    static QPointer<CountSubject> start()
    {
        auto *subject = new CountSubject;
        produce(subject);
        return subject;
    }
    static QCoro::Task<> produce(CountSubject *subject)
    {
        for (int i = 0; i < kValues; ++i) {
            Q_EMIT subject->sent(i);
            co_await QCoro::sleepFor(10ms);
        }
        delete subject;
    }
};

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
        co_await QCoro::sleepFor(100ms);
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
            co_await QCoro::sleepFor(100ms);
            if (stop.stop_requested())
                co_return;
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
