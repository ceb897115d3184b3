// Display names, families, makers, icons, region and outdated tests, menu
// sections and bundles.
#include "Velmora/Providers/ModelBundle.h"
#include "Velmora/Providers/ModelGroupHelper.h"
#include "Velmora/Providers/ModelUtils.h"

#include <gtest/gtest.h>

#include "support/GeneratedText.h"
#include "support/QtPrinters.h"

#include <QRegularExpression>

using namespace velmora;

namespace {

// Runs the model helpers on literal ids and compares their exact results, so a change of wording,
// order or letter case fails a test. Display names are checked twice: against a table of expected
// names, and against displayNameByPatterns, a reference built from regular expressions that must
// agree on generated texts. The icon test passes its own image lookup and records what was asked.
// The last two tests compare whole menu sections and bundle contents, where order counts too.
TEST(ModelUtils, DisplayNames)
{
    struct Case {
        const char *id;
        bool stripDate;
        const char *expected;
    };
    // The date goes before versions are read, so the flag can change the number itself. With it,
    // gpt-4-0613 loses -0613 and gives GPT 4; without it, -4-0 is taken for version 4.0 and
    // shortened to -4, which joins the rest to GPT 4613. In qwen3.5-plus-02-15 the two-digit 02 is
    // no version part, so no dot appears.
    const Case cases[] = {
        {"gpt-4o", false, "GPT 4O"},
        {"gpt-4o-mini", false, "GPT 4O Mini"},
        {"claude-opus-4-1", false, "Claude Opus 4.1"},
        {"claude-sonnet-4-0", false, "Claude Sonnet 4"},
        {"claude-3-5-sonnet", false, "Claude 3.5 Sonnet"},
        {"gpt-5.3-chat-latest", false, "GPT 5.3 Chat"},
        {"openai/gpt-4o-mini", false, "GPT 4O Mini"},
        {"deepseek-r1", false, "DeepSeek R1"},
        {"gemini-2.5-flash", false, "Gemini 2.5 Flash"},
        {"qwen3.5-plus-02-15", true, "Qwen3.5 Plus"},
        {"qwen3.5-plus-02-15", false, "Qwen3.5 Plus 02 15"},
        {"gpt-4-0613", false, "GPT 4613"},
        {"gpt-4-0613", true, "GPT 4"},
        {"claude-3-haiku-2024-03-07", true, "Claude 3 Haiku"},
        {"a/b/c_d", false, "B C D"},
        {"glm-4.6", false, "GLM 4.6"},
        {"MINIMAX-m2", false, "MiniMax M2"},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ModelUtils::displayName(QString::fromUtf8(c.id), c.stripDate), QString::fromUtf8(c.expected))
            << c.id << (c.stripDate ? " (strip date)" : "");
    }
}

// The names as the patterns that first defined them make them, on texts of
// dashes, digits of several scripts (one beyond the first plane), zeros, the
// separators, a letter, a line feed and half a surrogate pair.
QString displayNameByPatterns(const QString &model, bool stripDate)
{
    // The Unicode option lets \d match decimal digits of every script; without it only ASCII
    // digits would count, and the reference would miss versions written in other digits.
    const auto pattern = [](const char *p) {
        return QRegularExpression(QLatin1String(p), QRegularExpression::UseUnicodePropertiesOption);
    };
    // The leftmost match wins, so -2024-03-07 goes whole rather than just its -03-07. The $ also
    // matches before a final line feed, which then stays in the text.
    static const QRegularExpression datePattern =
        pattern(R"(-\d{4}-\d{2}-\d{2}$|-\d{2}-\d{4}$|-\d{2}-\d{2}$|-\d{4,8}$)");
    static const QRegularExpression versionZero = pattern(R"(-(\d)-0)");
    // Matches do not overlap: -1-2-3 becomes -1.2-3, as the search goes on after the 2, and the
    // name reads 1.2 3.
    static const QRegularExpression dottedVersion = pattern(R"(-(\d)-(\d))");
    static const QRegularExpression separators = pattern(R"([-/_])");
    // Without a slash indexOf gives -1, so mid(0) keeps the whole text. Only the first slash
    // counts: a/b/c_d keeps b/c_d.
    QString text = model.mid(model.indexOf(u'/') + 1); // the vendor's part goes first
    if (stripDate)
        text.remove(datePattern);
    // Must run before the dotted pattern, or claude-sonnet-4-0 would end in 4.0 instead of 4.
    text.replace(versionZero, QStringLiteral("-\\1"));
    text.replace(dottedVersion, QStringLiteral("-\\1.\\2"));
    // Skipping empty parts keeps runs of dashes, or one at either end, from leaving extra spaces.
    return text.split(separators, Qt::SkipEmptyParts).join(u' ');
}

