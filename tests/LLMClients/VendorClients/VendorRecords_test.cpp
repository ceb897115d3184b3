// The wire records of the vendor clients: the cloud's image payloads and the
// listings of Ollama, Azure and OpenRouter, read and written as their APIs do.
#include "Foundation/Json.h"
#include "LLMClients/ImageGenerationPayload.h"
#include "LLMClients/KeyStyle.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/OllamaClient.h"
#include "LLMClients/VendorClients/OpenRouterClient.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;

namespace {

// Reads into OrderedJson, the type the records' fromJson functions take here and toJson returns.
OrderedJson parsed(const char *text)
{
    return json::parseOrdered(text);
}

} // namespace

// The written forms are compared as bytes, so the order and spelling of the keys count as much as
// the values.
TEST(ImagePayloads, WrittenWithTheirOwnKeys)
{
    // The members are filled by position: model, prompt, negativePrompt, width, height, num, then
    // the optional dallE and stableDiffusionXL sections.
    const ImageGenerationPayload plain{QStringLiteral("m"), QStringLiteral("p"), QString(), 1024, 1024, 1, std::nullopt, std::nullopt};
    const OrderedJson written = plain.toJson();
    // A null QString is still written, as "", while the two unset sections leave no key at all,
    // not even a null.
    EXPECT_EQ(json::dump(written), QByteArray(R"({"model":"m","prompt":"p","negativePrompt":"","width":1024,"height":1024,"num":1})"));

    ImageGenerationPayload sections = plain;
    sections.dallE = DallEPayload{QStringLiteral("vivid"), QStringLiteral("hd")};
    // Three of the five members are unset, so only scale and steps may show up in the dump checked
    // below.
    sections.stableDiffusionXL = StableDiffusionPayload{7.5, 30, std::nullopt, std::nullopt, std::nullopt};
    const OrderedJson full = sections.toJson();
    EXPECT_EQ(json::dump(full.at("dallE")), QByteArray(R"({"style":"vivid","quality":"hd"})"));
    EXPECT_EQ(json::dump(full.at("stableDiffusionXL")), QByteArray(R"({"scale":7.5,"steps":30})"));
    // Reading back must restore the unset optionals as unset, otherwise the comparison with the
    // source record fails.
    EXPECT_EQ(ImageGenerationPayload::fromJson(full), sections);

    // JSON has no notation for NaN, so writing such a scale must throw instead of producing some
    // other value.
    StableDiffusionPayload notFinite{std::nan(""), 1, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_THROW(notFinite.toJson(), EncodingError);
}

TEST(ImagePayloads, ReadStrictlyWhereRequired)
{
    // The two flags say whether ImageGenerationPayload and SimpleImageParams accept the text. The
    // smaller record needs just model and prompt, so it still reads rows where the full payload
    // fails on a missing negativePrompt, a width given as "1" or 2.5 steps. An explicit null for
    // dallE counts as unset.
    const struct {
        const char *text;
        bool payload;
        bool params;
    } rows[] = {
        {R"({"model":"m","prompt":"p","negativePrompt":"","width":1,"height":1,"num":1,"dallE":null})", true, true},
        {R"({"model":"m","prompt":"p","width":1,"height":1,"num":1})", false, true}, // negativePrompt missing
        {R"({"model":"m","prompt":"p"})", false, true},
        {R"({"model":"m","prompt":"p","negativePrompt":"","width":"1","height":1,"num":1})", false, true},
        {R"({"model":"m","prompt":"p","negativePrompt":"","width":1,"height":1,"num":1,)"
         R"("stableDiffusionXL":{"scale":1,"steps":2.5}})",
         false, true}, // a fraction of steps fails the whole payload
        {R"({"model":"m"})", false, false},
    };
    // Both readers run on the same text, and one failing does not skip the other. Only a
    // DecodingError clears a flag, so an exception of another type escapes and fails the test.
    for (const auto &row : rows) {
        bool payload = true, params = true;
        try {
            ImageGenerationPayload::fromJson(parsed(row.text));
        } catch (const DecodingError &) {
            payload = false;
        }
        try {
            SimpleImageParams::fromJson(parsed(row.text));
        } catch (const DecodingError &) {
            params = false;
        }
        EXPECT_EQ(payload, row.payload) << row.text;
        EXPECT_EQ(params, row.params) << row.text;
    }
    // A missing key and a null both give nullopt, whereas an empty array gives an empty list, so
    // the two cases stay distinguishable.
    EXPECT_EQ(ImageResponse::fromJson(parsed("{}")).image_data, std::nullopt);
    EXPECT_EQ(ImageResponse::fromJson(parsed(R"({"image_data":null})")).image_data, std::nullopt);
    EXPECT_EQ(ImageResponse::fromJson(parsed(R"({"image_data":[]})")).image_data, QList<QString>());
}

TEST(VendorListings, OllamaTags)
{
    // The details leave out families on purpose; it must come back as nullopt, not as an error.
    const char *entry = R"({"name":"a","model":"a:1","modified_at":"2024-05-01T10:00:00.000Z","size":4661224676,"digest":"d",)"
                        R"("details":{"parent_model":"","format":"gguf","family":"llama","parameter_size":"8B",)"
                        R"("quantization_level":"Q4_0"}})";
    // The joined QByteArray is a temporary that lives to the end of this whole expression, so the
    // pointer from constData() stays valid while it is parsed.
    const auto result = OllamaClient::ModelResult::fromJson(parsed((QByteArray(R"({"models":[)") + entry + "]}").constData()),
                                                           KeyStyle::SnakeCase);
    ASSERT_EQ(result.models.size(), 1);
    // 4661224676 is above 4294967295, the largest unsigned 32-bit number, so the size survives
    // only in a wider type.
    EXPECT_EQ(result.models[0].size, 4661224676);
    EXPECT_EQ(result.models[0].modifiedAt, QStringLiteral("2024-05-01T10:00:00.000Z"));
    EXPECT_EQ(result.models[0].details.families, std::nullopt);
    EXPECT_EQ(result.models[0].details.quantizationLevel, QStringLiteral("Q4_0"));
    EXPECT_TRUE(OllamaClient::ModelResult::fromJson(parsed(R"({"models":[]})"), KeyStyle::SnakeCase).models.isEmpty());
    // The first text has no details, the second has details without parent_model, and the third
    // has no models key. One bad entry fails the whole listing, while the empty list above is
    // accepted.
    for (const char *broken : {R"({"models":[{"name":"a","model":"a","modified_at":"t","size":1,"digest":"d"}]})",
                               R"({"models":[{"name":"a","model":"a","modified_at":"t","size":1,"digest":"d",)"
                               R"("details":{"format":"gguf","family":"f","parameter_size":"1B","quantization_level":"q"}}]})",
                               R"({})"})
        EXPECT_THROW(OllamaClient::ModelResult::fromJson(parsed(broken), KeyStyle::SnakeCase), DecodingError) << broken;
}

TEST(VendorListings, AzureDeploymentsAndRouterCatalogue)
{
    // The extra "owner" key is ignored; id, model and object are what the record keeps.
    const auto deployments = AzureOpenAIClient::Deployments::fromJson(
        parsed(R"({"data":[{"id":"prod","model":"gpt-4o","object":"deployment","owner":"x"}],"object":"list"})"));
    EXPECT_EQ(deployments.data, (QList<AzureOpenAIClient::Deployments::Data>{{"prod", "gpt-4o", "deployment"}}));
    EXPECT_EQ(AzureOpenAIClient::Deployments::fromJson(deployments.toJson()), deployments);
    // The model is required here: one deployment without it fails the whole listing.
    EXPECT_THROW(AzureOpenAIClient::Deployments::fromJson(parsed(R"({"data":[{"id":"prod","object":"d"}],"object":"list"})")),
                 DecodingError);

    // The router's catalogue is read more leniently: an entry without an id still counts, so two
    // entries come back. The unknown "name" is not kept, which is why the second one is written as
    // {} below.
    const auto catalogue = OpenRouterClient::ModelResult::fromJson(parsed(R"({"data":[{"id":"a"},{"name":"x"}]})"), KeyStyle::SnakeCase);
    ASSERT_TRUE(catalogue.data);
    EXPECT_EQ(catalogue.data->size(), 2);
    EXPECT_EQ(json::dump(catalogue.toJson(KeyStyle::SnakeCase)), QByteArray(R"({"data":[{"id":"a"},{}]})"));
    EXPECT_EQ(OpenRouterClient::ModelResult::fromJson(parsed("{}"), KeyStyle::SnakeCase).data, std::nullopt);
}
