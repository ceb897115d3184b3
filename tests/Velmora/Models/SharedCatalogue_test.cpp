// The application's capability and pricing services start from the cached
// catalogue, read once for the whole process. This must be the first use of
// the shared services in this test program.
#include "Velmora/AppShell/ModelUpdaterService.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Models/ModelPricingService.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace velmora;

TEST(SharedCatalogue, BothServicesTakeTheOneCachedCatalogue)
{
    test::TempDir cache;
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const QString path = ModelUpdaterService::defaultCacheFilePath();
    ASSERT_TRUE(path.startsWith(cache.path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"openai":{"id":"openai","name":"OpenAI","models":{
        "gpt-4o":{"id":"gpt-4o","name":"GPT-4o","tool_call":true,"cost":{"input":2.5,"output":10}}}}})");
    file.close();

    ModelCapabilityService &capabilities = ModelCapabilityService::shared();
    EXPECT_EQ(capabilities.providers().size(), 3);
    EXPECT_EQ(capabilities.supports(QStringLiteral("gpt-4o"), ModelCapabilityName::toolCall), true);

    // The file is not read a second time: the pricing service finds the same catalogue.
    ASSERT_TRUE(QFile::remove(path));
    ModelPricingService &pricing = ModelPricingService::shared();
    ASSERT_EQ(pricing.providers().size(), 1);
    EXPECT_EQ(pricing.providers().first()->pricing(QStringLiteral("openai"), QStringLiteral("gpt-4o"))->output, 10.0);
    EXPECT_EQ(&ModelCapabilityService::shared(), &capabilities);
    qputenv("XDG_CACHE_HOME", cacheBefore);
}
