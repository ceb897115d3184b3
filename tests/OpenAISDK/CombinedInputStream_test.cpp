// The combined input stream's statuses and return values, member by member.
#include "OpenAISDK/CombinedInputStream.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace velmora;
using Status = InputStream::Status;

namespace {

// A member whose reads fail after it has given its bytes.
class FailingStream : public InputStream {
public:
    Status streamStatus() const override { return m_status; }
    std::optional<QString> streamError() const override { return m_error; }
    // The counters let a test see how often the combined stream opens or closes a member; opening
    // itself succeeds, so the failure shows up only at the first read.
    void open() override { m_status = Status::open; ++opened; }
    void close() override
    {
        m_status = Status::closed;
        ++closed;
    }
    qint64 read(char *, qint64) override
    {
        m_status = Status::error;
        m_error = QStringLiteral("disk gone");
        return -1;
    }
    bool hasBytesAvailable() const override { return false; }
    int opened = 0;
    int closed = 0;

private:
    Status m_status = Status::notOpen;
    std::optional<QString> m_error;
};

std::shared_ptr<InputStream> bytes(qsizetype n, char c = 'x')
{
    return std::make_shared<DataInputStream>(QByteArray(n, c));
}

} // namespace

TEST(CombinedInputStream, ReadsMemberByMemberNeverMixingTwo)
{
    auto first = bytes(10, 'a');
    auto empty = bytes(0);
    auto last = bytes(5, 'c');
    // The empty member in the middle checks that a member with no bytes is passed over and not
    // taken for the end.
    CombinedInputStream stream({first, empty, last});
    char buffer[100];
    EXPECT_EQ(stream.read(buffer, 100), -1) << "a read before open";
    EXPECT_EQ(stream.streamStatus(), Status::notOpen);

    stream.open();
    EXPECT_EQ(stream.streamStatus(), Status::open);
    EXPECT_EQ(first->streamStatus(), Status::open);
    EXPECT_EQ(empty->streamStatus(), Status::notOpen) << "members open when reading reaches them";

    // The buffer has room for all 15 bytes, yet the read returns 10: one call never joins bytes
    // from two members.
    EXPECT_EQ(stream.read(buffer, 100), 10);
    EXPECT_EQ(QByteArray(buffer, 10), QByteArray(10, 'a'));
    EXPECT_TRUE(stream.hasBytesAvailable()) << "the used-up member is current but another follows";
    // Within this single call the finished first member is closed, the empty one is opened and
    // closed, and the last one supplies 5 bytes. The caller sees no 0 in between, because 0 would
    // mean the end.
    EXPECT_EQ(stream.read(buffer, 100), 5);
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray(5, 'c'));
    EXPECT_EQ(first->streamStatus(), Status::closed);
    EXPECT_EQ(empty->streamStatus(), Status::closed);
    EXPECT_EQ(stream.currentIndex(), 2);
    EXPECT_FALSE(stream.hasBytesAvailable()) << "the last member is current and has nothing";
    // The end is reported once as 0, and that read is what moves the status to atEnd; having taken
    // the last byte was not enough.
    EXPECT_EQ(stream.read(buffer, 100), 0);
    EXPECT_EQ(stream.streamStatus(), Status::atEnd);
    EXPECT_EQ(stream.read(buffer, 100), -1) << "after the end: -1, not 0";
    EXPECT_EQ(stream.streamError(), std::nullopt);
}

TEST(CombinedInputStream, SmallReadsAndEdgeStates)
{
    CombinedInputStream stream({bytes(3, 'a'), bytes(2, 'b')});
    stream.open();
    char buffer[2];
    QByteArray got;
    // With a buffer of 2 and members of 3 and 2 bytes, the reads return 2, 1, 2 and then 0. A
    // short read therefore does not mean the end.
    for (qint64 n; (n = stream.read(buffer, 2)) > 0;)
        got.append(buffer, n);
    EXPECT_EQ(got, "aaabb");

    CombinedInputStream none({});
    // With no members, opening goes straight to atEnd, so even the first read gives -1 and the
    // single 0 is never seen.
    none.open();
    EXPECT_EQ(none.streamStatus(), Status::atEnd);
    EXPECT_EQ(none.read(buffer, 2), -1);
    EXPECT_FALSE(none.hasBytesAvailable());

    auto unread = bytes(4);
    auto partly = bytes(4);
    CombinedInputStream closing({partly, unread});
    closing.open();
    // Two of the four bytes are taken, so close meets one half-read member and one that was never
    // opened.
    EXPECT_EQ(closing.read(buffer, 2), 2);
    closing.close();
    EXPECT_EQ(closing.streamStatus(), Status::closed);
    EXPECT_EQ(partly->streamStatus(), Status::closed);
    EXPECT_EQ(unread->streamStatus(), Status::closed) << "close closes the unread members too";
    closing.open();
    EXPECT_EQ(closing.streamStatus(), Status::closed) << "a closed stream is not reopened";
    EXPECT_EQ(closing.read(buffer, 2), -1);
}

TEST(CombinedInputStream, AMembersErrorEndsReading)
{
    auto failing = std::make_shared<FailingStream>();
    CombinedInputStream stream({bytes(3), failing, bytes(3)});
    stream.open();
    char buffer[16];
    // The healthy first member delivers its bytes before the error is met; the failure belongs to
    // the next call.
    EXPECT_EQ(stream.read(buffer, 16), 3);
    EXPECT_EQ(stream.read(buffer, 16), -1);
    EXPECT_EQ(stream.streamStatus(), Status::error);
    // The member's own error text is passed on unchanged.
    EXPECT_EQ(stream.streamError(), "disk gone");
    EXPECT_EQ(failing->opened, 1);
    // The error is lasting: a further read does not skip ahead to the healthy third member.
    EXPECT_EQ(stream.read(buffer, 16), -1);
}
