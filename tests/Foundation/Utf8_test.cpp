/*
 * Runs one table of byte strings through both the validity check and the repairing decoder. An
 * input counts as valid exactly when its expected output equals it.
 */
#include "Foundation/Utf8.h"

#include <gtest/gtest.h>

using namespace velmora;

// One U+FFFD per maximal malformed subpart, as the web platform decodes.
TEST(Utf8, MalformedSequencesBecomeReplacementCharacters)
{
    const QByteArray r = "\xEF\xBF\xBD";
    // E2 82 is the start of a three-byte character, so it gives one replacement. C0 can start
    // nothing, so C0 AF gives two.
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"plain ascii text, longer than a word", "plain ascii text, longer than a word"},
        {"caf\xC3\xA9 \xF0\x9F\x99\x82 \xE6\x97\xA5", "caf\xC3\xA9 \xF0\x9F\x99\x82 \xE6\x97\xA5"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xE2\x82", r},
        {"\xE2\x82" "a", r + "a"},
        {"\xF0\x9F\x98", r},
        {"\xC0\xAF", r + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xF0\x80\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"12345678\x80" "12345678", "12345678" + r + "12345678"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toHex().toStdString());
        EXPECT_EQ(utf8::isValid(c.in), c.in == c.out);
        EXPECT_EQ(utf8::withReplacements(c.in), c.out);
        // Repaired text must itself pass the check.
        EXPECT_TRUE(utf8::isValid(utf8::withReplacements(c.in)));
    }
}
