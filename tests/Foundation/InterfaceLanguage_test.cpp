#include "Foundation/InterfaceLanguage.h"

#include "support/CatalogueLookups.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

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

// The catalogue as the build's update leaves it: the texts of every source
// file gathered into a copy of it, by the same lupdate with the same options.
struct RefreshedCatalogue {
    int exitCode = -1;
    QString warnings;
    QList<test::CatalogueMessage> messages;
};

const RefreshedCatalogue &refreshedCatalogue()
{
    static const RefreshedCatalogue refreshed = [] {
        RefreshedCatalogue result;
        test::TempDir dir;
        const QString catalogue = dir.filePath(QStringLiteral("velmora_zh_CN.ts"));
        if (!QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/translations/velmora_zh_CN.ts"), catalogue))
            return result;
        QFile::setPermissions(catalogue, QFile::ReadOwner | QFile::WriteOwner);
        const QString sources = QStringLiteral(VELMORA_SOURCE_DIR "/src");
        QProcess lupdate;
        lupdate.start(QStringLiteral(VELMORA_LUPDATE),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                       QStringLiteral("-I"), sources, sources, QStringLiteral("-ts"), catalogue});
        if (!lupdate.waitForFinished(120000))
            return result;
        result.exitCode = lupdate.exitCode();
        result.warnings = QString::fromUtf8(lupdate.readAllStandardError());
        result.messages = test::readCatalogue(catalogue);
        return result;
    }();
    return refreshed;
}

bool gone(const test::CatalogueMessage &message)
{
    return message.type == u"vanished" || message.type == u"obsolete";
}

QString nameOf(const test::CatalogueMessage &message)
{
    return message.context + QStringLiteral(": ") + message.source;
}

// A text changed in the code but not in the catalogue loses its translation
// without a word: every translation still has its text in the sources, and
// every tr() has a context lupdate can tell.
TEST(InterfaceLanguage, EveryTranslationStillHasItsText)
{
    const RefreshedCatalogue &catalogue = refreshedCatalogue();
    ASSERT_EQ(catalogue.exitCode, 0) << catalogue.warnings.toStdString();
    // A tr() of no class that declares its context (a free helper in a
    // namespace) is filed under the namespace, which no lookup asks for.
    EXPECT_FALSE(catalogue.warnings.contains(QLatin1String("lacks Q_OBJECT macro")))
        << catalogue.warnings.toStdString();

    ASSERT_FALSE(catalogue.messages.isEmpty());
    QStringList orphans;
    for (const test::CatalogueMessage &message : catalogue.messages) {
        if (gone(message) && !message.translation.isEmpty())
            orphans << nameOf(message);
    }
    EXPECT_EQ(orphans, QStringList()) << orphans.join(u'\n').toStdString();
}

// A text without a finished translation shows in English in a Chinese
// interface: every text of the sources, those added since the catalogue was
// last updated too, has one, and each of its plural forms is filled in.
TEST(InterfaceLanguage, EveryTextOfTheSourcesIsTranslated)
{
    const RefreshedCatalogue &catalogue = refreshedCatalogue();
    ASSERT_EQ(catalogue.exitCode, 0) << catalogue.warnings.toStdString();
    ASSERT_FALSE(catalogue.messages.isEmpty());
    QStringList untranslated;
    for (const test::CatalogueMessage &message : catalogue.messages) {
        if (gone(message))
            continue;
        const bool empty = message.translation.trimmed().isEmpty()
                           || std::any_of(message.forms.cbegin(), message.forms.cend(),
                                          [](const QString &form) { return form.trimmed().isEmpty(); });
        if (message.type == u"unfinished" || empty)
            untranslated << nameOf(message);
    }
    EXPECT_EQ(untranslated, QStringList()) << untranslated.size() << " untranslated:\n"
                                           << untranslated.join(u'\n').toStdString();
}

// A sentence glued from pieces in the code keeps the English order in every
// language ("Error from " + a name reads "错误来自 OpenAI" where Chinese puts
// the name first): no text begins or ends with a space, the name or number
// goes into a %1 of one text instead.
TEST(InterfaceLanguage, NoTextIsAPieceOfASentence)
{
    const RefreshedCatalogue &catalogue = refreshedCatalogue();
    ASSERT_EQ(catalogue.exitCode, 0) << catalogue.warnings.toStdString();
    ASSERT_FALSE(catalogue.messages.isEmpty());
    QStringList pieces;
    for (const test::CatalogueMessage &message : catalogue.messages) {
        if (!gone(message) && message.source != message.source.trimmed())
            pieces << nameOf(message).replace(u'\n', QStringLiteral("\\n"));
    }
    EXPECT_EQ(pieces, QStringList()) << pieces.join(u'\n').toStdString();
}

