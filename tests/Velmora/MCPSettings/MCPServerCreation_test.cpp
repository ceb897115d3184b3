// Creating servers: an empty one, and one per server of a configuration on
// the clipboard, read by the runtime's parser and switched off.
#include "Velmora/MCPSettings/MCPServerCreation.h"

#include "MCPSettingsFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using velmora::mcpsettings::MCPError;

namespace {

// Runs the import and turns its outcome into one string: the MCPError's message, or the marker
// "<imported>" when nothing was thrown. The marker matches no expected message, so an import that
// wrongly succeeds fails the comparison. Other exceptions pass through and fail the test.
QString failure(MCPSettingsFixture &f)
{
    try {
        mcpsettings::importServersFromPasteboard(f.environment().pasteboard, f.context());
    } catch (const MCPError &e) {
        return e.message();
    }
    return QStringLiteral("<imported>");
}

TEST(MCPServerCreationTest, ClipboardTextThatIsNoConfigurationAddsNothing)
{
    MCPSettingsFixture f;
    const struct {
        // No value means the clipboard holds no text at all, while an empty QString is text that
        // does not parse. The two get different messages.
        std::optional<QString> clipboard;
        const char *message;
    } cases[] = {
        {std::nullopt, "No string content in pasteboard"},
        {QString(), "Invalid JSON format"},
        {QStringLiteral("npx -y server"), "Invalid JSON format"},
        {QStringLiteral(R"({"servers": {}})"), "No 'mcpServers' key found or invalid format"},
        {QStringLiteral(R"({"mcpServers": {}})"), "No server configuration found"},
    };
    for (const auto &c : cases) {
        f.clipboard = c.clipboard;
        EXPECT_EQ(failure(f), QString::fromUtf8(c.message)) << c.clipboard.value_or(QStringLiteral("<none>")).toStdString();
    }
    // All the cases share one fixture, so this one check shows that none of them added a row or
    // left a pending change.
    EXPECT_TRUE(f.rows().empty());
    EXPECT_FALSE(f.context().hasChanges());
}

TEST(MCPServerCreationTest, EachConfigurationShapeBecomesAServerSwitchedOff)
{
    // Settings are compared as exact text, so the key order counts. "args" is stored as
    // "arguments" and "header" as "headers". A missing env is written as {}, but missing headers
    // are left out, as in the last http case. An address without a type gives "sse", and
    // "streamable-http" becomes "http".
    const struct {
        const char *configuration;
        const char *transport;
        // No value means the row must have no transport settings, not empty ones.
        std::optional<const char *> settings;
    } cases[] = {
        // The fragment listings print, without the outer braces.
        {R"("mcpServers": {"fetch": {"command": "pipx", "args": ["run", "mcp-server-fetch"]}})", "stdio",
         R"({"arguments":["run","mcp-server-fetch"],"command":"pipx","env":{}})"},
        {R"({"mcpServers": {"gh": {"command": "npx", "args": ["-y", "gh"], "env": {"TOKEN": "t=="}}}})", "stdio",
         R"({"arguments":["-y","gh"],"command":"npx","env":{"TOKEN":"t=="}})"},
        {R"({"mcpServers": {"remote": {"url": "https://h/sse", "header": {"Authorization": "Bearer t"}}}})", "sse",
         R"({"headers":{"Authorization":"Bearer t"},"url":"https://h/sse"})"},
        {R"({"mcpServers": {"remote": {"type": "streamable-http", "url": "https://h/mcp", "headers": {"A": "1"}}}})",
         "http", R"({"headers":{"A":"1"},"url":"https://h/mcp"})"},
        {R"({"mcpServers": {"remote": {"type": "http", "url": "https://h/mcp"}}})", "http", R"({"url":"https://h/mcp"})"},
        // An address without scheme or host: the server comes without settings.
        {R"({"mcpServers": {"remote": {"url": "localhost:8080"}}})", "sse", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.configuration);
        // A new fixture per case, so that one imported row is the whole result.
        MCPSettingsFixture f;
        f.clipboard = QString::fromUtf8(c.configuration);
        const auto rows = mcpsettings::importServersFromPasteboard(f.environment().pasteboard, f.context());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FALSE(rows[0]->isEnabled());
        EXPECT_FALSE(rows[0]->confirmation());
        EXPECT_EQ(rows[0]->transport(), QString::fromLatin1(c.transport));
        if (c.settings)
            EXPECT_EQ(rows[0]->transportSettings().value_or(QString()), QString::fromUtf8(*c.settings));
        else
            EXPECT_FALSE(rows[0]->transportSettings());
        // Saved at once, and announced to nobody: nothing of it runs yet.
        EXPECT_FALSE(f.context().hasChanges());
        // This counter follows the announcements, not the writes: hasChanges() above shows the
        // save happened, and zero here shows it was silent.
        EXPECT_EQ(f.saves.count(), 0);
    }
}

TEST(MCPServerCreationTest, ImportingTwiceGivesTwoRowsPerServerInTheTextsOrder)
{
    MCPSettingsFixture f;
    f.clipboard = QStringLiteral(R"({"mcpServers": {"b": {"command": "b"}, "a": {"command": "a"}, "c": {"url": "https://c/sse"}}})");
    // The text puts "b" before "a", so a parser that sorted the names would fail the check on the
    // first row.
    const auto first = mcpsettings::importServersFromPasteboard(f.environment().pasteboard, f.context());
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->name(), QStringLiteral("b"));
    mcpsettings::importServersFromPasteboard(f.environment().pasteboard, f.context());
    // Names are not matched against stored rows: 3 servers imported twice make 6.
    EXPECT_EQ(f.rows().size(), 6u);
}

TEST(MCPServerCreationTest, FailedSavesSayWhatFailedAndKeepTheRows)
{
    MCPSettingsFixture f;
    // A server made by hand starts switched on, unlike an imported one, and has no name or
    // settings yet.
    const auto manual = mcpsettings::createManualServer(f.context());
    EXPECT_TRUE(manual->isEnabled());
    EXPECT_EQ(manual->transport(), QStringLiteral("stdio"));
    EXPECT_FALSE(manual->name());
    EXPECT_FALSE(manual->transportSettings());

    // From here on saves are refused, for the manual server and for the import alike.
    const auto refused = f.refuseSaves();
    try {
        mcpsettings::createManualServer(f.context());
        // Reached only if no exception was thrown, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "saved";
    } catch (const MCPError &e) {
        EXPECT_EQ(e.kind(), MCPError::Kind::coreDataError);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Failed to save server: "))) << e.message().toStdString();
    }
    f.clipboard = QStringLiteral(R"({"mcpServers": {"x": {"command": "x"}}})");
    // The import's message says "servers" where the single creation says "server", so the prefix
    // tells which path failed.
    EXPECT_TRUE(failure(f).startsWith(QStringLiteral("Failed to save servers: ")));
    // The rows stay in the context, unsaved.
    EXPECT_EQ(f.context().insertedObjects().size(), 2u);
}

} // namespace
