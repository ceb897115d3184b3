// The key conversions of the chat-completions wire: to snake case when
// writing, from snake case when reading, as the records rely on them.

#include "Foundation/Json.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(KeyConversion, ToSnakeCase)
{
    const std::pair<const char *, const char *> cases[] = {
        // Split before a capital that follows a lower-case letter.
        {"thoughtSignature", "thought_signature"},
        {"completionTokensDetails", "completion_tokens_details"},
        {"includeUsage", "include_usage"},
        // ... and before the last capital of a run of capitals followed by a lower-case letter.
        {"urlCitation", "url_citation"},
        {"myURLProperty", "my_url_property"},
        {"URLCitation", "url_citation"},
        {"toolUseID", "tool_use_id"},
        {"imageURL", "image_url"},
        {"HTTPHeader", "http_header"},
        // A digit is not a lower-case letter, so no split follows it.
        {"a1B", "a1b"},
        {"gpt5Model", "gpt5model"},
        {"id", "id"},
        {"already_snake", "already_snake"},
        {"", ""},
    };
    for (const auto &[camel, snake] : cases)
        EXPECT_EQ(json::toSnakeCase(camel), snake) << camel;
}

TEST(KeyConversion, FromSnakeCase)
{
    const std::pair<const char *, const char *> cases[] = {
        {"reasoning_content", "reasoningContent"},
        {"prompt_tokens_details", "promptTokensDetails"},
        {"url_citation", "urlCitation"},
        // No underscore between the first and last other character: unchanged.
        {"urlCitation", "urlCitation"},
        {"finishReason", "finishReason"},
        {"_leading", "_leading"},
        {"trailing_", "trailing_"},
        // Leading and trailing underscores stay where they are.
        {"_my_key_", "_myKey_"},
        {"__a__b__", "__aB__"},
        // Later words: capital first letter, lower-case rest; the first word lower-cased.
        {"HELLO_WORLD", "helloWorld"},
        {"tool_use_ID", "toolUseId"},
        {"a_1b", "a1b"},
        {"___", "___"},
        {"", ""},
    };
    for (const auto &[snake, camel] : cases)
        EXPECT_EQ(json::fromSnakeCase(snake), camel) << snake;
}
