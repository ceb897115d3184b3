/*
 * Builds quick-access states and settings for named scenes, with scripted answers in place of a
 * real model. state() gives a scene its own store, picks the model whose scripted behaviour suits
 * it, runs the tab and turns the event loop until the answer has reached the wanted point. The
 * states share one client, to which each adds its script before running; the client finds the
 * answer by looking for the script's input in the prompt. States and settings are cached, so
 * asking again returns the same object as it then stands.
 */
#include "QuickAccessSample.h"

#include "Foundation/Error.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/StreamEvent.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>

namespace velmora {

namespace {

// The router's one provider and each scene's primary model carry this same id, which ties the
// model to the sample client.
const QUuid kProvider = QUuid::fromString(QStringLiteral("{6f0c2b1e-3d4a-4e5f-9a7b-1c2d3e4f5a6b}"));

// The input is both the text put into the field and what the client looks for in a prompt; the
// answer is the whole reply, which some models cut short.
struct Script {
    QString input;
    QString answer;
};

// The scene matters just for the grammar check, which is also what an unknown tab name gets; the
// other tabs have one script each.
Script scriptOf(const QString &tab, const QString &scene)
{
    if (tab == QLatin1String("ask"))
        return {QStringLiteral("What is a monad, in two sentences?"),
                QStringLiteral("A monad is a way to chain computations that carry some context — a possible "
                               "failure, a list of results, a state — so each step only describes what to do with "
                               "a plain value. The monad's bind operation takes care of passing the context "
                               "along, which keeps the code that uses it short and readable.")};
    if (tab == QLatin1String("translate"))
        return {QStringLiteral("Guten Morgen! Könntest du mir bis Freitag die überarbeitete Präsentation schicken?"),
                QStringLiteral("Good morning! Could you send me the revised presentation by Friday?")};
    if (tab == QLatin1String("polish"))
        return {QStringLiteral("i think we should of meet earlier, its been to long since the last review"),
                QStringLiteral("I think we should have met earlier; it has been too long since the last review.")};
    // An answer in the expected JSON form with an empty list of issues.
    if (scene == QLatin1String("clean"))
        return {QStringLiteral("The cats are sleeping on their bed."),
                QStringLiteral(R"({"issues": [], "correctedText": "The cats are sleeping on their bed."})")};
    // An answer that is not JSON at all, for the view of a reply that cannot be read as a list of
    // issues.
    if (scene == QLatin1String("prose"))
        return {QStringLiteral("The dog sleeps in its basket."),
                QStringLiteral("Your sentence reads well: the subject and the verb agree, and the spelling is right.")};
    // Four issues, with the JSON wrapped in a Markdown code fence.
    return {QStringLiteral("Teh cats is sleeping on there bed"),
            QStringLiteral(
                "```json\n{\"issues\": ["
                "{\"type\": \"spelling\", \"original\": \"Teh\", \"correction\": \"The\", \"explanation\": "
                "\"Misspelling of the article.\"},"
                "{\"type\": \"grammar\", \"original\": \"cats is\", \"correction\": \"cats are\", \"explanation\": "
                "\"A plural subject takes a plural verb.\"},"
                "{\"type\": \"grammar\", \"original\": \"there bed\", \"correction\": \"their bed\", \"explanation\": "
                "\"The possessive is spelled their.\"},"
                "{\"type\": \"punctuation\", \"original\": \"bed\", \"correction\": \"bed.\", \"explanation\": "
                "\"A sentence ends with a full stop.\"}],"
                " \"correctedText\": \"The cats are sleeping on their bed.\"}\n```")};
}

// Plays each model's answer to the prompts it knows: "claude-sonnet-4" stops
// halfway and stays open, "gemini-2.5-pro" fails (on the ask tab after a
// first part), the others finish.
class SampleClient : public LLMClient {
public:
    QString name() const override { return QStringLiteral("Sample"); }
    bool supportsModel(const QString &) const override { return true; }

