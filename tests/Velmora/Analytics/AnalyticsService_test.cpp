/*
 * Tests the analytics path from building an event to storing it. An event yields a name and
 * optional properties, the service decides what to pass on, and a sink receives the result. The
 * filtering tests use a sink that records calls in memory, while the last two tests run the
 * service against the JSON Lines sink and read its file back. In these tests a service needs
 * initialize with a sink first; events, timers and screens sent earlier are lost.
 */
#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/Analytics/JsonLinesAnalyticsSink.h"

#include "Foundation/Json.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace velmora;

namespace {

// The properties stay optional so that an event without any (nullopt) can be told apart from one
// with an empty map.
struct Sent {
    QString name;
    std::optional<AnalyticsProperties> properties;
};

// Records calls in arrival order. Super properties are kept apart and not merged into the sent
// events, so a test can compare an event's own properties exactly.
class RecordingSink : public AnalyticsSink {
public:
    std::vector<Sent> sent;
    AnalyticsProperties super;
    QStringList timed;
    // Counted separately because a second registration with equal values would leave super
    // unchanged and go unnoticed.
    int superRegistrations = 0;
    void registerSuperProperties(const AnalyticsProperties &p) override
    {
        ++superRegistrations;
        super = p;
    }
    void track(const QString &name, const std::optional<AnalyticsProperties> &p) override { sent.push_back({name, p}); }
    void time(const QString &name) override { timed << name; }
};

// Spelling out the pair type lets the tables write nested braces without naming the type of each
// value.
AnalyticsProperties props(std::initializer_list<std::pair<const QString, AnalyticsValue>> list) { return list; }

} // namespace

