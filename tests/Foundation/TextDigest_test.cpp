// md5Hex against the test suite of RFC 1321, and the text it hashes.

#include "Foundation/TextDigest.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(TextDigestTest, MatchesTheReferenceDigests)
{
    // The 62-character row leaves no room in its 64-byte block for the padding and length, so a
    // second block is needed; the 80-character row has text in two blocks.
    const struct {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(md5Hex(QString::fromUtf8(c.text)), QString::fromLatin1(c.digest)) << c.text;
}

TEST(TextDigestTest, HashesTheWholeTextAsStored)
{
    // Code that stopped at the first NUL would hash only "a" and give the same digest as the text
    // on the next line.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_NE(md5Hex(withNul), md5Hex(QStringLiteral("a")));
    EXPECT_EQ(md5Hex(withNul).size(), 32);
    // Both texts show the same letter, one as a single code point and one as e plus a combining
    // accent, and must hash differently.
    EXPECT_NE(md5Hex(QStringLiteral("\u00e9")), md5Hex(QStringLiteral("e\u0301"))) << "no normalization";
}

} // namespace
