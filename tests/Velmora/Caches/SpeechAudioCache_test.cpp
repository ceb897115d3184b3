/*
 * Checks that speech audio is absent before a store, that a second store under one key replaces
 * the first, and that the shared cache is one object.
 */
#include "Foundation/TextDigest.h"
#include "Velmora/Caches/SpeechAudioCache.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(SpeechAudioCacheTest, StoresUnderDigestKeysAndReplaces)
{
    SpeechAudioCache cache;
    const QString key = md5Hex(QStringLiteral("Hello") + QStringLiteral("en-US-AvaNeural"));
    EXPECT_FALSE(cache.audio(key));
    cache.store(key, "first");
    cache.store(key, "second");
    EXPECT_EQ(cache.audio(key), QByteArray("second"));
    EXPECT_EQ(cache.count(), 1);
    // Two calls must give the same address.
    EXPECT_EQ(&speechAudioCache(), &speechAudioCache());
}

} // namespace
