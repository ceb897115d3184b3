#include "Foundation/InterfaceLanguage.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(InterfaceLanguage, FirstLanguageWithACatalogueWins)
{
    struct Case {
        QStringList languages;
        const char *catalogue;
    };
    const Case cases[] = {
        {{"en"}, "en"},
        {{"en_GB", "zh_CN"}, "en"},
        {{"zh_CN"}, "zh_CN"},
        {{"zh-Hans-CN", "en"}, "zh_CN"},
        {{"de", "fr_FR", "zh_SG"}, "zh_CN"},
        {{"zh_TW", "en"}, "en"}, // traditional script: not the simplified texts
        {{"ja", "de"}, "en"},
        {{"C"}, "en"},
        {{}, "en"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(interfaceCatalogue(c.languages), QLatin1String(c.catalogue)) << c.languages.join(u',').toStdString();
}

} // namespace
} // namespace velmora
