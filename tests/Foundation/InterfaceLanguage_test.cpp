#include "Foundation/InterfaceLanguage.h"

#include "support/CatalogueLookups.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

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

// A text changed in the code but not in the catalogue loses its translation
// without a word: every translation still has its text in the sources, and
// every tr() has a context lupdate can tell.
TEST(InterfaceLanguage, EveryTranslationStillHasItsText)
{
    test::TempDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("velmora_zh_CN.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/translations/velmora_zh_CN.ts"), catalogue));
    QFile::setPermissions(catalogue, QFile::ReadOwner | QFile::WriteOwner);
    const QString sources = QStringLiteral(VELMORA_SOURCE_DIR "/src");
    QProcess lupdate;
    lupdate.start(QStringLiteral(VELMORA_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-I"),
                   sources, sources, QStringLiteral("-ts"), catalogue});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    const QString warnings = QString::fromUtf8(lupdate.readAllStandardError());
    ASSERT_EQ(lupdate.exitCode(), 0) << warnings.toStdString();
    // A tr() of no class that declares its context (a free helper in a
    // namespace) is filed under the namespace, which no lookup asks for.
    EXPECT_FALSE(warnings.contains(QLatin1String("lacks Q_OBJECT macro"))) << warnings.toStdString();

    const QList<test::CatalogueMessage> messages = test::readCatalogue(catalogue);
    ASSERT_FALSE(messages.isEmpty());
    QStringList orphans;
    for (const test::CatalogueMessage &message : messages) {
        if ((message.type == u"vanished" || message.type == u"obsolete") && !message.translation.isEmpty())
            orphans << message.context + QStringLiteral(": ") + message.source;
    }
    EXPECT_EQ(orphans, QStringList()) << orphans.join(u'\n').toStdString();
}

} // namespace
} // namespace velmora
