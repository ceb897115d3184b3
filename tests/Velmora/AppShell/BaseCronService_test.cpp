/*
 * Runs BaseCronService on a clock that the tests move by hand, so a four-hour interval passes in
 * no real time. ScriptedCron takes the result of each run from a queue, and the fixture's helpers
 * advance the clock and wait until the loop sleeps again. That wait matters: time moved before the
 * loop sleeps would wake nobody. Together the tests pin down when a run is due, which runs count
 * towards lastRunTime, and how stopping, starting twice and overlapping runs behave. The last test
 * leaves the manual clock and sleeps on the system one.
 */
#include "Velmora/AppShell/BaseCronService.h"

#include "ManualCronClock.h"
#include "Foundation/Error.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <deque>
#include <functional>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// In seconds, as the service takes it: 14400 is four hours. The clock works in milliseconds, hence
// the second constant.
constexpr double kInterval = 14400;
constexpr auto kIntervalMs = std::chrono::milliseconds(qint64(kInterval * 1000));

// Each run takes the next scripted outcome: answer true/false or throw.
class ScriptedCron : public BaseCronService {
public:
    explicit ScriptedCron(std::shared_ptr<CronClock> clock) : BaseCronService(kInterval, std::move(clock)) {}

    // Used up from the front; once the queue is empty each run answers true.
    std::deque<std::function<bool()>> outcomes;
    int performs = 0;

    // Lets a scripted outcome report a failure from outside the class.
    void failWith(QString message) { reportFailure(std::move(message)); }

    QCoro::Task<bool> perform() override
    {
        // Counted before the outcome is called, so a run that throws is counted too.
        ++performs;
        // Copied out and removed from the queue before it is called: a throwing outcome is then
        // already gone and does not repeat in the next run.
        auto outcome = outcomes.empty() ? std::function<bool()>([] { return true; }) : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();
        co_return outcome();
    }
};

class BaseCronServiceTest : public ::testing::Test {
protected:
    // Declared before the service, which is built from it; members are initialised in this order.
    std::shared_ptr<test::ManualCronClock> clock = std::make_shared<test::ManualCronClock>();
    ScriptedCron service{clock};

    // Lets the loop reach its next sleep.
    void settle() { ASSERT_TRUE(test::spinUntil([&] { return clock->sleeperCount() == 1; })); }
    void tick(std::chrono::milliseconds by)
    {
        clock->advance(by);
        settle();
    }
};

} // namespace

TEST_F(BaseCronServiceTest, RunsAtOnceThenEveryInterval)
{
    service.start();
    // Nothing has turned the event loop yet, so the first run happens inside start() itself.
    EXPECT_EQ(service.performs, 1);
    EXPECT_EQ(service.lastRunTime(), clock->currentDate());
    EXPECT_TRUE(service.hasCronTask());
    settle();
    EXPECT_EQ(clock->lastSleep, kIntervalMs);

    // One second short of the interval: 14399 of 14400 seconds have passed.
    tick(kIntervalMs - 1s);
    EXPECT_EQ(service.performs, 1); // still sleeping
    // The sleep ends after exactly one interval; the run is due ("at least", not "more than").
    clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return service.performs == 2; }));
    EXPECT_EQ(service.lastRunTime(), clock->currentDate());
}

TEST_F(BaseCronServiceTest, AFailedOrUncountedRunKeepsLastRunTime)
{
    service.outcomes = {[]() -> bool { throw Error(QStringLiteral("offline")); }, [] { return false; },
                        [] { return true; }};
    service.start();
    EXPECT_EQ(service.performs, 1);
    EXPECT_FALSE(service.lastRunTime().has_value());
    EXPECT_FALSE(service.isRunning());
    settle();

    // A failed run is not retried early; the loop sleeps a whole interval first.
    tick(kIntervalMs);
    EXPECT_EQ(service.performs, 2);
    EXPECT_FALSE(service.lastRunTime().has_value());

    tick(kIntervalMs);
    EXPECT_EQ(service.performs, 3);
    EXPECT_EQ(service.lastRunTime(), clock->currentDate());
}

