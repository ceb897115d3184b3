/*
 * Builds windows and page models in fixed states, chosen by a scene name, for QML to show. Each of
 * the three getters makes its object on the first call for a scene, keeps it in Scenes and returns
 * the same one afterwards. Settings go into SQLite files in a temporary folder, written before the
 * object that uses them is made. A name that matches no special case still gives an object, in the
 * plain state. Everything lives until the gallery itself is destroyed.
 */
#include "AutoCompletionGallery.h"

#include "DesktopIntegration/TextFieldObserverProtocol.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QHash>
#include <QQmlEngine>
#include <QTemporaryDir>

namespace velmora::gallery {

namespace {

// The scenes own their objects; the engine must not collect what it is handed.
template<typename T>
T *kept(const std::shared_ptr<T> &object)
{
    // A parentless object returned from a Q_INVOKABLE method otherwise passes to the QML engine,
    // which could delete it while the shared pointer still holds it.
    QQmlEngine::setObjectOwnership(object.get(), QQmlEngine::CppOwnership);
    return object.get();
}

} // namespace

// Members are destroyed in reverse order of declaration, and that order matters: windows and
// models go before the stores, bus and observers they were given, and the stores go before the
// folder that holds their files.
struct AutoCompletionGallery::Scenes {
    QTemporaryDir folder;
    NotificationBus bus;
    QHash<QString, std::shared_ptr<SettingsStore>> stores;
    QHash<QString, std::shared_ptr<AutoCompletionFloatWindow>> windows;
    QHash<QString, std::shared_ptr<TextFieldObserverProtocol>> observers;
    QHash<QString, std::shared_ptr<SuggestionWindowModel>> suggestions;
    QHash<QString, std::shared_ptr<AutoCompleteSettingScreenModel>> settings;

