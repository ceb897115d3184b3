// Stored MCP server rows as configurations, their JSON, and the import of
// pasted "mcpServers" text.

#include "Velmora/Persistence/StoreFixture.h"

#include "Foundation/Json.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Tools/MCPConfigParser.h"
#include "Velmora/Tools/MCPServerConfiguration.h"
#include "Velmora/Tools/MCPToolProvider.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The defaults describe a row with an id and a name but no transport, so each case spells out only
// what matters to it. An empty optional leaves that column unset. Designated initialisers must
// follow the order of these fields.
struct Row {
    std::optional<QString> name = QStringLiteral("Server");
    std::optional<QString> transport;
    std::optional<QString> settings;
    std::optional<QString> confirmation;
    bool withId = true;
};

// Inserts the row into the store's context without saving, so the configuration is built from the
// values held in memory. The id is the one field that can be left out entirely.
std::shared_ptr<StoredMCPServer> makeRow(StoreFixture &store, const Row &r)
{
    auto row = store.context().insertNew<StoredMCPServer>();
    if (r.withId)
        row->setId(QUuid::createUuid());
    row->setName(r.name);
    row->setTransport(r.transport);
    row->setTransportSettings(r.settings);
    row->setConfirmation(r.confirmation);
    row->setEnabled(true);
    return row;
}

// Turns the outcome into text, so one table can hold both successes and failures. Only ParseError
// is caught; any other exception escapes and fails the test.
QString failureOf(const StoredMCPServer &row)
{
    try {
        MCPServerConfiguration::fromServer(row);
    } catch (const ParseError &e) {
        return e.message();
    }
    return QStringLiteral("<built>");
}

