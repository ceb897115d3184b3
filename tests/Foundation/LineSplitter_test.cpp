/*
 * Checks that LineSplitter yields the same lines however its input is cut into chunks, and that a
 * line over the byte limit is an error. Chunks go in through feed, which passes finished lines to
 * a callback, and finish hands over a last line that had no break.
 */
#include "Foundation/LineSplitter.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace velmora;

namespace {

// The cuts are ascending offsets into the input: {2, 5} on 8 bytes feeds bytes 0-1, 2-4 and 5-7.
// Lines are decoded inside the callback, so no view is kept after it returns.
QStringList splitInPieces(const QByteArray &input, const std::vector<qsizetype> &cuts)
{
    LineSplitter splitter;
    QStringList lines;
    auto collect = [&](QByteArrayView line) { lines << LineSplitter::decode(line); };
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        splitter.feed(QByteArrayView(input).sliced(from, cut - from), collect);
        from = cut;
    }
    splitter.feed(QByteArrayView(input).sliced(from), collect);
    splitter.finish(collect);
    return lines;
}

} // namespace

TEST(LineSplitter, SameLinesWholeAndAtEverySplitPoint)
{
    // Mixed breaks, an empty line, multi-byte UTF-8 (é, 😀), raw U+2028/U+2029/U+0085
    // inside a JSON-ish line, and a final line without a break.
    const QByteArray fixture = QByteArray("data: {\"a\":\"h\xc3\xa9llo\"}\r\n")
        + "\r\n"
        + "data: \xf0\x9f\x98\x80 smile\r"
        + "line\xe2\x80\xa8same\xe2\x80\xa9line\xc2\x85still\n"
        + "cr then lf split\r\n"
        + "\n"
        + "tail without break";
    const QStringList expected = {
        QString::fromUtf8("data: {\"a\":\"h\xc3\xa9llo\"}"),
        QString(),
        QString::fromUtf8("data: \xf0\x9f\x98\x80 smile"),
        QString::fromUtf8("line\xe2\x80\xa8same\xe2\x80\xa9line\xc2\x85still"),
        QStringLiteral("cr then lf split"),
        QString(),
        QStringLiteral("tail without break"),
    };
    EXPECT_EQ(splitInPieces(fixture, {}), expected);
    // Some cuts fall between \r and \n, which must not add an empty line, and others inside a
    // multi-byte character, which must not garble it.
    for (qsizetype cut = 1; cut < fixture.size(); ++cut)
        ASSERT_EQ(splitInPieces(fixture, {cut}), expected) << "split at " << cut;
    std::vector<qsizetype> everyByte;
    for (qsizetype i = 1; i < fixture.size(); ++i)
        everyByte.push_back(i);
    EXPECT_EQ(splitInPieces(fixture, everyByte), expected);
}

TEST(LineSplitter, BreakTable)
{
    struct Case {
        const char *input;
        QStringList lines;
    };
    // "\r\n" is one break but "\n\r" is two. Empty input has no lines at all, not one empty line.
    const Case cases[] = {
        {"", {}},
        {"\n", {QString()}},
        {"\r\n", {QString()}},
        {"\r\r", {QString(), QString()}},
        {"\n\r", {QString(), QString()}},
        {"a\r\n\r\nb", {"a", QString(), "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitInPieces(QByteArray(c.input), {}), c.lines) << c.input;
}

TEST(LineSplitter, LineOverTheLimitInOneChunkFails)
{
    LineSplitter splitter(16);
    int lines = 0;
    auto count = [&](QByteArrayView) { ++lines; };
    splitter.feed("short\n", count);
    // This line is 19 bytes against a limit of 16. Its break arrives in the same chunk, and it
    // must still be refused, not delivered.
    EXPECT_THROW(splitter.feed("0123456789abcdefXYZ\n", count), LineTooLongError);
    EXPECT_EQ(lines, 1);
}

TEST(LineSplitter, LimitCountsBytesAcrossChunks)
{
    LineSplitter splitter(16);
    auto ignore = [](QByteArrayView) {};
    splitter.feed("0123456789", ignore);
    // Each chunk fits alone, but together they make 20 bytes without a break. The failure also has
    // to empty the buffer, or the next line would start with leftovers.
    EXPECT_THROW(splitter.feed("0123456789", ignore), LineTooLongError);
    EXPECT_EQ(splitter.bufferedBytes(), 0);
    // Usable again after the failure.
    QStringList lines;
    splitter.feed("ok\n", [&](QByteArrayView l) { lines << LineSplitter::decode(l); });
    EXPECT_EQ(lines, QStringList{"ok"});
}

TEST(LineSplitter, InvalidUtf8BecomesReplacementCharacter)
{
    // The literal is in two parts because \xff followed directly by b would be read as one longer
    // hex escape.
    EXPECT_EQ(LineSplitter::decode("a\xff" "b"), QString::fromUtf8("a\xef\xbf\xbd" "b"));
}
