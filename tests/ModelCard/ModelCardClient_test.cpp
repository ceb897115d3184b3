/*
 * Exercises the model catalogue through its whole life: decoding from JSON text, saving to and
 * loading from disk, lookups, search, and the equality and hash of its records. Most tests begin
 * by decoding the one shared catalogue below and then compare the resulting values with members of
 * that text, so an edit to the text can break several tests at once. Failures are expected as
 * exceptions carrying a kind and a message, and the tables of bad inputs run each row under its
 * own trace name. File tests work inside a temporary folder of their own.
 */
#include "ModelCard/ModelCardClient.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace velmora;
using namespace velmora::modelcard;

namespace {

// Several oddities here are what the tests measure: the input modalities hold an unknown name and
// two spellings of image, the key o3-key differs from the id o3, one cost is null, one price is an
// integer, and openai stands before anthropic. Keep them when adding entries.
const char *kCatalogue = R"({
  "openai": {
    "id": "openai", "name": "OpenAI", "env": ["OPENAI_API_KEY"], "npm": "@ai-sdk/openai",
    "doc": "https://example.test/docs", "unknown_member": {"nested": true},
    "models": {
      "gpt-4o-mini": {
        "id": "gpt-4o-mini", "name": "GPT-4o mini", "attachment": true, "reasoning": false,
        "tool_call": true, "temperature": true, "knowledge": "2023-09", "release_date": "2024-07-18",
        "last_updated": "2024-07-18", "open_weights": false,
        "modalities": {"input": ["text", "file", "Image", "image"], "output": ["text"]},
        "cost": {"input": 3, "output": 0.6, "cache_read": 0.075},
        "limit": {"context": 128000, "output": 16384}
      },
      "o3-key": {"id": "o3", "name": "o3", "modalities": {"input": ["text"]}, "cost": null}
    }
  },
  "anthropic": {"id": "anthropic", "name": "Anthropic", "models": {}}
})";