    // Plays everything into the channel before the channel is handed back. A prompt that matches
    // no script gets an empty answer, not an error.
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) override
    {
        auto [channel, producer] = EventChannel<StreamEvent>::create();
        const QString prompt = request.messages.isEmpty() ? QString() : request.messages.first().text();
        QString answer;
        bool asked = false; // the prompt is the text itself
        // There is no break, so the last match wins. Scenes of one tab can add the same script
        // again, which changes nothing as the answers are equal too.
        for (const Script &script : std::as_const(scripts))
            if (prompt.contains(script.input)) {
                answer = script.answer;
                // True on the ask tab, whose buildPrompt() returns the text unchanged.
                asked = prompt == script.input;
            }
        auto chunk = [&](const QString &text) {
            producer.yield(StreamEvent{StreamChunk(request.model, std::nullopt, SharedText(text)),
                                       StreamingEventType{StreamingEventType::TextDelta{}}});
        };
        if (request.model == QLatin1String("gemini-2.5-pro")) {
            // The part up to and including the first comma: the monad answer stops after "a
            // possible failure,". Without a comma indexOf() gives -1 and the part is empty.
            if (asked)
                chunk(answer.left(answer.indexOf(QLatin1Char(',')) + 1));
            producer.fail(Error(QStringLiteral("Unexpected http code 401: Incorrect API key provided.")));
        } else if (request.model == QLatin1String("claude-sonnet-4")) {
            // Half by characters, so a word may be split: the 67 characters of the translation
            // give 33, "Good morning! Could you send me t".
            chunk(answer.left(answer.size() / 2).trimmed());
            // Neither finish() nor fail() is called, and the kept producer outlives this call.
            m_open.append(producer); // the answer goes on
        } else {
            chunk(answer);
            producer.finish();
        }
        // A name from a structured binding is not moved implicitly, hence the explicit move.
        co_return std::move(channel);
    }

    // Filled by state(), one entry for each state it makes.
    QList<Script> scripts;

private:
    QList<ChannelProducer<StreamEvent>> m_open;
};

} // namespace

struct QuickAccessSample::Scenes {
    // Declared first and so destroyed last: the folder is removed after the stores whose files lie
    // in it are gone.
    QTemporaryDir folder;
    std::unique_ptr<SettingsStore> standard;
    std::unique_ptr<SettingsStore> shared;
    std::shared_ptr<SampleClient> client = std::make_shared<SampleClient>();
    QHash<QString, std::shared_ptr<QuickAccessState>> states;
    QHash<QString, std::shared_ptr<QuickAccessSettings>> settings;
    // Holds the stores of both kinds, under "tab/scene" for states and "settings/scene" for
    // settings. The session environment carries just a raw pointer, so the stores are kept here.
    QHash<QString, std::shared_ptr<SettingsStore>> settingsStores;

    // Each call makes a new router around the same client. The lambda copies the shared pointer
    // and ignores the provider settings it is given.
    LLMRouter router() const
    {
        LLMRouterServices services;
        services.makeClient = [client = client](const LLMProviderSettings &) { return client; };
        return LLMRouter(QList<LLMProvider>{LLMProvider{kProvider, LLMProviderSettings::mlx()}}, services);
    }
};

QuickAccessSample::QuickAccessSample(QObject *parent) : QObject(parent), m_scenes(std::make_unique<Scenes>())
{
    m_scenes->standard = std::make_unique<SettingsStore>(m_scenes->folder.filePath(QStringLiteral("standard.sqlite")));
    m_scenes->shared = std::make_unique<SettingsStore>(m_scenes->folder.filePath(QStringLiteral("shared.sqlite")));
}

// Defined here because the unique pointer can delete Scenes just where the type is complete.
QuickAccessSample::~QuickAccessSample() = default;

