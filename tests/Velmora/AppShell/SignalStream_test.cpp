/*
 * Checks that a Qt signal can be read as a stream of values, and that an image can be encoded as
 * JPEG. Emissions are buffered in a channel until they are read. The stream ends when the sender
 * is destroyed, and dropping the channel ends the subscription from the other side.
 */
#include "Velmora/AppShell/ImageHelpers.h"
#include "Velmora/AppShell/SignalStream.h"

#include "TestRow.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

using namespace velmora;

namespace {

using Row = test::TestRow;

// Reads until next() gives no value, which marks the end. The channel is taken by value so that
// the coroutine owns it while suspended.
template<typename T>
QCoro::Task<std::vector<T>> drain(EventChannel<T> channel)
{
    std::vector<T> values;
    while (auto v = co_await channel.next())
        values.push_back(*v);
    co_return values;
}

} // namespace

TEST(SignalStream, DeliversBufferedValuesThenTheSendersEnd)
{
    // On the heap so that the test can destroy the sender while the stream is still open.
    auto row = new Row;
    auto titles = signalStream(row, &Row::renamed);
    Q_EMIT row->renamed(QStringLiteral("a"));
    Q_EMIT row->renamed(QStringLiteral("b"));
    delete row; // ends the stream after what was already sent
    EXPECT_EQ(test::await(drain(std::move(titles))), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(SignalStream, KeepsOnlyTheNewestWithThatPolicyAndDisconnectsWhenDropped)
{
    Row row;
    int terminations = 0;
    {
        // With room for one value, five emissions leave one to read. The callback runs once, when
        // the channel goes out of scope.
        auto changes = signalStream(&row, &Row::changed, BufferPolicy::newest(1), [&] { ++terminations; });
        for (int i = 0; i < 5; ++i)
            Q_EMIT row.changed();
        EXPECT_TRUE(changes.tryNext().has_value());
        EXPECT_FALSE(changes.tryNext().has_value());
    }
    EXPECT_EQ(terminations, 1);
    Q_EMIT row.changed(); // nobody listens any more: nothing happens
    EXPECT_EQ(terminations, 1);
}

TEST(ImageHelpers, JpegData)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QByteArray jpeg = jpegData(image);
    ASSERT_FALSE(jpeg.isEmpty());
    // Every JPEG file begins with these two bytes.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_TRUE(jpegData(QImage()).isEmpty());
}
