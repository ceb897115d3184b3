/*
 * Checks parseCommand against a table of texts and caret positions, one test per row. The whole
 * optional is compared, so a row without a command passes only on an empty result, and a prompt
 * must match down to its leading space and trailing newline.
 */
#include "DesktopIntegration/AccessibleElementHelper.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The name becomes the test's suffix, so it must be unique in the table and hold only characters
// GoogleTest accepts there.
struct CommandCase {
    const char *name;
    QString text;
    std::optional<int> caret;
    std::optional<SlashCommand> command;
};

class ParseCommandTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ParseCommandTable, FindsTheLastSlashWordBeforeTheCaret)
{
    const CommandCase &c = GetParam();
    EXPECT_EQ(AccessibleElementHelper::parseCommand(c.text, c.caret), c.command);
}

// Carets count from 0 in the text: in LaterWordWins "/fr" starts at 11 and ends at 14, so caret
// 23, the text's end, leaves " bonjour\n" as prompt. Caret 99 in eight characters gives the same
// as the end.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseCommandTable,
    ::testing::Values(
        CommandCase{"NoCaret", QStringLiteral("/chat hi"), std::nullopt, std::nullopt},
        CommandCase{"CaretAtEnd", QStringLiteral("/chat what is"), 13,
                    SlashCommand{QStringLiteral("/chat"), QStringLiteral(" what is")}},
        CommandCase{"CaretPastTheEnd", QStringLiteral("/chat hi"), 99,
                    SlashCommand{QStringLiteral("/chat"), QStringLiteral(" hi")}},
        CommandCase{"CaretRightAfterTheWord", QStringLiteral("/chat hi"), 5,
                    SlashCommand{QStringLiteral("/chat"), QString()}},
        CommandCase{"LaterWordWins", QStringLiteral("/tov first /fr bonjour\n"), 23,
                    SlashCommand{QStringLiteral("/fr"), QStringLiteral(" bonjour\n")}},
        CommandCase{"WordAfterTheCaretUnseen", QStringLiteral("hello /chat"), 5, std::nullopt},
        CommandCase{"NoSlashWord", QStringLiteral("plain text"), 10, std::nullopt},
        CommandCase{"SlashAloneIsNoWord", QStringLiteral("a / b"), 5, std::nullopt},
        CommandCase{"TextBeforeTheCommand", QStringLiteral("Dear Ann,\n/chat 2+2\n"), 20,
                    SlashCommand{QStringLiteral("/chat"), QStringLiteral(" 2+2\n")}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