QuickAccessState *QuickAccessSample::state(const QString &tab, const QString &scene)
{
    // Also names the store's file, with the slash made a dash because a slash would mean a
    // subfolder: "ask" and "streamed" give the key "ask/streamed" and the file
    // ask-streamed.sqlite.
    const QString key = tab + QLatin1Char('/') + scene;
    auto &state = m_scenes->states[key];
    if (state)
        return state.get();
    // Each scene's own suite: its tab and model stay its own.
    auto store = std::make_shared<SettingsStore>(m_scenes->folder.filePath(QString(key).replace(u'/', u'-') + QStringLiteral(".sqlite")));
    m_scenes->settingsStores.insert(key, store);
    QuickAccessSessionEnvironment env;
    env.standard = store.get();
    // Captures the sample itself, so the state must not load a router after the sample is gone.
    env.loadRouter = [this] { return m_scenes->router(); };
    state = std::make_shared<QuickAccessState>(env);
    QQmlEngine::setObjectOwnership(state.get(), QQmlEngine::CppOwnership);
    // Must come before currentSession() below, which is to be this tab's session.
    state->setSelectedTabName(tab);
    state->setRouter(m_scenes->router());
    const Script script = scriptOf(tab, scene);
    // Added before the run, since the client searches its scripts when the request arrives.
    m_scenes->client->scripts.append(script);
    IdentifiedProviderModel model;
    model.providerId = kProvider;
    // The model name selects the client's behaviour: half an answer left open, a failure, or for
    // any other scene a finished answer.
    model.model = scene == QLatin1String("streamed") ? QStringLiteral("claude-sonnet-4")
        : scene == QLatin1String("failed")           ? QStringLiteral("gemini-2.5-pro")
                                                     : QStringLiteral("gpt-4o");
    QuickAccessTabSessionBase *session = state->currentSession();
    session->setPrimaryModel(model);
    // Returned before a text is set or a run is started, so the model is chosen but there is no
    // answer.
    if (scene == QLatin1String("empty"))
        return state.get();
    state->setSourceText(script.input);
    state->runSelectedTab();
    // Shown once the answer is where the scene wants it.
    QElapsedTimer clock;
    clock.start();
    QuickAccessAnswer *shown = session->primaryAnswer();
    // The streamed scene does not finish, so it is ready at its first text while still generating.
    // The others wait for an answer that is present and no longer streaming, which has to include
    // the failed one.
    auto ready = [&] {
        if (scene == QLatin1String("streamed"))
            return shown->status() == QuickAccessAnswer::Status::Generating && !shown->text().isEmpty();
        return shown->present() && !shown->isStreaming();
    };
    // The event loop is turned here so that the answer can arrive during this call. After three
    // seconds the state is returned as it is, so a scene that does not get ready cannot hang the
    // caller.
    while (!ready() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return state.get();
}

QuickAccessSettings *QuickAccessSample::settings(const QString &scene)
{
    auto &settings = m_scenes->settings[scene];
    if (settings)
        return settings.get();
    auto store = std::make_shared<SettingsStore>(m_scenes->folder.filePath(QStringLiteral("settings-") + scene + QStringLiteral(".sqlite")));
    m_scenes->settingsStores.insert(QStringLiteral("settings/") + scene, store);
    // Built on a reference to the store, which the entry just inserted keeps alive after this
    // call.
    settings = std::make_shared<QuickAccessSettings>(*store);
    QQmlEngine::setObjectOwnership(settings.get(), QQmlEngine::CppOwnership);
    // Any scene but "default", "wayland" included, shows changed choices: the right Ctrl key as
    // shortcut, and the polish and ask tabs turned off.
    if (scene != QLatin1String("default")) {
        settings->setShortcutKey(ShortcutKey::rightCtrl);
        settings->setTab(QuickAccessTab::polish, false);
        settings->setTab(QuickAccessTab::ask, false);
    }
    // As in an X11 session, or ("wayland") one without the passive listener.
    settings->setShortcutAvailability(scene != QLatin1String("wayland"));
    return settings.get();
}

} // namespace velmora
