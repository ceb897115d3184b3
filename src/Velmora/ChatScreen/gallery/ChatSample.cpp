/*
 * Builds a scripted conversation over throwaway storage and makes the QML objects shown with it.
 * The constructor creates settings, secrets and the message store first, inserts the rows oldest
 * first, saves them, and then makes the conversation state over the same context. Later services
 * receive pointers or references to earlier ones, so the order of creation and the order of the
 * members both matter. The factory methods hand out a new object per call, owned by the QML
 * engine.
 */
#include "ChatSample.h"

#include "LLMClients/MessageQuote.h"
#include "LLMClients/ToolCall.h"
#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/ToolMessage.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"

#include <QJSEngine>
#include <QPointer>

namespace velmora {

namespace {

// The superscript numbers 1 and 2 match the quotes set on this reply in the constructor; change
// them together, or a citation loses its source.
const char *const kReply =
    "A body on a circular orbit moves at $v = \\sqrt{GM/r}$. Kepler's third law<sup>1</sup> ties the period "
    "to the orbit's size:\n\n"
    "$$T^2 = \\frac{4\\pi^2}{GM}\\,a^3$$\n\n"
    "In Python:\n\n"
    "```python\nimport math\n\ndef period(a, mass):\n    \"\"\"Orbital period in seconds.\"\"\"\n"
    "    return 2 * math.pi * math.sqrt(a ** 3 / (6.674e-11 * mass))\n```\n\n"
    "> For the Earth that gives about **365.25 days**<sup>2</sup>.";

} // namespace

ChatSample::ChatSample(QObject *parent) : QObject(parent)
{
    // The database files lie in the temporary directory, which is removed with this object. m_dir
    // is the first member and so is destroyed last, after both stores.
    m_shared = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("shared.sqlite")));
    m_standard = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("standard.sqlite")));
    m_secrets = std::make_unique<InMemorySecretStore>();
    m_credentials = std::make_unique<Credentials>(m_secrets.get(), *m_shared, *m_standard);
    m_settings = std::make_unique<UserSettings>(*m_standard, *m_shared, *m_credentials,
                                                [] { return QStringLiteral("gpt-4o"); });
    m_bus = std::make_unique<NotificationBus>();
    m_store = std::make_unique<PersistenceController>(true);

    ManagedObjectContext &context = m_store->viewContext();
    const QUuid chat = QUuid::createUuid();
    auto conversation = ConversationManager(context).create(chat, QStringLiteral("Orbits"),
                                                           QStringLiteral("Explain physics clearly, with code."));
    conversation->setModel(QStringLiteral("gpt-4o"));
    // Each added row raises this before using it, so the times are distinct and follow insertion
    // order: the first row gets 1700000000001, the second 1700000000002.
    qint64 clock = 1'700'000'000'000;
    auto add = [&](const QString &role, const QString &content, const QString &model = QString()) {
        auto row = context.insertNew<StoredMessage>();
        row->setId(QUuid::createUuid());
        row->setChatId(chat);
        row->setRole(role);
        row->setContent(content);
        if (!model.isEmpty())
            row->setModel(model);
        // Assistant rows count as normally finished by default; a row that ended otherwise has to
        // overwrite this afterwards.
        if (role == QLatin1String("assistant"))
            row->setStopReason(QStringLiteral("stop"));
        row->setCreatedAt(++clock);
        return row;
    };

    add(QStringLiteral("user"), QStringLiteral("How long does a planet take to go around its star? Show me the "
                                               "formula and a bit of code."));
    auto reply = add(QStringLiteral("assistant"), QString::fromUtf8(kReply), QStringLiteral("gpt-4o"));
    reply->setReasoningContent(QStringLiteral("Kepler's third law with Newton's constant answers it; a short "
                                              "Python function makes it concrete."));
    reply->setQuotes(QList<MessageQuote>{
        {1, QStringLiteral("https://en.wikipedia.org/wiki/Kepler%27s_laws_of_planetary_motion"),
         QStringLiteral("Kepler's laws of planetary motion")},
        {2, QStringLiteral("https://nssdc.gsfc.nasa.gov/planetary/factsheet/earthfact.html"),
         QStringLiteral("Earth Fact Sheet")}});

    add(QStringLiteral("user"), QStringLiteral("And what's the weather like in Lisbon right now?"));
    auto asking = add(QStringLiteral("assistant"), QStringLiteral("Let me check the current conditions."),
                      QStringLiteral("gpt-4o"));
    // One call record serves both the asking row and the tool row; its id, repeated as the tool
    // row's call id, pairs the result with the request.
    ToolCall call;
    call.id = QStringLiteral("call_weather");
    call.type = QStringLiteral("function");
    call.function.name = QStringLiteral("get_weather");
    call.function.arguments = QStringLiteral("{\"city\":\"Lisbon\",\"unit\":\"celsius\"}");
    asking->setToolCalls({call});
    auto tool = add(QStringLiteral("tool"), QString());
    tool->setThreadId(asking->id());
    tool->setToolCallId(call.id);
    tool->setToolCalls({call});
    tool->setToolMessage(ToolMessage{ToolMessage::Status::finished,
                                     QStringLiteral("Lisbon: 19 °C, clear sky, wind 11 km/h from the north-west, "
                                                    "humidity 62 %.")});
    auto answer = add(QStringLiteral("assistant"),
                      QStringLiteral("It's **19 °C** and clear in Lisbon, with a light north-westerly breeze."),
                      QStringLiteral("gpt-4o"));
    // Like the tool row, the final answer carries the asking row's id as its thread, which ties
    // both to that request.
    answer->setThreadId(asking->id());

    add(QStringLiteral("separator"), QString());
    add(QStringLiteral("user"), QStringLiteral("Thanks! Now something else: a haiku about autumn?"));
    // Stopped by the user before its last line: the row says so.
    auto stopped = add(QStringLiteral("assistant"), QStringLiteral("Maple leaves let go —\nthe river carries their red"),
                       QStringLiteral("claude-3-5-sonnet-20241022"));
    // Replaces the stop reason that add gave this assistant row.
    stopped->setStopReason(ConversationState::stoppedReason());
    // Saved once, after the last change to a row, since many of the setters above run after add
    // has returned.
    context.save();

    ConversationServices services;
    services.userSettings = m_settings.get();
    services.bus = m_bus.get();
    // The service gets a raw pointer to the cache, so the cache is made first and, being declared
    // before the service, destroyed after it.
    m_toolCache = std::make_unique<ToolService::ToolListCache>(std::nullopt, MemoryConfig{});
    m_tools = std::make_unique<ToolService>(m_toolCache.get());
    services.toolService = m_tools.get();
    m_state = std::make_shared<ConversationState>(conversation, context, true, false, services);
    // The shared pointer owns the state; this keeps the QML engine from deleting it as well.
    QJSEngine::setObjectOwnership(m_state.get(), QJSEngine::CppOwnership);
}

