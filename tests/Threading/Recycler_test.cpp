// Storage reuse. Also run under ThreadSanitizer (make tsan): there, writing
// into storage that another thread has just read is a race unless the reuse
// synchronises with that thread letting go of it.
#include "Foundation/Recycler.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <thread>

using namespace velmora;

namespace {

// Word by word: the sanitizer overlooks some races between single-byte accesses.
constexpr std::uint64_t wordOf(char c)
{
    return std::uint64_t(std::uint8_t(c)) * 0x0101010101010101ull;
}

int wordsEqualTo(const QByteArray &bytes, char c)
{
    int same = 0;
    for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.constData() + at, sizeof word);
        same += word == wordOf(c);
    }
    return same;
}

void fillWords(QByteArray &bytes, char c)
{
    const std::uint64_t word = wordOf(c);
    for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8)
        std::memcpy(bytes.data() + at, &word, sizeof word);
}

} // namespace

TEST(RecyclerTest, StorageStillHeldIsNeverRefilled)
{
    Recycler<QByteArray> recycler(2);
    QByteArray &first = recycler.acquire(16);
    first = "held";
    const QByteArray held = first;
    QByteArray &second = recycler.acquire(16);
    second = "next";
    QByteArray &third = recycler.acquire(16); // the oldest is still held
    third = "third";
    EXPECT_EQ(held, "held");
    EXPECT_NE(third.constData(), held.constData());
}

TEST(RecyclerTest, StorageReadOnAnotherThreadIsRefilledAfterItsLastHolderLetsGo)
{
    Recycler<QByteArray> recycler(1);
    for (int round = 0; round < 100; ++round) {
        const char value = char('a' + round % 26);
        QByteArray &kept = recycler.acquire(64);
        kept.resize(64);
        fillWords(kept, value);
        const char *storage = kept.constData();
        // The reader tells this thread it is done only by dropping its copy.
        std::thread reader([copy = QByteArray(kept), value]() mutable {
            EXPECT_EQ(wordsEqualTo(copy, value), 8);
            copy = QByteArray();
        });
        while (!kept.isDetached())
            std::this_thread::yield();
        QByteArray &again = recycler.acquire(64);
        EXPECT_EQ(again.constData(), storage);
        fillWords(again, '#');
        reader.join();
    }
}
