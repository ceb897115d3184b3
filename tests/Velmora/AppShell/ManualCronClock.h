#pragma once

// A CronClock that moves only when the test says so: sleepers wake (through the
// event loop) once advance() has carried the clock past their deadline.

#include "Threading/EventChannel.h"
#include "Velmora/AppShell/CronClock.h"

#include <QDateTime>

#include <chrono>
#include <vector>

namespace velmora::test {

class ManualCronClock final : public CronClock {
public:
    QDateTime currentDate() const override { return m_date; }

    QCoro::Task<> sleep(std::chrono::milliseconds duration, std::stop_token token) override
    {
        auto [channel, producer] = EventChannel<bool>::create();
        m_sleepers.push_back({m_elapsed + duration, producer});
        lastSleep = duration;
        co_await channel.next(token);
    }

    // Moves both the monotonic time and the wall clock forward.
    void advance(std::chrono::milliseconds by)
    {
        m_elapsed += by;
        m_date = m_date.addMSecs(by.count());
        std::erase_if(m_sleepers, [this](const Sleeper &s) {
            if (s.deadline > m_elapsed)
                return false;
            s.producer.finish();
            return true;
        });
    }
    // Moves only the wall clock, as a user changing the date would.
    void setDate(QDateTime date) { m_date = std::move(date); }

    std::size_t sleeperCount() const { return m_sleepers.size(); }
    std::chrono::milliseconds lastSleep{0};

private:
    struct Sleeper {
        std::chrono::milliseconds deadline;
        ChannelProducer<bool> producer;
    };
    QDateTime m_date = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
    std::chrono::milliseconds m_elapsed{0};
    std::vector<Sleeper> m_sleepers;
};

} // namespace velmora::test
