#include "Foundation/InterfaceLanguage.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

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
// without a word: every translation still has its text in the sources.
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
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    QFile file(catalogue);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QStringList orphans;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if ((type == u"vanished" || type == u"obsolete") && !xml.readElementText().isEmpty())
                orphans << context + QStringLiteral(": ") + source;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(orphans, QStringList()) << orphans.join(u'\n').toStdString();
}

} // namespace
} // namespace velmora
