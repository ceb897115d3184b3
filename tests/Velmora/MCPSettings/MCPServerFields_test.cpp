// The texts of a server the screens show and edit: key=value lines, argument
// lines, dotted secrets, transport symbols and a row's summary.
#include "Velmora/MCPSettings/MCPServerFields.h"

#include "MCPSettingsFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

TEST(MCPServerFieldsTest, KeyValueLines)
{
    using Map = QMap<QString, QString>;
    const struct {
        const char *text;
        Map expected;
    } cases[] = {
        {"", {}},
        {"A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
        // Everything after the first "=" is the value: tokens and queries survive.
        {"Authorization=Bearer abc==", {{"Authorization", "Bearer abc=="}}},
        {"URL=https://h/p?a=1&b=2", {{"URL", "https://h/p?a=1&b=2"}}},
        // Lines without "=" and empty lines are skipped; the last of a key wins.
        {"no equals\n\nK=first\nK=second", {{"K", "second"}}},
        // Nothing is trimmed; either side may be empty.
        {" K = v \n=empty key\nEMPTY=", {{" K ", " v "}, {"", "empty key"}, {"EMPTY", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MCPServerFields::keyValueMap(QString::fromUtf8(c.text)), c.expected);
    }
    const Map map{{"A", "x=y"}, {"B", ""}};
    // Written out, the map is "A=x=y" and "B=", and both lines read back to the same pairs. This
    // works for any "=" in a value but not for one in a key, as a line is split at the first.
    EXPECT_EQ(MCPServerFields::keyValueMap(MCPServerFields::keyValueLines(map)), map);
    EXPECT_EQ(MCPServerFields::keyValueLines({}), QString());
}

TEST(MCPServerFieldsTest, ArgumentLines)
{
    // Unlike in key=value lines, an empty line counts here: "a\n\nb" has an empty argument in the
    // middle and "a\nb\n" one at the end. Only a wholly empty text gives no arguments. Spaces do
    // not separate anything.
    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"-y", {"-y"}},
        {"-y\n@scope/server\n/home", {"-y", "@scope/server", "/home"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\nb\n", {"a", "b", ""}},
        {"with space", {"with space"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MCPServerFields::argumentsFromText(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(MCPServerFieldsTest, SecretsAreDotted)
{
    // Eight dots whatever the length, so the mask does not tell how long a secret is: the seven
    // characters of ghp_123 become eight dots.
    const QString dots = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    // An empty value stays empty, so one can see that nothing is set. A line without "=" is dotted
    // as a whole, since it may be a secret pasted without its key.
    EXPECT_EQ(MCPServerFields::maskedKeyValueLines(QStringLiteral("TOKEN=ghp_123\nEMPTY=\n\npasted-secret")),
              QStringLiteral("TOKEN=") + dots + QStringLiteral("\nEMPTY=\n\n") + dots);
}

TEST(MCPServerFieldsTest, TransportSymbols)
{
    // The match is exact, including case: "SSE" gets the question mark, just like an unknown
    // transport or none.
    const struct {
        std::optional<QString> transport;
        const char *symbol;
    } cases[] = {
        {QStringLiteral("stdio"), "apple.terminal"}, {QStringLiteral("sse"), "wave.3.forward.circle"},
        {QStringLiteral("http"), "link.icloud"},     {std::nullopt, "questionmark"},
        {QStringLiteral("SSE"), "questionmark"},      {QStringLiteral("ws"), "questionmark"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MCPServerFields::transportSymbol(c.transport), QString::fromLatin1(c.symbol))
            << c.transport.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(MCPServerFieldsTest, SummaryShowsWhatAServerRunsOrReaches)
{
    MCPSettingsFixture f;
    // An argument with a space is quoted so that it still reads as one. The environment is left
    // out, and an address loses its password but keeps the user name. Settings that are missing or
    // cannot be parsed give an empty summary, not an error.
    const struct {
        const char *transport;
        std::optional<QString> settings;
        const char *summary;
    } cases[] = {
        {"stdio", QStringLiteral(R"({"command":"npx","arguments":["-y","@scope/server","my dir"],"env":{"K":"v"}})"),
         "npx -y @scope/server 'my dir'"},
        {"stdio", QStringLiteral(R"({"command":"","arguments":[],"env":{}})"), ""},
        {"sse", QStringLiteral(R"({"url":"https://user:secret@h/sse","headers":{}})"), "https://user@h/sse"},
        {"http", QStringLiteral(R"({"url":"http://127.0.0.1:3001/mcp"})"), "http://127.0.0.1:3001/mcp"},
        {"http", QStringLiteral("not json"), ""},
        {"sse", std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.summary);
        const auto row = f.server(QStringLiteral("s"), QString::fromLatin1(c.transport), c.settings);
        EXPECT_EQ(MCPServerFields::summary(*row), QString::fromUtf8(c.summary));
    }
}

} // namespace
