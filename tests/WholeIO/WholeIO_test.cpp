// Whole reads and writes over real pipes: one that does not block and fills
// while its reader is slow, one whose writer stops early, one whose reader
// went away.
#include "WholeIO/WholeIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace velmora;

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (read >= 0)
            ::close(std::exchange(read, -1));
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(std::exchange(write, -1));
    }
};

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Far more than a pipe holds (64 KiB), every byte telling its place.
std::string manyBytes()
{
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

} // namespace

// Both ends set not to block, the reader slower than the writer: each side
// waits for the other, and the bytes arrive whole and in order.
TEST(WholeIO, ANonBlockingPipeCarriesEverythingPastItsRoom)
{
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    setNonBlocking(pipe.read);
    setNonBlocking(pipe.write);
    const std::string sent = manyBytes();
    std::string received(sent.size(), '\0');
    bool read = false;
    std::thread reader([&] {
        // In pieces, a moment apart: the pipe fills meanwhile.
        for (std::size_t at = 0; at < received.size(); at += 100000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            read = readWhole(pipe.read, received.data() + at, std::min<std::size_t>(100000, received.size() - at));
            if (!read)
                break;
        }
    });
    EXPECT_TRUE(writeWhole(pipe.write, sent.data(), sent.size()));
    reader.join();
    EXPECT_TRUE(read);
    EXPECT_TRUE(received == sent);
}

// The end of the input before the bytes asked for: false, with what came.
TEST(WholeIO, AReadEndsFalseAtTheEndOfTheInput)
{
    Pipe pipe;
    ASSERT_TRUE(writeWhole(pipe.write, "abc", 3));
    pipe.closeWrite();
    char bytes[8] = {};
    EXPECT_FALSE(readWhole(pipe.read, bytes, sizeof bytes));
    EXPECT_EQ(std::string(bytes), "abc");

    Pipe empty;
    empty.closeWrite();
    EXPECT_FALSE(readWhole(empty.read, bytes, 1));
    EXPECT_TRUE(readWhole(empty.read, bytes, 0)) << "nothing asked, nothing missing";
}

// A reader that went away (SIGPIPE ignored, as a program that handles the
// broken pipe itself has it): the write stops, false, and does not spin.
TEST(WholeIO, AWriteStopsFalseOnceItsReaderWentAway)
{
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    for (const bool blocking : {true, false}) {
        SCOPED_TRACE(blocking ? "blocking" : "not blocking");
        Pipe pipe;
        if (!blocking)
            setNonBlocking(pipe.write);
        pipe.closeRead();
        const std::string sent = manyBytes();
        EXPECT_FALSE(writeWhole(pipe.write, sent.data(), sent.size()));
    }
    ::signal(SIGPIPE, previous);
}

// A signal whose handler does not restart calls (SA_RESTART off) cuts the
// write short while the pipe is full: the write goes on, and the reader gets
// every byte once.
TEST(WholeIO, AWriteCutShortBySignalsGoesOn)
{
    struct sigaction handler {};
    handler.sa_handler = [](int) {};
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);
    Pipe pipe;
    const std::string sent = manyBytes();
    bool written = false;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        written = writeWhole(pipe.write, sent.data(), sent.size());
        done = true;
    });
    // Signals while it waits on the full pipe, then the reader drains it.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::pthread_kill(writer.native_handle(), SIGUSR1);
    }
    std::string received(sent.size(), '\0');
    std::size_t at = 0;
    while (at < received.size()) {
        const std::size_t piece = std::min<std::size_t>(50000, received.size() - at);
        ASSERT_TRUE(readWhole(pipe.read, received.data() + at, piece));
        at += piece;
        if (!done)
            ::pthread_kill(writer.native_handle(), SIGUSR1);
    }
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == sent);
}