TEST(ModelUtils, DisplayNamesReadVersionsAndDatesAsTheirPatterns)
{
    // U+1D7D8 is a zero to \d but not to the literal 0 in versionZero, so after -1- it makes a
    // dotted version. U+00B2, a superscript two, is no decimal digit. U+D835 alone is the first
    // half of the pair that encodes U+1D7D8, which catches code that reads one UTF-16 unit as a
    // digit.
    const QStringList pieces{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("0"),
                             QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("0"),
                             QString(QChar(0x0663)), QString(QChar(0x096A)), QStringLiteral("\U0001D7D8"),
                             QString(QChar(0x00B2)), QStringLiteral("/"), QStringLiteral("_"), QString(QChar(0x4E2D)),
                             QStringLiteral("\n"), QString(QChar(0xD835))};
    // A letter of no case: no capital or brand is made, which no pattern makes.
    for (const QString &model : velmora::testsupport::generatedTexts(pieces, 40000, 12)) {
        for (const bool stripDate : {false, true}) {
            // ASSERT stops at the first mismatch instead of reporting thousands; percent-encoding
            // makes a line feed visible as %0A.
            ASSERT_EQ(ModelUtils::displayName(model, stripDate), displayNameByPatterns(model, stripDate))
                << model.toUtf8().toPercentEncoding().constData() << (stripDate ? " (strip date)" : "");
        }
    }
}

TEST(ModelUtils, FamiliesAndMakers)
{
    // Letter case and leading dashes do not matter: --MiMo-v2 gives Mimo. An id with no word at
    // all, such as a single dash, is Unknown.
    const std::pair<const char *, const char *> families[] = {
        {"o3-mini", "OpenAI"}, {"o4-mini", "O4"},      {"chatgpt-4o", "OpenAI"}, {"Claude-3", "Claude"},
        {"qwen3-max", "Qwen"}, {"zhipu-x", "GLM"},     {"kimi-k2", "Moonshot"},  {"yi-lightning", "Yi"},
        {"llama-3", "Meta"},   {"mixtral-8x7b", "Mistral"}, {"reka-flash", "Reka"}, {"-", "Unknown"},
        {"seed-1.6", "Seed"},  {"--MiMo-v2", "Mimo"},
    };
    for (const auto &[id, family] : families)
        EXPECT_EQ(ModelUtils::family(QString::fromUtf8(id)), QString::fromUtf8(family)) << id;

    const std::pair<const char *, const char *> makers[] = {
        {"mimo-v2-pro", "ByteDance"}, {"GPT-4o", "OpenAI"},   {"codestral-1", "Mistral"}, {"ernie-4", "Baidu"},
        {"hunyuan-t1", "Tencent"},    {"yi-large", "Yi"},     {"spark-x", "iFLYTEK"},     {"unknown-model", "AI service provider"},
    };
    for (const auto &[id, maker] : makers)
        EXPECT_EQ(ModelUtils::vendor(QString::fromUtf8(id)), QString::fromUtf8(maker)) << id;
}

TEST(ModelUtils, Icons)
{
    QStringList asked;
    // Builds a lookup that knows just the given images. The list is captured by value because the
    // lookup outlives this call; asked is shared by reference, so every lookup lands in one log.
    auto only = [&asked](std::initializer_list<const char *> images) {
        QStringList known;
        for (const char *image : images)
            known.append(QString::fromUtf8(image));
        return [known, &asked](const QString &name) {
            asked.append(name);
            return known.contains(name);
        };
    };
    auto icon = [&](const char *id, std::initializer_list<const char *> images = {}) {
        return ModelUtils::icon(QString::fromUtf8(id), only(images));
    };
    // No image is known to the lookup here, so this icon does not depend on it, unlike phi-4
    // below.
    EXPECT_EQ(icon("gpt-4o"), QStringLiteral("model-icons/gpt"));
    EXPECT_EQ(icon("glm-4.6"), QStringLiteral("model-icons/glm"));
    EXPECT_EQ(icon("o3-mini"), std::nullopt) << "its base word is o";
    EXPECT_EQ(icon("openai/o3-mini"), QStringLiteral("model-icons/gpt"));
    EXPECT_EQ(icon("reka-flash"), QStringLiteral("model-icons/moonshot"));
    EXPECT_EQ(icon("acme/big-MixTral-x"), QStringLiteral("model-icons/mistral"));
    EXPECT_EQ(icon("acme/big-qwen-x"), QStringLiteral("model-icons/qwen"));
    EXPECT_EQ(icon("phi-4", {"model-icons/phi"}), QStringLiteral("model-icons/phi"));
    EXPECT_EQ(icon("acme/zeta-1", {"model-icons/acme"}), QStringLiteral("model-icons/acme"));
    // Earlier calls logged their lookups too; without this the exact comparison below would fail.
    asked.clear();
    EXPECT_EQ(icon("acme/zeta-1"), std::nullopt);
    // The model's own word is tried before the vendor's, and nothing after them.
    EXPECT_EQ(asked, (QStringList{"model-icons/zeta", "model-icons/acme"}));
    EXPECT_EQ(icon(""), std::nullopt);
}