// A run fails by throwing or by reporting its failure (the updater's way when
// offline): both write the same line and neither counts; the next run starts clean.
TEST_F(BaseCronServiceTest, AFailureThrownOrReportedIsLoggedAlikeAndDoesNotCount)
{
    // Static, because the message handler is a plain function pointer and its lambda cannot
    // capture anything.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) { lines << line; });
    struct Case {
        const char *name;
        std::function<bool()> outcome;
        bool fails;
    };
    // The order counts: the last case follows a reported failure on the same service, and would
    // fail if that report were still remembered.
    const Case cases[] = {
        {"thrown", []() -> bool { throw Error(QStringLiteral("Could not connect: ünreachable")); }, true},
        {"reported", [this] { service.failWith(QStringLiteral("Could not connect: ünreachable")); return false; }, true},
        {"reported, then true", [this] { service.failWith(QStringLiteral("Could not connect: ünreachable")); return true; },
         true},
        {"true after a reported failure", [] { return true; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // Without a last run the service is due, so runIfNeeded() really runs each case.
        service.setLastRunTime(std::nullopt);
        service.outcomes = {c.outcome};
        test::await(service.runIfNeeded());
        const bool logged = lines.filter(QStringLiteral("Task failed: Could not connect: ünreachable")).size() == 1;
        EXPECT_EQ(logged, c.fails) << lines.join(u'\n').toStdString();
        EXPECT_EQ(service.lastRunTime().has_value(), !c.fails);
        EXPECT_FALSE(service.isRunning());
    }
    // Put back before the test ends, or later messages would still go into this list.
    qInstallMessageHandler(previous);
}

TEST_F(BaseCronServiceTest, StopDuringTheSleepEndsTheLoopWithoutARun)
{
    service.start();
    settle();
    service.stop();
    EXPECT_FALSE(service.hasCronTask());
    clock->advance(kIntervalMs * 3);
    // That nothing happens cannot be waited for, so a loop that survived stop() gets 50 ms to show
    // itself.
    test::spinFor(50ms);
    EXPECT_EQ(service.performs, 1);

    // A new start runs at once only when due: lastRunTime survives stop().
    service.start();
    // The clock is three intervals past the last run, so the new start finds a run due.
    EXPECT_EQ(service.performs, 2);
}

TEST_F(BaseCronServiceTest, StartTwiceMakesOneLoop)
{
    service.start();
    service.start();
    settle();
    tick(kIntervalMs);
    EXPECT_EQ(service.performs, 2);
    // A second loop would show as a second sleeper, even if its runs were skipped as not due.
    EXPECT_EQ(clock->sleeperCount(), 1u);
}

TEST_F(BaseCronServiceTest, AWallClockSetBackSkipsTicksUntilAnIntervalHasPassedAgain)
{
    service.start();
    settle();
    const QDateTime ranAt = *service.lastRunTime();
    // With the last run at T, the date becomes T minus one hour. The first tick reaches T plus
    // three hours, less than an interval, and is skipped; the second reaches T plus seven hours
    // and runs.
    clock->setDate(ranAt.addSecs(-3600));
    tick(kIntervalMs);
    EXPECT_EQ(service.performs, 1);
    tick(kIntervalMs);
    EXPECT_EQ(service.performs, 2);
}

TEST_F(BaseCronServiceTest, RunIfNeededDoesNotOverlapARunInProgress)
{
    // A perform that waits for the test keeps isRunning set across its suspension.
    struct Slow : BaseCronService {
        using BaseCronService::BaseCronService;
        int performs = 0;
        bool release = false;
        QCoro::Task<bool> perform() override
        {
            ++performs;
            while (!release)
                co_await QCoro::sleepFor(1ms);
            co_return true;
        }
    } slow(kInterval, clock);
    // Held in a variable while perform() is suspended, and awaited at the end once release is set.
    auto first = slow.runIfNeeded();
    EXPECT_TRUE(slow.isRunning());
    test::await(slow.runIfNeeded()); // returns at once
    EXPECT_EQ(slow.performs, 1);
    slow.release = true;
    test::await(std::move(first));
    EXPECT_FALSE(slow.isRunning());
}

TEST(BaseCronService, TheBasePerformIsAProgrammingError)
{
    BaseCronService base(60, std::make_shared<test::ManualCronClock>());
    try {
        // The error is thrown inside the task and comes out of await; getting past this line is
        // the failure.
        test::await(base.perform());
        ADD_FAILURE() << "no failure";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Subclass must override perform()"));
    }
}

TEST(BootTimeClock, SleepsAndStopsOnRequest)
{
    auto clock = CronClock::system();
    // An empty stop token: this sleep can only end by itself.
    test::await(clock->sleep(5ms, {}));

    std::stop_source stop;
    // The request comes 10 ms into a one-hour sleep, so the test ends quickly only if the sleep is
    // really cut short.
    QTimer::singleShot(10, [&] { stop.request_stop(); });
    EXPECT_THROW(test::await(clock->sleep(std::chrono::hours(1), stop.get_token())), Cancelled);
}