TEST(MCPServerConfigurationTest, RowsBuildOrFailWithTheirReason)
{
    StoreFixture store;
    const QString stdio = QStringLiteral(R"({"command":"node","arguments":["a.js"],"env":{"K":"v"}})");
    // The cases also fix the order of the checks. The row without a name has an unknown transport
    // and broken JSON as well, yet reports the incomplete configuration, so the id and name are
    // looked at first. Transport names must match exactly: "streamable-http" is understood when
    // pasted text is imported but refused in a stored row. Null headers count as absent, while a
    // null url is an error.
    const struct {
        const char *name;
        Row row;
        const char *expected;
    } cases[] = {
        {"stdio", {.transport = QStringLiteral("stdio"), .settings = stdio}, "<built>"},
        {"no id", {.transport = QStringLiteral("stdio"), .settings = stdio, .withId = false}, "Incomplete configuration"},
        {"no name first", {.name = std::nullopt, .transport = QStringLiteral("x"), .settings = QStringLiteral("{")}, "Incomplete configuration"},
        {"capital SSE", {.transport = QStringLiteral("SSE"), .settings = QStringLiteral(R"({"url":"http://h/sse"})")}, "invalid type"},
        {"import alias", {.transport = QStringLiteral("streamable-http")}, "invalid type"},
        {"stdio without env", {.transport = QStringLiteral("stdio"), .settings = QStringLiteral(R"({"command":"a","arguments":[]})")}, "Invalid stdio config"},
        {"stdio without settings", {.transport = QStringLiteral("stdio")}, "Invalid stdio config"},
        {"sse url not a string", {.transport = QStringLiteral("sse"), .settings = QStringLiteral(R"({"url":5})")}, "Invalid sse config"},
        {"http url not a string", {.transport = QStringLiteral("http"), .settings = QStringLiteral(R"({"url":null})")}, "Invalid http config"},
        {"sse null headers", {.transport = QStringLiteral("sse"), .settings = QStringLiteral(R"({"url":"http://h/sse","headers":null})")}, "<built>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(*makeRow(store, c.row)), QString::fromUtf8(c.expected));
    }

    auto row = makeRow(store, {.transport = QStringLiteral("stdio"), .settings = stdio, .confirmation = QStringLiteral("every_time")});
    const auto configuration = MCPServerConfiguration::fromServer(*row);
    EXPECT_EQ(configuration.id, row->id());
    EXPECT_EQ(std::get<StdioConfiguration>(configuration.configuration).env.value(QStringLiteral("K")), QStringLiteral("v"));
    EXPECT_TRUE(configuration.confirmation);
    // Only the exact text "every_time" asks for confirmation. Other spellings and the empty string
    // do not fail; they build a configuration without it. The same row is changed and read again
    // each time.
    for (const char *other : {"every time", "EVERY_TIME", ""}) {
        row->setConfirmation(QString::fromUtf8(other));
        EXPECT_FALSE(MCPServerConfiguration::fromServer(*row).confirmation) << other;
    }
}

TEST(MCPServerConfigurationTest, RecordsAreWrittenWithEveryFieldTheyHold)
{
    // An absent optional is left out of the JSON, whereas the empty list and map below are still
    // written as [] and {}. A stdio row without env is refused on reading, so leaving empty fields
    // out would make such a record unreadable.
    EXPECT_EQ(json::dump(Json(HTTPConfiguration{QUrl(QStringLiteral("https://h/mcp")), std::nullopt})),
              QByteArray(R"({"url":"https://h/mcp"})"));
    EXPECT_EQ(json::dump(Json(StdioConfiguration{QStringLiteral("c"), {}, {}})),
              QByteArray(R"({"arguments":[],"command":"c","env":{}})"));
    // The typed form wraps the record twice, first under the transport's name and then under "_0".
    // Comparing bytes also pins the key order and the lack of spaces.
    EXPECT_EQ(json::dump(MCPServerConfiguration::typedConfigurationJson(StdioConfiguration{QStringLiteral("c"), {}, {}})),
              QByteArray(R"({"stdio":{"_0":{"arguments":[],"command":"c","env":{}}}})"));
}

TEST(MCPToolProviderTest, CacheKeysFollowTheTransportSettingsOnly)
{
    // Every call makes a new id, so two providers built here differ in id even when all their
    // arguments are equal.
    const auto provider = [](const QString &name, QMap<QString, QString> headers, bool confirm) {
        MCPServerConfiguration configuration;
        configuration.id = QUuid::createUuid();
        configuration.name = name;
        configuration.type = MCPServerConfiguration::ToolType::http;
        configuration.configuration = HTTPConfiguration{QUrl(QStringLiteral("https://h/mcp")), std::move(headers)};
        if (confirm)
            configuration.confirmation = MCPServerConfirmation::every_time;
        return MCPToolProvider(configuration);
    };
    const QMap<QString, QString> token{{QStringLiteral("Authorization"), QStringLiteral("Bearer secret")}};
    const auto a = provider(QStringLiteral("A"), token, false);
    const auto renamed = provider(QStringLiteral("B"), token, true);
    const auto otherHeader = provider(QStringLiteral("A"), {{QStringLiteral("Authorization"), QStringLiteral("Bearer other")}}, false);
    // These two differ in id, name and confirmation and still share a key, so a renamed server
    // keeps its cached tool list. A different header value must change the key, because another
    // account may be offered other tools.
    EXPECT_EQ(a.cacheKey(), renamed.cacheKey());
    EXPECT_NE(a.cacheKey(), otherHeader.cacheKey());
    // The key depends on the header but must not carry its text, or the token would be copied to
    // wherever keys are kept.
    EXPECT_FALSE(a.cacheKey().contains(QStringLiteral("secret")));
    EXPECT_FALSE(a.requiresConfirmation(QStringLiteral("any")));
    // The answer comes from the configuration and not from the tool list, so it holds for a name
    // the provider has not listed.
    EXPECT_TRUE(renamed.requiresConfirmation(QStringLiteral("not even offered")));
}

// The counterpart of failureOf for pasted text: the parsed servers are dropped and only the
// error's message is kept.
QString parserFailure(const QString &text)
{
    try {
        MCPConfigParser().parse(text);
    } catch (const MCPConfigParserError &e) {
        return e.message();
    }
    return QStringLiteral("<parsed>");
}

TEST(MCPConfigParserTest, AcceptsTheServersObjectWithOrWithoutBraces)
{
    // A fragment as copied from the middle of a settings file: blank lines in front and no outer
    // braces. The parser has to supply the braces before this is valid JSON.
    const QString fragment = QStringLiteral("\n\n  \"mcpServers\": {\"fs\": {\"command\": \"npx\", \"args\": [\"-y\", \"x\"]}}");
    const auto servers = MCPConfigParser().parse(fragment);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].first, QStringLiteral("fs"));
    // Leaving out the braces is the only liberty allowed; the key still needs double quotes. An
    // array is valid JSON but is reported like a syntax error. One server that is not an object
    // spoils the whole key, while an empty object gets a message of its own.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {R"(mcpServers: {"a": {}})", "Invalid JSON format"},
        {R"('mcpServers': {"a": {}})", "Invalid JSON format"},
        {"[1]", "Invalid JSON format"},
        {R"({"servers": {}})", "No 'mcpServers' key found or invalid format"},
        {R"({"mcpServers": {"a": "b"}})", "No 'mcpServers' key found or invalid format"},
        {R"({"mcpServers": {}})", "No server configuration found"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parserFailure(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(MCPConfigParserTest, TransportsAndSettingsOfEachServer)
{
    const MCPConfigParser parser;
    // Without a type, a url means sse and anything else means stdio. Both "header" and "headers"
    // are read and written as "headers", and "args" becomes "arguments". A list or map holding one
    // value that is not a string is dropped whole: ["a",5] gives [] and not ["a"]. A url without a
    // proper scheme leaves no settings at all.
    const struct {
        const char *server;
        const char *type;
        std::optional<const char *> settings;
    } cases[] = {
        {R"({"type":"Streamable-HTTP","url":"https://h/mcp","header":{"A":"1"}})", "http", R"({"headers":{"A":"1"},"url":"https://h/mcp"})"},
        {R"({"type":"SSE","url":"https://h/sse"})", "SSE", R"({"arguments":[],"command":"","env":{}})"},
        {R"({"url":"https://h/mcp","headers":{"Authorization":"Bearer t"}})", "sse", R"({"headers":{"Authorization":"Bearer t"},"url":"https://h/mcp"})"},
        {R"({"url":"localhost:8080"})", "sse", std::nullopt},
        {R"({"command":"uvx","args":["a",5],"env":{"A":"1","B":2}})", "stdio", R"({"arguments":[],"command":"uvx","env":{}})"},
        {R"({"args":["x"]})", "stdio", R"({"arguments":["x"],"command":"","env":{}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        const Json server = Json::parse(c.server);
        EXPECT_EQ(parser.transportType(server), QString::fromUtf8(c.type));
        const auto settings = parser.parseServer(server);
        // The settings are optional in the table too: a case without them expects the parser to
        // return nothing, which differs from returning empty text.
        if (c.settings)
            EXPECT_EQ(settings.value_or(QString()), QString::fromUtf8(*c.settings));
        else
            EXPECT_FALSE(settings);
    }
}

TEST(MCPConfigParserTest, ImportedServersStartSwitchedOff)
{
    StoreFixture store;
    // "b" stands before "a" in the text, so the checks below also show that rows keep the pasted
    // order and are not sorted by name.
    const auto rows = MCPConfigParser().importServers(
        store.context(), QStringLiteral(R"({"mcpServers":{"b":{"command":"run-me"},"a":{"type":"http","url":"https://h/mcp"}}})"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->name(), QStringLiteral("b"));
    EXPECT_EQ(rows[1]->transport(), QStringLiteral("http"));
    for (const auto &row : rows) {
        // A row that is switched off is skipped when providers are loaded, so a pasted command
        // such as "run-me" does not become a provider until someone enables it.
        EXPECT_FALSE(row->isEnabled());
        EXPECT_TRUE(row->id());
        EXPECT_FALSE(row->confirmation());
    }
}

} // namespace