TEST(ModelUtils, RegionAndOutdatedTests)
{
    EXPECT_TRUE(ModelUtils::isRegionAllowedModel(QStringLiteral("qwen3-max")));
    EXPECT_TRUE(ModelUtils::isRegionAllowedModel(QStringLiteral("QWEN3-MAX")));
    EXPECT_TRUE(ModelUtils::isRegionAllowedModel(QStringLiteral("yinyang")));
    EXPECT_FALSE(ModelUtils::isRegionAllowedModel(QStringLiteral("gpt-4o")));
    // The vendor's part is ignored but letter case counts: GPT-4o below is not outdated, whereas
    // the region test accepts QWEN3-MAX.
    EXPECT_TRUE(ModelUtils::isDeprecated(QStringLiteral("openai/gpt-4o")));
    EXPECT_TRUE(ModelUtils::isDeprecated(QStringLiteral("glm-4.5-air")));
    EXPECT_FALSE(ModelUtils::isDeprecated(QStringLiteral("openai/GPT-4o")));
    EXPECT_FALSE(ModelUtils::isDeprecated(QStringLiteral("gpt-5.2")));
}

TEST(ModelGroupHelper, Sections)
{
    const QStringList models{"gpt-5.2", "gpt-4.1", "claude-opus-4-6", "gpt-5.1", "o3", "Claude-3", "gpt-5-mini",
                             "gpt-4o", "kimi-k2.5", "seed-1.6", "glm-5", "glm-4.6", "mimo-v2-pro", "o4-mini"};
    // Each model lands in one section and keeps its input order there. Being outdated beats the
    // family, so gpt-5.1 is not under gpt-5. Claude-3 falls to Other because its capital does not
    // match.
    const QList<GroupedModels> plain{
        {"gpt-5", {"gpt-5.2", "gpt-5-mini"}},
        {"claude", {"claude-opus-4-6"}},
        {"Open Models", {"kimi-k2.5", "glm-5", "mimo-v2-pro"}},
        {"gpt-4", {"gpt-4.1"}},
        {"Other", {"o3", "Claude-3", "seed-1.6", "o4-mini"}},
        {"Deprecated", {"gpt-5.1", "gpt-4o", "glm-4.6"}},
    };
    EXPECT_EQ(ModelGroupHelper::group(models, false), plain);
    // With the flag set, Open Models splits by family and seed-1.6 moves from Other to Doubao; the
    // outdated models stay the same.
    const QList<GroupedModels> regional{
        {"gpt-5", {"gpt-5.2", "gpt-5-mini"}},
        {"claude", {"claude-opus-4-6"}},
        {"gpt-4", {"gpt-4.1"}},
        {"glm", {"glm-5"}},
        {"Doubao", {"seed-1.6"}},
        {"MiMo", {"mimo-v2-pro"}},
        {"kimi", {"kimi-k2.5"}},
        {"Other", {"o3", "Claude-3", "o4-mini"}},
        {"Deprecated", {"gpt-5.1", "gpt-4o", "glm-4.6"}},
    };
    EXPECT_EQ(ModelGroupHelper::group(models, true), regional);
    EXPECT_TRUE(ModelGroupHelper::group({}, true).isEmpty());
    // Sections without models are left out rather than returned empty.
    EXPECT_EQ(ModelGroupHelper::group({"grok-3"}, false), (QList<GroupedModels>{{"Deprecated", {"grok-3"}}}));
    // The id is the title followed by the number of models, so it changes when a model is added.
    EXPECT_EQ((GroupedModels{"Other", QStringList(10, QStringLiteral("x"))}).id(), QStringLiteral("Other10"));
}

TEST(ModelBundles, BuiltInBundlesAfterTheGivenOnes)
{
    const ModelBundleService service({ModelBundle{QStringLiteral("mine"), {ConversationModel::o3}}});
    // ASSERT, because the at() calls below need all three entries.
    ASSERT_EQ(service.registry().size(), 3);
    EXPECT_EQ(service.registry().at(0).identifier, QStringLiteral("mine"));
    const ModelBundle &gpt4o = service.registry().at(1);
    EXPECT_EQ(gpt4o.identifier, QStringLiteral("gpt-4o-bundle"));
    EXPECT_EQ(gpt4o.models, (QList<ConversationModel>{ConversationModel::gpt4oSearchPreview, ConversationModel::gpt4o}));
    // The thinking model need not be among the bundle's own models: o3mini is not in the list
    // above.
    EXPECT_EQ(gpt4o.thinkingModel, ConversationModel::o3mini);
    EXPECT_EQ(gpt4o.searchModel, ConversationModel::gpt4oSearchPreview);
    EXPECT_EQ(gpt4o.visionModel, std::nullopt);
    const ModelBundle &mini = service.registry().at(2);
    EXPECT_EQ(mini.models,
              (QList<ConversationModel>{ConversationModel::gpt4oMiniSearchPreview, ConversationModel::gpt4oMini}));
    EXPECT_EQ(mini.searchModel, ConversationModel::gpt4oMiniSearchPreview);
}

} // namespace