TEST(AnalyticsEvent, NamesAndProperties)
{
    using P = ProviderCategory;
    struct Case {
        AnalyticsEvent event;
        const char *name;
        std::optional<AnalyticsProperties> properties;
    };
    // The rows fix which arguments become properties. For llmError, mlx drops the model although
    // "llama" is passed, cloud keeps "gpt-4o", and cloud without a model leaves the key out
    // instead of storing an empty text. The download size 5,000,000,000 does not fit in 32 bits,
    // so that row fails if the byte count is narrowed on the way.
    const Case cases[] = {
        {AnalyticsEvent::providerValidated(P::cloud), "provider_validated", props({{"category", QStringLiteral("cloud")}})},
        {AnalyticsEvent::chatMessageSent(P::other, QStringLiteral("m"), true, false, true), "chat_message_sent",
         props({{"category", QStringLiteral("other")}, {"model", QStringLiteral("m")}, {"has_image", true},
                {"has_file", false}, {"has_tool", true}})},
        {AnalyticsEvent::voiceInputUsed(2.5), "voice_input_used", props({{"duration", 2.5}})},
        {AnalyticsEvent::mcpServerError(MCPTransportType::sse), "mcp_server_error", props({{"transport", QStringLiteral("sse")}})},
        {AnalyticsEvent::builtinToolCalled(QStringLiteral("web_fetch")), "builtin_tool_called",
         props({{"tool_name", QStringLiteral("web_fetch")}})},
        {AnalyticsEvent::mlxDownloadCompleted(QStringLiteral("q"), 5'000'000'000), "mlx_download_completed",
         props({{"model_name", QStringLiteral("q")}, {"size_bytes", qint64(5'000'000'000)}})},
        {AnalyticsEvent::onboardingCompleted(P::mlx), "onboarding_completed", props({{"first_category", QStringLiteral("mlx")}})},
        {AnalyticsEvent::onboardingCompleted(std::nullopt), "onboarding_completed", std::nullopt},
        {AnalyticsEvent::llmError(P::mlx, LLMScene::chat, QStringLiteral("llama")), "llm_error",
         props({{"category", QStringLiteral("mlx")}, {"scene", QStringLiteral("chat")}})},
        {AnalyticsEvent::llmError(P::cloud, LLMScene::voiceChat, QStringLiteral("gpt-4o")), "llm_error",
         props({{"category", QStringLiteral("cloud")}, {"scene", QStringLiteral("voiceChat")}, {"model", QStringLiteral("gpt-4o")}})},
        {AnalyticsEvent::llmError(P::cloud, LLMScene::validation, std::nullopt), "llm_error",
         props({{"category", QStringLiteral("cloud")}, {"scene", QStringLiteral("validation")}})},
        {AnalyticsEvent::appFirstOpen(), "app_first_open", std::nullopt},
        {AnalyticsEvent::teamJoined(), "team_joined", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.event.name(), QString::fromLatin1(c.name));
        // Compares the whole optional, so onboardingCompleted without a category must give no map
        // at all, not an empty one. The name is printed because several rows share one check.
        EXPECT_EQ(c.event.clientProperties(), c.properties) << c.name;
    }
}

TEST(AnalyticsEvent, CategoriesAndTransportsFromText)
{
    // Client ids are matched with exact case: "Cloud" and "local" are known, while "cloud" and
    // "Local" fall back to other, as does an empty id.
    EXPECT_EQ(providerCategoryForClientId(u"Cloud"), ProviderCategory::cloud);
    EXPECT_EQ(providerCategoryForClientId(u"local"), ProviderCategory::mlx);
    for (const char16_t *id : {u"cloud", u"Local", u"", u"OpenAI"})
        EXPECT_EQ(providerCategoryForClientId(id), ProviderCategory::other);
    // Vendor names use another spelling than client ids. Lower-case "cloud" is recognised here but
    // gives other in the client id lookup, so the two functions can't be swapped.
    EXPECT_EQ(providerCategoryForVendor(u"cloud"), ProviderCategory::cloud);
    EXPECT_EQ(providerCategoryForVendor(u"mlx"), ProviderCategory::mlx);
    EXPECT_EQ(providerCategoryForVendor(u"team"), ProviderCategory::other);
    EXPECT_EQ(mcpTransportTypeFromRawValue(u"http"), MCPTransportType::http);
    // An unknown transport gives nullopt instead of a fallback value, and the match depends on
    // case.
    EXPECT_EQ(mcpTransportTypeFromRawValue(u"HTTP"), std::nullopt);
    EXPECT_EQ(mcpTransportTypeFromRawValue(u"websocket"), std::nullopt);
}

TEST(AnalyticsService, FilterTable)
{
    using P = ProviderCategory;
    struct Case {
        const char *name;
        std::vector<AnalyticsEvent> events;
        std::vector<QString> sent;
    };
    // A completed chat is sent as first_chat_completed, once per category. In the first row cloud
    // "a" is sent, cloud "b" is dropped as a repeat, and mlx "c" is sent because its category is
    // new, which leaves two names from three events.
    const Case cases[] = {
        {"first chat per category",
         {AnalyticsEvent::chatCompleted(P::cloud, QStringLiteral("a")), AnalyticsEvent::chatCompleted(P::cloud, QStringLiteral("b")),
          AnalyticsEvent::chatCompleted(P::mlx, QStringLiteral("c"))},
         {QStringLiteral("first_chat_completed"), QStringLiteral("first_chat_completed")}},
        {"never sent", {AnalyticsEvent::chatMessageSent(P::cloud, QStringLiteral("a"), false, false, false),
                        AnalyticsEvent::chatRegenerated(P::cloud)}, {}},
        {"passed on", {AnalyticsEvent::mcpToolCalled(), AnalyticsEvent::providerAdded(P::other)},
         {QStringLiteral("mcp_tool_called"), QStringLiteral("provider_added")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new service and sink for each row keep the names recorded by one row out of the next.
        AnalyticsService service;
        auto sink = std::make_shared<RecordingSink>();
        service.initialize(sink);
        for (const auto &e : c.events)
            service.trackEvent(e);
        std::vector<QString> names;
        for (const auto &s : sink->sent)
            names.push_back(s.name);
        // Comparing the full ordered list catches extra and reordered events as well as missing
        // ones.
        EXPECT_EQ(names, c.sent);
    }
}

TEST(AnalyticsService, FirstChatFlagsAndInitialisation)
{
    // Stands in for persistent flags. The service's callbacks capture it by reference, so it is
    // declared first and outlives the service.
    QSet<QString> stored;
    AnalyticsService service({[&](const QString &k) { return stored.contains(k); }, [&](const QString &k) { stored.insert(k); }});
    // Before initialisation: dropped, and the flag stays unset.
    service.trackEvent(AnalyticsEvent::chatCompleted(ProviderCategory::cloud, QStringLiteral("gpt")));
    service.time(AnalyticsEvent::mlxDownloadCompleted(QStringLiteral("m"), 1));
    // A flag set by the dropped chat would make the first chat after initialisation look like a
    // repeat, and it would never be reported.
    EXPECT_TRUE(stored.isEmpty());

    auto sink = std::make_shared<RecordingSink>();
    service.initialize(sink);
    auto second = std::make_shared<RecordingSink>();
    service.initialize(second); // keeps the first sink, registers nothing again
    EXPECT_EQ(sink->superRegistrations, 1);
    EXPECT_EQ(second->superRegistrations, 0);
    EXPECT_EQ(sink->super, props({{"distribution", QStringLiteral("dedicated")}}));

    // The same event as the one dropped above. Now it goes through, which shows that the early
    // attempt did not use up the cloud flag.
    service.trackEvent(AnalyticsEvent::chatCompleted(ProviderCategory::cloud, QStringLiteral("gpt")));
    ASSERT_EQ(sink->sent.size(), 1u);
    EXPECT_EQ(sink->sent[0].properties, props({{"category", QStringLiteral("cloud")}, {"model", QStringLiteral("gpt")}}));
    // The key ends with the category, which gives each category its own flag.
    EXPECT_TRUE(stored.contains(QStringLiteral("analytics_first_chat_completed_cloud")));

    service.time(AnalyticsEvent::mlxDownloadCompleted(QStringLiteral("m"), 1));
    // Only the event name reaches the sink when a timer starts; the model and size given to the
    // event play no part.
    EXPECT_EQ(sink->timed, QStringList{QStringLiteral("mlx_download_completed")});
}

TEST(JsonLinesAnalyticsSink, WritesOneObjectPerEventToAPrivateFile)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("events.jsonl"));
    AnalyticsService service;
    service.initialize(std::make_shared<JsonLinesAnalyticsSink>(path));
    // The timer is matched to the later event by name. It is started with size 1 and the tracked
    // event has size 42, yet elapsed_seconds is still added.
    service.time(AnalyticsEvent::mlxDownloadCompleted(QStringLiteral("m"), 1));
    service.trackEvent(AnalyticsEvent::appFirstOpen());
    service.trackEvent(AnalyticsEvent::mlxDownloadCompleted(QStringLiteral("m"), 42));

    // The service and its sink are still alive here, so an event must have reached the file by the
    // time trackEvent returns.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The mask is non-zero if either the group or others may read, so both bits must be clear.
    EXPECT_FALSE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
    // Without trimming, the line break after the last object would add an empty third element to
    // the split.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const Json first = json::parse(lines[0]);
    EXPECT_EQ(first["event"], "app_first_open");
    // The event has no properties of its own, so the object holds just the super property. Exact
    // equality also shows that the running download timer does not leak into another event.
    EXPECT_EQ(first["properties"], Json({{"distribution", "dedicated"}}));
    const Json second = json::parse(lines[1]);
    EXPECT_EQ(second["properties"]["size_bytes"], 42);
    EXPECT_TRUE(second["properties"].contains("elapsed_seconds"));
}

TEST(AnalyticsService, ScreenViewsReachTheLocalSink)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("events.jsonl"));
    AnalyticsService service;
    service.trackScreen(QStringLiteral("Dropped")); // before initialisation
    service.initialize(std::make_shared<JsonLinesAnalyticsSink>(path));
    service.trackScreen(QStringLiteral("ConversationScreen"));
    service.trackScreen(QStringLiteral("OpenAISettingsScreen"), QStringLiteral("ProviderEditor"));
    service.trackScreen(QStringLiteral("ConversationScreen")); // every view counts

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // Four calls give three lines: the view before initialize is lost, not queued for later, and
    // the repeated ConversationScreen is kept.
    ASSERT_EQ(lines.size(), 3);
    const Json first = json::parse(lines[0]);
    EXPECT_EQ(first["event"], "screen_view");
    EXPECT_EQ(first["properties"]["screen_name"], "ConversationScreen");
    EXPECT_EQ(first["properties"]["screen_class"], "ConversationScreen"); // the name when no class is given
    const Json second = json::parse(lines[1]);
    EXPECT_EQ(second["properties"]["screen_name"], "OpenAISettingsScreen");
    EXPECT_EQ(second["properties"]["screen_class"], "ProviderEditor");
}