// A text filed under one context and looked up under another is never
// translated (a table of labels filed under "SettingsTabs" and looked up by
// the tr() of velmora::SettingsTabs): every context the sources file texts
// under by name is one a lookup asks for, and every context the sources look
// texts up in by name is one the catalogue has.
TEST(InterfaceLanguage, EveryContextTheSourcesNameIsTheOneTheyLookUpIn)
{
    static const QRegularExpression filedUnder(QStringLiteral("QT_TRANSLATE_N?_?NOOP3?\\(\\s*\"([^\"]+)\""));
    static const QRegularExpression askedIn(
        QStringLiteral("(?:\\btranslate|\\bqsTranslate)\\(\\s*\"([^\"]+)\"|Q_DECLARE_TR_FUNCTIONS\\(\\s*([\\w:]+)\\s*\\)"));
    QMap<QString, QString> filed; // context -> the first file filing a text under it
    QMap<QString, QString> asked; // context -> the first file looking a text up in it
    QSet<QString> files;          // QML and script files: their qsTr() asks in their own name
    QDirIterator sources(QStringLiteral(VELMORA_SOURCE_DIR "/src"),
                         {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile file(sources.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        const QString name = QFileInfo(file.fileName()).fileName();
        if (!name.endsWith(QLatin1String(".cpp")) && !name.endsWith(QLatin1String(".h")))
            files.insert(QFileInfo(name).completeBaseName());
        for (auto it = filedUnder.globalMatch(text); it.hasNext();)
            filed.insert(it.next().captured(1), name);
        for (auto it = askedIn.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            asked.insert(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1), name);
        }
    }
    ASSERT_FALSE(filed.isEmpty());
    ASSERT_FALSE(asked.isEmpty());

    QStringList neverAsked;
    for (auto it = filed.cbegin(); it != filed.cend(); ++it) {
        // A class's tr() asks in the class's full name, "velmora::Name".
        if (!asked.contains(it.key()) && !files.contains(it.key()) && !it.key().contains(QLatin1String("::")))
            neverAsked << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    }
    EXPECT_EQ(neverAsked, QStringList()) << "filed under a context no lookup asks in:\n"
                                         << neverAsked.join(u'\n').toStdString();

    QSet<QString> contexts;
    for (const test::CatalogueMessage &message :
         test::readCatalogue(QStringLiteral(VELMORA_SOURCE_DIR "/translations/velmora_zh_CN.ts")))
        contexts.insert(message.context);
    QStringList unknown;
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        if (!contexts.contains(it.key()) && it.key() != QLatin1String(test::kApplicationTable))
            unknown << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    }
    EXPECT_EQ(unknown, QStringList()) << "looked up in a context the catalogue does not have:\n"
                                      << unknown.join(u'\n').toStdString();
}

// What the code fills in or the text engine reads in a text: its place
// markers (%1, %L2, %n), its rich-text tags, its Markdown emphasis and
// whether it carries a keyboard accelerator.
QStringList markersOf(const QString &text)
{
    static const QRegularExpression markers(
        QStringLiteral("%L?\\d+|%n|</?[a-z]+[^>]*>|\\*\\*|`|&(?!amp;|lt;|gt;|quot;|apos;|#)[^\\s&]"));
    QStringList found;
    for (auto it = markers.globalMatch(text); it.hasNext();) {
        const QString marker = it.next().captured();
        // An accelerator is the same key whatever the letter it marks.
        found << (marker.startsWith(u'&') ? QStringLiteral("&") : marker);
    }
    found.sort();
    return found;
}

TEST(InterfaceLanguage, MarkersOfTheTextsAreKeptByTheirTranslations)
{
    EXPECT_EQ(markersOf(QStringLiteral("Error from %1(%2)")), (QStringList{"%1", "%2"}));
    EXPECT_EQ(markersOf(QStringLiteral("Press **%1** to <b>start</b> &File")),
              (QStringList{"%1", "&", "**", "**", "</b>", "<b>"}));
    EXPECT_EQ(markersOf(QStringLiteral("Chat & Edit")), QStringList());

    const RefreshedCatalogue &catalogue = refreshedCatalogue();
    ASSERT_FALSE(catalogue.messages.isEmpty());
    QStringList changed;
    for (const test::CatalogueMessage &message : catalogue.messages) {
        if (gone(message) || message.translation.isEmpty())
            continue;
        const QStringList forms = message.forms.isEmpty() ? QStringList{message.translation} : message.forms;
        for (const QString &form : forms) {
            if (markersOf(form) != markersOf(message.source))
                changed << nameOf(message) + QStringLiteral(" -> ") + form;
        }
    }
    EXPECT_EQ(changed, QStringList()) << changed.join(u'\n').toStdString();
}

} // namespace
} // namespace velmora
