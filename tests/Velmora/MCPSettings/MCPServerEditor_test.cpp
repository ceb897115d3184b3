// The server editor: what it reads of a row and writes into it, which rows
// survive leaving it, its clipboard import (the list's parser), and
// validation against the pinned MCP servers over every transport.
#include "Velmora/MCPSettings/MCPServerCreation.h"
#include "Velmora/MCPSettings/MCPServerEditor.h"

#include "MCPSettingsFixture.h"

#include "MCPClients/MCPStdioClient.h"
#include "support/Await.h"
#include "support/McpServers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

using namespace velmora;
using namespace velmora::test;

namespace {

// Apart from the arguments, these are the keys and the order in which the editor writes settings
// back, so tests can compare whole texts. The token's value has an "=" of its own, which checks
// that a line such as TOKEN=a=b is split at the first one only.
const char *kStdio = R"({"arguments":["-y","gh"],"command":"npx","env":{"TOKEN":"a=b"}})";

// The environment holds pointers into f and a closure that reads f.clipboard, so f has to outlive
// the returned editor. The tests declare f before the editor, or keep it as a fixture member,
// which gives that order of destruction.
std::unique_ptr<MCPServerEditor> editorFor(MCPSettingsFixture &f, std::shared_ptr<StoredMCPServer> row, bool isNew = false)
{
    return std::make_unique<MCPServerEditor>(f.environment(), std::move(row), isNew);
}

TEST(MCPServerEditorTest, LeavingKeepsEveryServerButANewOneWithoutConfiguration)
{
    // A new row is kept only when it has both a name and some settings: a name alone or a command
    // alone is deleted, while a name with one environment line is enough even without a command.
    // An existing row is kept even with its name emptied.
    const struct {
        const char *name;
        bool isNew;
        std::function<void(MCPServerEditor &)> edit;
        bool kept;
    } cases[] = {
        {"new, only a name", true, [](MCPServerEditor &e) { e.setName(QStringLiteral("only a name")); }, false},
        {"new, a name and one environment line", true,
         [](MCPServerEditor &e) {
             e.setName(QStringLiteral("env"));
             e.setEnvironment(QStringLiteral("K=v"));
         },
         true},
        {"new, a command but no name", true, [](MCPServerEditor &e) { e.setCommand(QStringLiteral("npx")); }, false},
        {"new, an sse address", true,
         [](MCPServerEditor &e) {
             e.setName(QStringLiteral("remote"));
             e.setType(QStringLiteral("sse"));
             e.setSse(QStringLiteral("https://h/sse"));
         },
         true},
        {"existing, edited", false, [](MCPServerEditor &e) { e.setCommand(QStringLiteral("uvx")); }, true},
        {"existing, name emptied", false, [](MCPServerEditor &e) { e.setName(QString()); }, true},
        {"existing, left unchanged", false, [](MCPServerEditor &) {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MCPSettingsFixture f;
        // For an existing row f.server() saves and then clears the saves spy, so the counts below
        // see only what leave() does.
        const auto row = c.isNew ? mcpsettings::createManualServer(f.context())
                                 : f.server(QStringLiteral("gh"), QStringLiteral("stdio"), QString::fromUtf8(kStdio));
        auto editor = editorFor(f, row, c.isNew);
        c.edit(*editor);
        editor->leave();
        // Leaving twice must act once: a second save or delete would turn the counts of 1 below
        // into 2.
        editor->leave();
        EXPECT_EQ(f.rows().size(), c.kept ? 1u : 0u);
        // Holds on both paths: a kept row has been saved, and a dropped one leaves no pending
        // insertion or deletion behind.
        EXPECT_FALSE(f.context().hasChanges());
        // One save is announced even for the existing row that was left unchanged.
        EXPECT_EQ(f.saves.count(), c.kept ? 1 : 0);
        EXPECT_EQ(f.deletes.count(), c.kept ? 0 : 1);
        // Only a new row that survives is reported as added; editing an existing one is not.
        EXPECT_EQ(f.sink->events.contains(QStringLiteral("mcp_server_added")), c.kept && c.isNew);
    }
}

TEST(MCPServerEditorTest, EveryChangeIsWrittenIntoTheRow)
{
    MCPSettingsFixture f;
    const auto row = f.server(QStringLiteral("gh"), QStringLiteral("stdio"), QString::fromUtf8(kStdio));
    auto editor = editorFor(f, row);
    EXPECT_EQ(editor->command(), QStringLiteral("npx"));
    // Each element of the stored array becomes a line of its own, so ["-y","gh"] is shown as two
    // lines.
    EXPECT_EQ(editor->argument(), QStringLiteral("-y\ngh"));
    EXPECT_EQ(editor->environment(), QStringLiteral("TOKEN=a=b"));

    // Emptied text must give an empty array and not an array with one empty argument.
    editor->setArgument(QString());
    EXPECT_EQ(row->transportSettings(), QStringLiteral(R"({"arguments":[],"command":"npx","env":{"TOKEN":"a=b"}})"));
    // The middle line has no "=" and is dropped without an error. The URL keeps the "=" of its
    // query, because only the first one on a line separates key and value.
    editor->setEnvironment(QStringLiteral("TOKEN=a=b\nbroken line\nURL=https://h/?a=1"));
    EXPECT_EQ(row->transportSettings(),
              QStringLiteral(R"({"arguments":[],"command":"npx","env":{"TOKEN":"a=b","URL":"https://h/?a=1"}})"));

    // Switching the type stores the new type's settings; the other fields keep their text.
    editor->setType(QStringLiteral("sse"));
    EXPECT_EQ(row->transport(), QStringLiteral("sse"));
    // There is no address yet, so the row holds no settings at all. The command's JSON must not
    // stay behind under the sse transport, where it would not fit.
    EXPECT_FALSE(row->transportSettings());
    editor->setSse(QStringLiteral("https://h/sse"));
    // The value is everything after the first "=", so the token's trailing "==" has to reach the
    // stored header.
    editor->setSseHeader(QStringLiteral("Authorization=Bearer t=="));
    EXPECT_EQ(row->transportSettings(), QStringLiteral(R"({"headers":{"Authorization":"Bearer t=="},"url":"https://h/sse"})"));
    // An address the runtime cannot reach stores nothing.
    editor->setSse(QStringLiteral("localhost:8080"));
    // The row held a valid address a moment ago. It must not survive the change, or the row would
    // go on reaching a server the editor no longer shows.
    EXPECT_FALSE(row->transportSettings());
    editor->setType(QStringLiteral("stdio"));
    // The row had no settings just before this switch, so these can only have been rebuilt from
    // the command, argument and environment texts that the editor still holds.
    EXPECT_EQ(row->transportSettings(),
              QStringLiteral(R"({"arguments":[],"command":"npx","env":{"TOKEN":"a=b","URL":"https://h/?a=1"}})"));

    editor->setName(QStringLiteral("renamed"));
    editor->setIsON(false);
    EXPECT_EQ(row->name(), QStringLiteral("renamed"));
    EXPECT_FALSE(row->isEnabled());
    EXPECT_EQ(editor->title(), QStringLiteral("renamed"));
    editor->setName(QString());
    // The fallback title depends on the empty name alone; this editor was opened on an existing
    // row, with isNew false.
    EXPECT_EQ(editor->title(), QStringLiteral("Create server"));
    EXPECT_EQ(f.saves.count(), 0) << "nothing is saved before the editor is left";
}

TEST(MCPServerEditorTest, TheConfirmationShownIsTheOneTheRuntimeUses)
{
    MCPSettingsFixture f;
    // The third case stores a value the runtime does not know. It has to be shown as no
    // confirmation, since showing it as set would promise a question that is never asked.
    const struct {
        std::optional<QString> stored;
        const char *shown;
    } cases[] = {{std::nullopt, ""}, {QStringLiteral("every_time"), "every_time"}, {QStringLiteral("sometimes"), ""}};
    for (const auto &c : cases) {
        const auto row = f.server(QStringLiteral("s"), QStringLiteral("stdio"), QString::fromUtf8(kStdio));
        row->setConfirmation(c.stored);
        auto editor = editorFor(f, row);
        EXPECT_EQ(editor->needConfirm(), QString::fromLatin1(c.shown));
        // The first character of the shown text tells whether it is empty. "every_time" must go
        // with a confirmation in the runtime's configuration, and "" with none, which ties the
        // editor's reading to the runtime's.
        EXPECT_EQ(MCPServerConfiguration::fromServer(*row).confirmation.has_value(), *c.shown != '\0');
    }
    const auto row = f.server(QStringLiteral("s"), QStringLiteral("stdio"), QString::fromUtf8(kStdio));
    auto editor = editorFor(f, row);
    editor->setNeedConfirm(QStringLiteral("every_time"));
    EXPECT_EQ(row->confirmation(), QStringLiteral("every_time"));
    editor->setNeedConfirm(QString());
    EXPECT_EQ(row->confirmation(), QString());
}

TEST(MCPServerEditorTest, ARowOfAnUnknownTransportKeepsItsSettingsUntilEdited)
{
    MCPSettingsFixture f;
    const auto row = f.server(QStringLiteral("ws"), QStringLiteral("ws"), QStringLiteral(R"({"url":"wss://h"})"));
    auto editor = editorFor(f, row);
    EXPECT_EQ(editor->type(), QStringLiteral("ws"));
    EXPECT_TRUE(editor->command().isEmpty());
    // Opening the editor on the row writes nothing, so the text is the same character for
    // character.
    EXPECT_EQ(row->transportSettings(), QStringLiteral(R"({"url":"wss://h"})"));
    // The edit makes the editor write settings for the row's type. It has none to build for "ws",
    // so the stored address is dropped, although the edited field belongs to another transport.
    editor->setCommand(QStringLiteral("x"));
    EXPECT_FALSE(row->transportSettings());
}

// The editor's import and the list's import read a configuration alike.
TEST(MCPServerEditorTest, ImportReadsTheClipboardAsTheListDoesAndSwitchesTheServerOff)
{
    // The shapes differ on purpose in what a parser can trip over: no outer braces, "header"
    // instead of "headers" and no type, "streamable-http" as the type, and two servers at once.
    const char *configurations[] = {
        R"("mcpServers": {"fetch": {"command": "pipx", "args": ["run", "mcp-server-fetch"], "env": {"A": "x=1"}}})",
        R"({"mcpServers": {"remote": {"url": "https://h/sse", "header": {"Authorization": "Bearer t"}}}})",
        R"({"mcpServers": {"remote": {"type": "streamable-http", "url": "https://h/mcp", "headers": {"A": "1"}}}})",
        R"({"mcpServers": {"first": {"command": "one"}, "second": {"command": "two"}}})",
    };
    for (const char *configuration : configurations) {
        SCOPED_TRACE(configuration);
        MCPSettingsFixture f;
        f.clipboard = QString::fromUtf8(configuration);
        // The list's import supplies the expected values, so nothing here spells out how a
        // configuration is read. With two servers in the text the editor, which has one row to
        // fill, is compared with the first.
        const auto listed = mcpsettings::importServersFromPasteboard(f.environment().pasteboard, f.context());

        const auto row = f.server(QStringLiteral("old"), QStringLiteral("stdio"), QString::fromUtf8(kStdio));
        // Set beforehand to show that an import replaces the name, transport and settings but
        // leaves the confirmation alone.
        row->setConfirmation(QStringLiteral("every_time"));
        auto editor = editorFor(f, row);
        editor->importFromPasteboard();
        // Success is shown the same way as a failure, through errorMessage() and showErrorAlert().
        EXPECT_EQ(editor->errorMessage(), QStringLiteral("Import from pasteboard succeed!"));
        EXPECT_TRUE(editor->showErrorAlert());
        EXPECT_EQ(row->name(), listed.front()->name());
        EXPECT_EQ(row->transport(), listed.front()->transport());
        EXPECT_EQ(row->transportSettings(), listed.front()->transportSettings());
        // f.server() creates rows switched on unless told otherwise, so it is the import that
        // turned this one off.
        EXPECT_FALSE(row->isEnabled());
        EXPECT_FALSE(editor->isON());
        EXPECT_EQ(editor->needConfirm(), QStringLiteral("every_time"));
    }

    MCPSettingsFixture f;
    const auto row = f.server(QStringLiteral("old"), QStringLiteral("stdio"), QString::fromUtf8(kStdio));
    auto editor = editorFor(f, row);
    // Clearing the clipboard after the editor was made still takes effect, because the
    // environment's closure reads f.clipboard each time it is called.
    f.clipboard.reset();
    editor->importFromPasteboard();
    EXPECT_EQ(editor->errorMessage(), QStringLiteral("No string content in pasteboard"));
    f.clipboard = QStringLiteral("{}");
    editor->importFromPasteboard();
    EXPECT_EQ(editor->errorMessage(), QStringLiteral("No 'mcpServers' key found or invalid format"));
    // Neither failed import touched the row. That includes the switch, which a successful import
    // would have turned off.
    EXPECT_EQ(row->name(), QStringLiteral("old"));
    EXPECT_TRUE(row->isEnabled());
}

// These tests need real server processes, so they are skipped where those cannot run. Each test
// gets its own fixture object and with it a fresh store and event list.
class MCPServerValidationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty reason means the servers can be used. Skipping in SetUp also keeps the test's
        // body from running.
        if (const QString reason = McpServers::unavailableReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    }

    // Runs "Validate configuration" and returns the message it shows.
    QString validate(MCPServerEditor &editor)
    {
        // The spy has to exist before the call: a validation that ends inside
        // validateConfiguration() would otherwise emit its signal unseen, and the wait below would
        // run into its timeout.
        QSignalSpy finished(&editor, &MCPServerEditor::validationFinished);
        editor.validateConfiguration();
        // Both outcomes are allowed here, still running or already finished, because a
        // configuration may be turned down without starting anything.
        EXPECT_TRUE(editor.validating() || finished.count() == 1);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this
        // method returns a QString.
        EXPECT_TRUE(spinUntil([&] { return finished.count() == 1; }, std::chrono::seconds(60)));
        EXPECT_FALSE(editor.validating());
        EXPECT_TRUE(editor.showErrorAlert());
        return editor.errorMessage();
    }

    MCPSettingsFixture f;
};

TEST_F(MCPServerValidationTest, ANewServerWithoutNameIsIncomplete)
{
    auto editor = editorFor(f, mcpsettings::createManualServer(f.context()), true);
    editor->setCommand(QStringLiteral("npx"));
    EXPECT_EQ(validate(*editor), QStringLiteral("Incomplete configuration"));
    // The whole list is compared, so a success event next to the error would fail the test as
    // well.
    EXPECT_EQ(f.sink->events, QStringList{QStringLiteral("mcp_server_error")});
}

TEST_F(MCPServerValidationTest, StdioServersAreStartedAndListed)
{
    // npx finds the pinned package in the project's node_modules; --offline
    // keeps it from ever asking the registry.
    const QString previous = QDir::currentPath();
    // The current directory belongs to the whole process and is inherited by the npx child. It is
    // put back before the first check that could end the test early.
    QDir::setCurrent(McpServers::sourceDir());
    auto editor = editorFor(f, mcpsettings::createManualServer(f.context()), true);
    editor->setName(QStringLiteral("everything"));
    editor->setCommand(QStringLiteral("npx"));
    // A line is an argument, so this passes two: the option and the package.
    editor->setArgument(QStringLiteral("--offline\n@modelcontextprotocol/server-everything"));
    const QString message = validate(*editor);
    QDir::setCurrent(previous);

    // A client of the test's own starts the same server through node and supplies the expected
    // number of tools, so no count is written down here.
    MCPStdioClient direct(McpServers::nodeProgram(), {McpServers::everything(), QStringLiteral("stdio")}, {});
    const auto tools = await(direct.listTools(), std::chrono::seconds(30));
    EXPECT_EQ(message, QStringLiteral("Validate Success, found %1 tool(s)").arg(tools.size()));
    // Without this, two empty listings would agree with each other and pass.
    EXPECT_GT(tools.size(), 1);
    EXPECT_EQ(f.sink->events, QStringList{QStringLiteral("mcp_server_validated")});

    // A command that does not start shows the client's own reason.
    editor->setCommand(QStringLiteral("velmora-no-such-command"));
    editor->setArgument(QString());
    QString reason;
    try {
        MCPStdioClient missing(QStringLiteral("velmora-no-such-command"), {}, {});
        await(missing.listTools(), std::chrono::seconds(30));
    } catch (const std::exception &e) {
        reason = errorMessage(e);
    }
    // If the client had not thrown, the reason would be empty and the comparison below would mean
    // nothing.
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_EQ(validate(*editor), reason);
    // The list still holds the success event of the first validation, so only the last entry is
    // looked at.
    EXPECT_EQ(f.sink->events.last(), QStringLiteral("mcp_server_error"));
}

TEST_F(MCPServerValidationTest, SseAndStreamableHttpServersAreListed)
{
    // The two names are kept apart: transport is what the test server is started with, type is
    // what the editor and the row use. For streamable HTTP they differ, "streamableHttp" against
    // "http".
    const struct {
        const char *transport;
        const char *type;
        const char *path;
    } cases[] = {{"sse", "sse", "/sse"}, {"streamableHttp", "http", "/mcp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.transport);
        // Declared before the editor so that the server still answers while the editor validates,
        // and is gone again before the next transport starts its own.
        HttpMcpServer server(QString::fromLatin1(c.transport));
        ASSERT_TRUE(server.isReady()) << server.error().toStdString();
        const auto row = f.server(QStringLiteral("remote"), QStringLiteral("stdio"), std::nullopt);
        auto editor = editorFor(f, row);
        editor->setType(QString::fromLatin1(c.type));
        const QString url = server.url(QString::fromLatin1(c.path)).toString();
        c.type == QLatin1String("sse") ? editor->setSse(url) : editor->setHttp(url);
        editor->setHttpHeader(QStringLiteral("X-Trace=1"));
        // The number may not begin with 0, so "found 0 tool(s)" does not match and a server that
        // was reached but listed nothing fails the test.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Validate Success, found [1-9][0-9]* tool\\(s\\)$"))
                        .match(validate(*editor))
                        .hasMatch())
            << editor->errorMessage().toStdString();
    }
}

} // namespace