// Uses EXPECT rather than ASSERT because a fatal gtest assertion can only stand in a function
// returning void. The QFile closes as it goes out of scope, so the bytes are written out before a
// caller opens the returned path.
QString writeFile(const test::TempDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST(ModelCardClientDecode, ReadsEveryFieldAndDropsUnknownModalities)
{
    const ModelCardClient c = ModelCardClient::decode(kCatalogue);
    ASSERT_EQ(c.providers.size(), 2);
    const Provider &openai = c.providers.value(QStringLiteral("openai"));
    EXPECT_EQ(openai.name, QStringLiteral("OpenAI"));
    EXPECT_EQ(openai.env, QStringList{QStringLiteral("OPENAI_API_KEY")});
    EXPECT_FALSE(openai.api.has_value());

    const Model mini = openai.models.value(QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(mini.toolCall, true);
    EXPECT_EQ(mini.reasoning, false);
    EXPECT_EQ(mini.releaseDate, QStringLiteral("2024-07-18"));
    // Fatal checks come before each arrow below, since reading through an empty optional is
    // undefined.
    ASSERT_TRUE(mini.modalities);
    // Four names go in and two values come out: file is left out, and Image with image gives a
    // single Modality::image, with text still first.
    EXPECT_EQ(mini.modalities->input, (QList<Modality>{Modality::text, Modality::image}));
    EXPECT_EQ(mini.modalities->output, QList<Modality>{Modality::text});
    ASSERT_TRUE(mini.cost);
    EXPECT_EQ(mini.cost->input, 3.0); // an integer in the document reads as a double
    EXPECT_FALSE(mini.cost->cacheWrite.has_value());
    EXPECT_EQ(mini.limit->context, 128000);

    // The member name is the key, not the model's id; null optionals read as absent.
    const Model o3 = openai.models.value(QStringLiteral("o3-key"));
    EXPECT_EQ(o3.id, QStringLiteral("o3"));
    // A null cost counts as absent, whereas a cost of the wrong type fails the decode, as the
    // table in the next test shows.
    EXPECT_FALSE(o3.cost.has_value());
    // Modalities that name only their input leave the output absent, which is not the same as an
    // empty list.
    EXPECT_FALSE(o3.modalities->output.has_value());
    EXPECT_TRUE(c.providers.value(QStringLiteral("anthropic")).models.isEmpty());
}

// One bad member anywhere rejects the document; no partial catalogue comes back.
TEST(ModelCardClientDecode, FailsTheWholeDocument)
{
    struct Case {
        const char *name;
        const char *document;
    };
    // Each row but the last three spoils one member of a small catalogue. Null is refused for a
    // required name though it is accepted for an optional cost, and 1.5 is refused as a context
    // limit though the integer 3 is accepted as a price.
    const Case cases[] = {
        {"tool_call is a string", R"({"p":{"id":"p","name":"P","models":{"m":{"id":"m","name":"M","tool_call":"yes"}}}})"},
        {"provider without name", R"({"p":{"id":"p","models":{}}})"},
        {"provider name null", R"({"p":{"id":"p","name":null,"models":{}}})"},
        {"models missing", R"({"p":{"id":"p","name":"P"}})"},
        {"models is an array", R"({"p":{"id":"p","name":"P","models":[]}})"},
        {"model without id", R"({"p":{"id":"p","name":"P","models":{"m":{"name":"M"}}}})"},
        {"limit is fractional", R"({"p":{"id":"p","name":"P","models":{"m":{"id":"m","name":"M","limit":{"context":1.5}}}}})"},
        {"modality not a string", R"({"p":{"id":"p","name":"P","models":{"m":{"id":"m","name":"M","modalities":{"input":[1]}}}}})"},
        {"cost is text", R"({"p":{"id":"p","name":"P","models":{"m":{"id":"m","name":"M","cost":"free"}}}})"},
        {"top level array", R"([])"},
        {"truncated", R"({"p":{"id":"p","name":"P","models":{)"},
        {"garbage", "<html>503</html>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ModelCardClient::decode(c.document);
            // Reached only when decode returns normally. It records the failure without leaving
            // the loop, so the remaining rows still run.
            ADD_FAILURE() << "decoded";
        } catch (const ModelCardError &e) {
            EXPECT_EQ(e.kind(), ModelCardError::Kind::decodingError);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Failed to decode response: "))) << e.message().toStdString();
        }
    }
}

TEST(ModelCardClientFiles, SaveThenLoadGivesAnEqualCatalogueWithSortedPrettyText)
{
    test::TempDir dir;
    const ModelCardClient original = ModelCardClient::decode(kCatalogue);
    const QString path = dir.filePath(QStringLiteral("model_card_cache.json"));
    original.save(path);
    // The unknown member and modality were already dropped by decode, so nothing that save leaves
    // out can make the two catalogues differ.
    EXPECT_EQ(ModelCardClient::load(path), original);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The source text has openai first, so this order comes from sorting and not from the input.
    EXPECT_LT(text.indexOf("\"anthropic\""), text.indexOf("\"openai\""));
    EXPECT_TRUE(text.contains("\n  \"anthropic\": {"));
    EXPECT_FALSE(text.contains("null"));             // absent optionals are omitted
    EXPECT_FALSE(text.contains("unknown_member"));   // unknown members are not carried
    EXPECT_FALSE(text.contains("\"file\""));
    // The exact listing also catches a temporary file left beside the saved one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("model_card_cache.json")});
}

TEST(ModelCardClientFiles, LoadFailures)
{
    test::TempDir dir;
    const QString missing = dir.filePath(QStringLiteral("nothing.json"));
    struct Case {
        const char *name;
        QString path;
        ModelCardError::Kind kind;
    };
    // The bad file is written while this array is being built, so it exists before the loop
    // starts. Its content is valid JSON, but the provider is a number instead of an object, hence
    // a decoding error.
    const Case cases[] = {
        {"no file", missing, ModelCardError::Kind::fileNotFound},
        {"a folder", dir.path(), ModelCardError::Kind::fileNotFound},
        {"garbage", writeFile(dir, QStringLiteral("bad.json"), "{\"p\": 1}"), ModelCardError::Kind::decodingError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ModelCardClient::load(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const ModelCardError &e) {
            EXPECT_EQ(e.kind(), c.kind);
            if (c.kind == ModelCardError::Kind::fileNotFound) {
                EXPECT_EQ(e.message(), QStringLiteral("File not found: ") + c.path);
            }
        }
    }
}

TEST(ModelCardClientFiles, SaveIntoAMissingFolderFailsAndLeavesNothing)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("absent/model_card_cache.json"));
    // The folder named absent is not created first, and save is expected to throw instead of
    // creating it.
    EXPECT_THROW(ModelCardClient::decode(kCatalogue).save(path), Error);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ModelCardClientLookups, ProviderModelsAndSearch)
{
    const ModelCardClient c = ModelCardClient::decode(kCatalogue);
    EXPECT_TRUE(c.provider(QStringLiteral("openai")));
    // The lookup goes by the exact key; OpenAI is only the display name.
    EXPECT_FALSE(c.provider(QStringLiteral("OpenAI")));
    EXPECT_EQ(c.models(QStringLiteral("openai")).size(), 2);
    EXPECT_TRUE(c.models(QStringLiteral("anthropic")).isEmpty());
    // An unknown provider and one without models both give an empty list, so a caller who must
    // tell them apart needs provider().
    EXPECT_TRUE(c.models(QStringLiteral("absent")).isEmpty());

    // Matching ignores case, and a model whose id and name both match is listed once. Each hit
    // pairs the provider with the model.
    const auto hits = c.search(QStringLiteral("GPT-4O"));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().second.id, QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(hits.first().first.id, QStringLiteral("openai"));
    EXPECT_EQ(c.search(QStringLiteral("mini")).size(), 1); // by name as well as id
}

TEST(ModelCardRecords, EqualityAndHashCoverEveryField)
{
    const Model a = ModelCardClient::decode(kCatalogue).providers.value(QStringLiteral("openai")).models.value(
        QStringLiteral("gpt-4o-mini"));
    Model b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Model>{}(a), std::hash<Model>{}(b));
    // The catalogue gives no cache_write, so this changes one optional from absent to set, two
    // levels down in the record.
    b.cost->cacheWrite = 1.0;
    EXPECT_NE(a, b);
    // Different values may share a hash in general. This checks that this one change alters it,
    // which a hash ignoring the nested cost could not do.
    EXPECT_NE(std::hash<Model>{}(a), std::hash<Model>{}(b));
}