    SettingsStore &store(const QString &name)
    {
        // One store and file per name, such as window-idle.sqlite, made at first use. The
        // reference returned stays valid when the hash grows, because the store itself sits behind
        // a shared pointer.
        auto &store = stores[name];
        if (!store)
            store = std::make_shared<SettingsStore>(folder.filePath(name + QStringLiteral(".sqlite")));
        return *store;
    }
};

AutoCompletionGallery::AutoCompletionGallery(QObject *parent) : QObject(parent), m_scenes(std::make_unique<Scenes>()) {}

AutoCompletionGallery::~AutoCompletionGallery() = default;

AutoCompletionFloatWindow *AutoCompletionGallery::floatWindow(const QString &scene)
{
    // A reference into the hash, so the assignment further down fills the entry. It must not be
    // held across another insertion into the same hash, which can move the entries.
    auto &window = m_scenes->windows[scene];
    if (window)
        return kept(window);
    // The prefix keeps this store apart from that of a settings page whose scene has the same
    // name.
    SettingsStore &store = m_scenes->store(QStringLiteral("window-") + scene);
    store.setValue(QStringLiteral("enablePreview"), scene != QLatin1String("idle"));
    store.set(QStringLiteral("fr"), StorageKey::translationTargetLanguage);
    AutoCompletionFloatWindow::Environment env;
    env.sharedDefaults = &store;
    env.defaultModel = [] { return QStringLiteral("gpt-4o-mini"); };
    // Here the application has neither a name nor an identifier; the other scenes give both.
    const bool unknown = scene == QLatin1String("unknownApp");
    window = std::make_shared<AutoCompletionFloatWindow>(
        QStringLiteral("Teh quick brown fox jump over the lazy dog, and it dont look back."),
        unknown ? std::nullopt : std::optional<QString>(QStringLiteral("Text Editor")),
        unknown ? std::nullopt : std::optional<QString>(QStringLiteral("text-editor")), env);
    if (scene == QLatin1String("preview") || scene == QLatin1String("unknownApp"))
        window->setPreviewResult(QStringLiteral("The quick brown fox jumps over the lazy dog, and it doesn't look back."));
    // The unfinished French sentence agrees with the target language stored above and with the
    // translate action named as running.
    if (scene == QLatin1String("generating")) {
        window->setPreviewResult(QStringLiteral("Le renard brun rapide saute par-dessus"));
        window->presentState(true, AutoCompletionFloatWindow::translateId(), {});
    }
    if (scene == QLatin1String("error"))
        window->presentState(false, {}, QStringLiteral("Unexpected http code 401: Incorrect API key provided."));
    return kept(window);
}

SuggestionWindowModel *AutoCompletionGallery::suggestions(const QString &scene)
{
    auto &model = m_scenes->suggestions[scene];
    if (model)
        return kept(model);
    // The protocol object holds the text itself, so no real field is needed. The text is set
    // before the model exists and connects, so setting it triggers no refresh.
    auto observer = std::make_shared<TextFieldObserverProtocol>();
    observer->setInputText(QStringLiteral("Thanks for the notes from Tuesday, I will"));
    // The model keeps only a QPointer to its observer; this entry is what keeps the observer
    // alive.
    m_scenes->observers.insert(scene, observer);
    // Given explicitly, since without a loader the model falls back to LLMRouter::load(). This
    // router has no providers.
    model = std::make_shared<SuggestionWindowModel>(observer.get(), [] { return LLMRouter(QList<LLMProvider>{}); });
    if (scene == QLatin1String("answers")) {
        using Status = CompletionResponse::Status;
        // The rows run through the cases of SuggestionRow::of. The connecting answer has no reply,
        // reasoning or error, so its line stays empty; the thinking one shows "Thinking ..." and
        // not its reasoning text; the failed one shows its error.
        model->responses()->setResponses({
            CompletionResponse::create(Status::connecting, std::nullopt, std::nullopt, QStringLiteral("gpt-4o-mini")),
            CompletionResponse::create(Status::thinking, std::nullopt, std::nullopt, QStringLiteral("deepseek-r1"),
                                       SharedText(QStringLiteral("The user is replying to a colleague…"))),
            CompletionResponse::create(Status::generating, std::nullopt, std::nullopt, QStringLiteral("claude-sonnet-4"),
                                       std::nullopt, SharedText(QStringLiteral("send you the revised plan by Friday"))),
            CompletionResponse::create(Status::finished, std::nullopt, std::nullopt, QStringLiteral("gemini-2.5-flash"),
                                       std::nullopt, SharedText(QStringLiteral("follow up with the budget tomorrow."))),
            CompletionResponse::create(Status::failed, QStringLiteral("Unexpected http code 429: rate limited"),
                                       std::nullopt, QStringLiteral("grok-3")),
        });
    }
    return kept(model);
}

AutoCompleteSettingScreenModel *AutoCompletionGallery::settings(const QString &scene)
{
    auto &model = m_scenes->settings[scene];
    if (model)
        return kept(model);
    SettingsStore &store = m_scenes->store(QStringLiteral("settings-") + scene);
    // "on" matches none of the tests here: the service is enabled, messages are not saved and no
    // shortcut is stored.
    store.setValue(rawValue(StorageKey::autoCompleteServiceEnabled), scene != QLatin1String("off"));
    store.setValue(rawValue(StorageKey::saveMessagesInConversation), scene == QLatin1String("enter"));
    // The store starts as a new file in the temporary folder, so in the other scenes this key has
    // no stored value.
    if (scene == QLatin1String("enter"))
        store.setValue(rawValue(StorageKey::autoCompleteShortcutKey), QStringLiteral("enter"));
    model = std::make_shared<AutoCompleteSettingScreenModel>(store, m_scenes->bus);
    // The trigger is heard on X11 and, over the accessibility bus, on Wayland ("wayland").
    model->setInlineTriggerAvailable(true);
    return kept(model);
}

} // namespace velmora::gallery
