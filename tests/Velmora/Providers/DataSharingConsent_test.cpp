/*
 * Checks which vendor and model pairs must ask the user before text is sent out, and the exact
 * wording of that question. The first test runs requiredFor() over a table and compares whole
 * consent values, and the second builds consents by hand and compares their messages.
 */
#include "Velmora/Providers/DataSharingConsent.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(DataSharingConsent, NamesWhoReceivesTheTextAndSparesLocalModels)
{
    // For cloud and team the recipient comes from the model, so team with "gpt-4o" names OpenAI
    // and an unknown model gets a generic label. For a direct vendor the vendor decides: openai
    // with a Claude model still names OpenAI's display name.
    const struct {
        LLMVendor vendor;
        const char *model;
        // An empty optional means that no question is needed, as for the two vendors that run on
        // the device.
        std::optional<DataSharingConsent> expected;
    } cases[] = {
        {LLMVendor::cloud, "claude-sonnet-4-5", DataSharingConsent{QStringLiteral("Anthropic"), true}},
        {LLMVendor::team, "gpt-4o", DataSharingConsent{QStringLiteral("OpenAI"), true}},
        {LLMVendor::team, "my-own-model", DataSharingConsent{QStringLiteral("AI service provider"), true}},
        {LLMVendor::openai, "claude-sonnet-4-5", DataSharingConsent{displayName(LLMVendor::openai), false}},
        {LLMVendor::openaiCompatible, "x", DataSharingConsent{QStringLiteral("OpenAI Compatible"), false}},
        {LLMVendor::mlx, "mlx-community/Qwen3-0.6B-4bit", std::nullopt},
        {LLMVendor::foundationModels, "system", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(DataSharingConsent::requiredFor(c.vendor, QString::fromUtf8(c.model)), c.expected);
    }
}

TEST(DataSharingConsent, TheQuestionHasTwoParagraphsOrThreeWithTheTrainingNote)
{
    EXPECT_EQ(DataSharingConsent::title(), QStringLiteral("AI Features & Privacy"));
    EXPECT_EQ((DataSharingConsent{QStringLiteral("DeepSeek"), false}).message(),
              QStringLiteral("This app uses DeepSeek to generate responses.\n\nTo provide this service, the text you "
                             "input will be sent to DeepSeek for processing."));
    EXPECT_EQ((DataSharingConsent{QStringLiteral("Anthropic"), true}).message(),
              QStringLiteral("This app uses Anthropic to generate responses.\n\nTo provide this service, the text you "
                             "input will be sent to Anthropic for processing.\n\nYour data is not used for training "
                             "their models."));
}
