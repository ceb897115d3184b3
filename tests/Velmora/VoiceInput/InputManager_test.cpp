// The input manager's edits, in order, through an insertion strategy that
// records them.
#include "support/Await.h"

#include "Velmora/VoiceInput/InputManager.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Keeps insertions and deletions in one list in call order, so a test compares both the kind of
// each edit and its place. Neither coroutine ever suspends, so this class adds no waiting of its
// own to a test.
class RecordingInsertion : public TextInsertionProtocol {
public:
    std::vector<QString> edits; // "<" for a backspace
    int finishedCalls = 0;
    void insert(const QString &text) override { edits.push_back(text); }
    QCoro::Task<void> deleteBackward() override
    {
        edits.push_back(QStringLiteral("<"));
        co_return;
    }
    QCoro::Task<void> finished() override
    {
        ++finishedCalls;
        co_return;
    }
};

TEST(InputManager, TurnsEachVersionIntoTheEditsFromTheLastOne)
{
    auto insertion = std::make_shared<RecordingInsertion>();
    InputManager manager(insertion, 1ms);
    struct Step {
        QString text;
        std::vector<QString> edits;
    };
    // Each step starts from the text the step before it left, so the order of rows matters. From
    // "hello" to "help" the shared start is "hel": two deletions, then "p". The last row removes
    // the eight characters of " it's\nok" and leaves the emoji in front of them whole.
    const Step steps[] = {
        {QString(), {}},
        {QStringLiteral("hello"), {QStringLiteral("hello")}},
        {QStringLiteral("help"), {QStringLiteral("<"), QStringLiteral("<"), QStringLiteral("p")}},
        {QStringLiteral("help"), {}},
        {QStringLiteral("help \U0001F600 it's\nok"), {QStringLiteral(" \U0001F600 it's\nok")}},
        {QStringLiteral("help \U0001F600"), std::vector<QString>(8, QStringLiteral("<"))},
    };
    for (const Step &step : steps) {
        insertion->edits.clear();
        test::await(manager.process(step.text));
        EXPECT_EQ(insertion->edits, step.edits) << step.text.toStdString();
    }
}

TEST(InputManager, AStopSkipsThePausesButNoEdit)
{
    auto insertion = std::make_shared<RecordingInsertion>();
    InputManager manager(insertion, 10s);
    std::stop_source stop;
    // The stop is requested before the first call, so both calls run with a token that is already
    // stopped.
    stop.request_stop();
    // Ten seconds a pause: only skipped pauses let this end in time.
    test::await(manager.process(QStringLiteral("abc"), stop.get_token()), 5s);
    // "abc" and "x" share no start, so three deletions come before the insertion. The second call
    // still works from the full "abc", which shows that the stopped first call recorded its text.
    test::await(manager.process(QStringLiteral("x"), stop.get_token()), 5s);
    EXPECT_EQ(insertion->edits, (std::vector<QString>{QStringLiteral("abc"), QStringLiteral("<"), QStringLiteral("<"),
                                                      QStringLiteral("<"), QStringLiteral("x")}));
    EXPECT_EQ(insertion->finishedCalls, 2);
}

TEST(InputManager, ServesOverlappingCallsOneAfterAnother)
{
    auto insertion = std::make_shared<RecordingInsertion>();
    InputManager manager(insertion, 5ms);
    // Both tasks exist before either is awaited. The second must compare with "ab" and add only
    // "c"; working from the empty text it would insert "abc" again.
    QCoro::Task<> first = manager.process(QStringLiteral("ab"));
    QCoro::Task<> second = manager.process(QStringLiteral("abc"));
    test::await(std::move(first));
    test::await(std::move(second));
    EXPECT_EQ(insertion->edits, (std::vector<QString>{QStringLiteral("ab"), QStringLiteral("c")}));
}

} // namespace
} // namespace velmora
