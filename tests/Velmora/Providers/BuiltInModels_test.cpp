// Built-in model ids, the default chat model, image and transcription ids.
#include "Foundation/Json.h"
#include "Velmora/Providers/ConversationModel.h"
#include "Velmora/Providers/ImageGenerationModel.h"
#include "Velmora/Providers/TranscriptionModel.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>

using namespace velmora;

namespace {

// Keeps the order of the models, so the list comparisons below check order as well as content.
QStringList ids(const QList<ConversationModel> &models)
{
    QStringList list;
    for (ConversationModel m : models)
        list.append(m.rawValue());
    return list;
}

TEST(ConversationModel, CasesAndIds)
{
    // The total of 71 comes back for the cloud and openRouter vendors below and in the model lists
    // of ClientFactory_test.cpp, so adding a model means changing those numbers too.
    ASSERT_EQ(ConversationModel::allCases().size(), 71);
    EXPECT_EQ(ConversationModel::allCases().first(), ConversationModel::o4mini);
    EXPECT_EQ(ConversationModel::allCases().last(), ConversationModel::seed16Flash);
    EXPECT_EQ(ConversationModel::allIDs(), ids(ConversationModel::allCases()));
    EXPECT_EQ(ConversationModel::fromRawValue(u"gpt-4o"), ConversationModel::gpt4o);
    EXPECT_EQ(ConversationModel(ConversationModel::kimi_k2).rawValue(), QStringLiteral("kimi-k2"));
    // A raw value has to match exactly: other capitals, a trailing blank, empty text and a mere
    // prefix each give nullopt. The text gpt is refused here although it is an alias of gpt-4o, so
    // aliases have to be looked up separately.
    for (const char16_t *text : {u"GPT-4o", u"gpt-4o ", u"", u"gpt"})
        EXPECT_EQ(ConversationModel::fromRawValue(text), std::nullopt) << QString::fromUtf16(text).toStdString();
}

TEST(ConversationModel, BuiltInModelsOfEachVendor)
{
    const QStringList openai = ids(ConversationModel::builtInModels(LLMVendor::openai));
    // Stops the test on a wrong size, since first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(openai.size(), 22);
    EXPECT_EQ(openai.first(), QStringLiteral("o4-mini"));
    EXPECT_EQ(openai.last(), QStringLiteral("gpt-4o-mini"));
    // The team and githubModels vendors offer the openai list itself, in the same order, so a
    // change to the openai models shows up in three providers.
    EXPECT_EQ(ids(ConversationModel::builtInModels(LLMVendor::team)), openai);
    EXPECT_EQ(ids(ConversationModel::builtInModels(LLMVendor::githubModels)), openai);
    EXPECT_EQ(ids(ConversationModel::builtInModels(LLMVendor::xAI)),
              (QStringList{"grok-4", "grok-4-fast", "grok-code-fast", "grok-3", "grok-3-mini"}));
    EXPECT_EQ(ids(ConversationModel::builtInModels(LLMVendor::moonshot)),
              (QStringList{"kimi-k2.5", "kimi-k2", "kimi-k2-thinking"}));
    EXPECT_EQ(ids(ConversationModel::builtInModels(LLMVendor::deepSeek)),
              (QStringList{"deepseek-v3.2", "deepseek-v3.1-terminus", "deepseek-r1"}));
    EXPECT_EQ(ConversationModel::builtInModels(LLMVendor::cloud).size(), 71);
    EXPECT_EQ(ConversationModel::builtInModels(LLMVendor::openRouter).size(), 71);
    EXPECT_EQ(ConversationModel::builtInModels(LLMVendor::anthropic).size(), 7);
    EXPECT_EQ(ConversationModel::builtInModels(LLMVendor::qwen).size(), 6);
    // These vendors have an empty built-in list, which is a valid answer and no error; callers
    // must get model ids for them from the provider's own settings or its server.
    for (LLMVendor empty : {LLMVendor::yi, LLMVendor::groq, LLMVendor::mistral, LLMVendor::azure, LLMVendor::ollama,
                            LLMVendor::openaiCompatible, LLMVendor::foundationModels, LLMVendor::elevenLabs})
        EXPECT_TRUE(ConversationModel::builtInModels(empty).isEmpty()) << rawValue(empty).toStdString();
}

TEST(ConversationModel, LocalModelsThatAreBuiltInIds)
{
    // The result is the overlap of folder names and built-in ids. Of the four entries, glm-4.6 and
    // deepseek-r1 qualify; Qwen3-4B-4bit is a folder but no built-in id, and gpt-4o is a built-in
    // id but no folder.
    test::TempDir dir;
    for (const char *name : {"glm-4.6", "Qwen3-4B-4bit", "deepseek-r1"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(name)));
    QFile file(dir.filePath(QStringLiteral("gpt-4o")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // a file, not a model folder
    QStringList found = ids(ConversationModel::builtInModels(LLMVendor::mlx, dir.path()));
    // Sorted first, so the check does not depend on the order in which the folders are listed.
    found.sort();
    EXPECT_EQ(found, (QStringList{"deepseek-r1", "glm-4.6"}));
    // A folder that does not exist gives an empty list, the same as one without matching models.
    EXPECT_TRUE(ConversationModel::builtInModels(LLMVendor::mlx, dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(ConversationModel, DeprecatedAliasesAndAdaptation)
{
    EXPECT_EQ(ConversationModel::deprecatedModels().size(), 17);
    EXPECT_TRUE(ConversationModel(ConversationModel::grok3).isDeprecated());
    EXPECT_FALSE(ConversationModel(ConversationModel::grok4).isDeprecated());
    EXPECT_EQ(ConversationModel(ConversationModel::gpt4o).aliases(), QStringList{QStringLiteral("gpt")});
    EXPECT_TRUE(ConversationModel(ConversationModel::o3).aliases().isEmpty());
    // Adaptation is decided for each model and not for its vendor: of the two DeepSeek models
    // here, one needs it and the other does not.
    EXPECT_TRUE(ConversationModel(ConversationModel::claude45haiku).requiresMessageAdaptation());
    EXPECT_TRUE(ConversationModel(ConversationModel::deepseekR1).requiresMessageAdaptation());
    EXPECT_FALSE(ConversationModel(ConversationModel::deepseekChatV32).requiresMessageAdaptation());
}

TEST(ConversationModel, DefaultModelRule)
{
    // The first argument outranks the second: with both true the system model wins, and only when
    // the first is false does the second choose between glm-5 and gpt-5-chat-latest.
    EXPECT_EQ(ConversationModel::defaultModelID(false, false), QStringLiteral("gpt-5-chat-latest"));
    EXPECT_EQ(ConversationModel::defaultModelID(false, true), QStringLiteral("glm-5"));
    EXPECT_EQ(ConversationModel::defaultModelID(true, true), QStringLiteral("apple-foundation-model"));
    // This platform has no system model.
    const QString current = ConversationModel::defaultModelID();
    // The call without arguments settles the second choice by itself and the test does not fix it,
    // so both ids it can lead to are accepted.
    EXPECT_TRUE(current == QStringLiteral("gpt-5-chat-latest") || current == QStringLiteral("glm-5"));
}

TEST(ImageGenerationModel, IdsAndJson)
{
    ASSERT_EQ(ImageGenerationModel::allCases().size(), 6);
    // The JSON form is a bare quoted string. Unlike fromRawValue on the other model types, which
    // answers nullopt, fromJson throws DecodingError, both for an unknown id and for a value that
    // is not a string.
    EXPECT_EQ(ImageGenerationModel::fromJson(R"("gpt-image-1")"), ImageGenerationModel::gptImage);
    EXPECT_EQ(ImageGenerationModel(ImageGenerationModel::geminiImage).toJson(), QByteArray(R"("gemini-2.5-flash-image")"));
    EXPECT_THROW(ImageGenerationModel::fromJson(R"("gpt-image-2")"), DecodingError);
    EXPECT_THROW(ImageGenerationModel::fromJson("3"), DecodingError);
}

TEST(TranscriptionModel, Ids)
{
    ASSERT_EQ(TranscriptionModel::allCases().size(), 4);
    EXPECT_EQ(TranscriptionModel::fromRawValue(u"whisper-1"), TranscriptionModel::whisper1);
    // The same exact matching as for chat models: neither a capital letter nor a shortened id is
    // accepted.
    EXPECT_EQ(TranscriptionModel::fromRawValue(u"Whisper-1"), std::nullopt);
    EXPECT_EQ(TranscriptionModel::fromRawValue(u"whisper"), std::nullopt);
    EXPECT_EQ(TranscriptionModel(TranscriptionModel::scribeV2Realtime).rawValue(), QStringLiteral("scribe_v2_realtime"));
}

} // namespace