// Defined here because the unique pointers need complete types, which the header only
// forward-declares.
ChatSample::~ChatSample() = default;

BottomBarModel *ChatSample::newInputBar()
{
    BottomBarModel::Services services;
    services.scene = &m_scene;
    services.toolService = m_tools.get();
    services.capabilities = [](const QString &, const QString &, ModelCapabilityName) -> CapabilityAnswer {
        return false;
    };
    // The setter drops its argument, so the method reads as whisper whatever is chosen.
    services.mic.method = {[] { return QStringLiteral("whisper"); }, [](const QString &) {}};
    services.mic.language = [] { return QString(); };
    services.imageStore = [](const QImage &) -> std::optional<QUrl> { return std::nullopt; };
    services.chooseImageFiles = [] { return QList<QUrl>(); };
    auto *bar = new BottomBarModel(services);
    QJSEngine::setObjectOwnership(bar, QJSEngine::JavaScriptOwnership);
    return bar;
}

WhisperLoadingMessage *ChatSample::newVoiceMessage(bool failed)
{
    auto *message = new WhisperLoadingMessage(
        failed, {QStringLiteral("recording.m4a"), m_dir.filePath(QStringLiteral("recording.m4a"))});
    // The callback is stored inside the message it changes, hence the weak pointer. Retrying
    // clears the failure flag, which also makes canRetry false, so a second retry does nothing.
    if (failed) {
        QPointer<WhisperLoadingMessage> weak(message);
        message->setRetryCallback([weak] {
            if (weak)
                weak->setHasOccurredError(false);
        });
    }
    // The message has no parent and no pointer to it is kept here, so the engine's garbage
    // collector decides its lifetime.
    QJSEngine::setObjectOwnership(message, QJSEngine::JavaScriptOwnership);
    return message;
}

QObject *ChatSample::conversationState() const
{
    return m_state.get();
}

} // namespace velmora
