#include "Velmora/Shell/DesktopLaunch.h"

#include "DesktopIntegration/PortalAppIdentity.h"
#include "DesktopIntegration/RemoteDesktopKeyboard.h"

#include "Foundation/Error.h"
#include "Foundation/HttpClient.h"
#include "Foundation/UuidText.h"
#include "Velmora/AppShell/AppServiceManager.h"
#include "Velmora/AppShell/IconCatalogue.h"
#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/AutoCompletion/QmlAutoCompletionWindows.h"
#include "Velmora/AutoCompletion/QmlSuggestionWindowHost.h"
#include "Velmora/AutoCompletion/SuggestionWindowController.h"
#include "Velmora/Entry/CommandLine.h"
#include "Velmora/Entry/InstanceBus.h"
#include "Velmora/Entry/URLScheme.h"
#include "Velmora/LocalModels/LocalModelDownloader.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/QuickAccess/QuickAccessService.h"
#include "Velmora/QuickAccess/QuickAccessSettings.h"
#include "Velmora/QuickAccess/QuickAccessWindowController.h"
#include "Velmora/Services/LLMService.h"
#include "Velmora/AppShell/AppEvents.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Sheets/ScreenDirectory.h"
#include "Velmora/Shell/ContentModel.h"
#include "Velmora/Shell/DesktopApp.h"
#include "Velmora/Shell/HotKeyRegistry.h"
#include "Velmora/Shell/MenuBarController.h"
#include "Velmora/Shell/SessionBusWatch.h"
#include "Velmora/Shell/SidebarModel.h"
#include "Velmora/Shell/LaunchSetup.h"
#include "Velmora/Shell/SpeechServices.h"
#include "Velmora/Theme/QmlEngineSetup.h"
#include "Velmora/Tools/ToolService.h"
#include "Velmora/VoiceInput/PermissionHelp.h"
#include "Velmora/VoiceInput/QmlVoiceInputWindow.h"
#include "Velmora/VoiceInput/VoiceInputService.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace velmora {

namespace {

void printError(const QString &text)
{
    QTextStream(stderr) << text << Qt::endl;
}

} // namespace

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runDesktopApplication(QApplication &app, const QStringList &arguments)
{
    const QStringList args = arguments.mid(1);
    std::optional<QString> link;
    if (!args.isEmpty())
        link = args.first();
    try {
        if (link) {
            // Qt's own options are taken out of the arguments by now.
            if (link->size() > 1 && link->startsWith(u'-'))
                return unknownProgramOption(*link);
            if (!InstanceBus::isOwnSchemeLink(*link)) {
                printError(QStringLiteral("Only velmora links can be opened."));
                return 2;
            }
        }
    } catch (const std::exception &e) {
        printError(errorMessage(e));
        return 1;
    }

    // Connecting to the session bus waits a few milliseconds for the bus: a
    // worker connects while the launch goes on, and the launch's first call
    // on the bus finds the connection made (or waits only for the rest).
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
    ScreenDirectory::listInBackground();
    // The main window's QML compiles on the engine's loading thread while the
    // rest of the launch runs here: the sooner it starts, the less the window
    // waits for it.
    QQmlEngine engine;
    // Started once the engine is made: with the fonts' and the symbols'
    // warm-ups running beside it, making the engine took twice as long (about
    // 3 ms more) and the window's files began to load that much later. The
    // first faces may wait a little longer for the fonts' warm-up instead,
    // while those files load.
    const JoinedThread fontWarmUp = warmUpFontsInBackground();
    QThreadPool::globalInstance()->start(&IconCatalogue::prepare);
    // Started once the engine's threads are: starting a thread waits while
    // another thread loads a library.
    const JoinedThread preload = DesktopApp::preloadLaunchLibraries();
    setUpQmlEngine(engine);
    installSpeechServices();
    const QQmlComponent *mainWindowFiles = DesktopApp::startLoadingMainWindow(engine);
    // The desktop's colour scheme, and whether an instance runs already, are
    // asked once the window's QML loads: connecting to the session bus and
    // asking it take a few milliseconds that the loading thread would
    // otherwise wait for. Where an instance runs, the loading stops with the
    // engine.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name is taken as the launch asks for it: of two launches at once,
    // one gets it and the other hands its link or its window to that one.
    // Asked first and taken once the launch's services exist, it would leave
    // both running, neither one reached by the other. What the bus brings
    // meanwhile waits in the queue until the event loop runs, by when every
    // handler below is set.
    InstanceService service(chatOverBus, nullptr);
    const bool registered = service.registerOn(bus);
    if (!registered) {
        try {
            if (link ? InstanceBus::forwardLink(bus, *link) : InstanceBus::activate(bus))
                return 0;
        } catch (const std::exception &e) {
            printError(errorMessage(e));
            return 1;
        }
    }
    // The session bus may go away while Velmora runs: it must not take the
    // application with it.
    SessionBusWatch::shared().start();
    followDesktopAppearance();
    answerLoadingThread();
    // From here to the first window the launch answers the loading thread
    // between its steps (answerLoadingThread), so that the window's imports
    // and files load while it sets up the rest.
    // A store file that does not open is left as it is: a store in memory
    // stands in for it, and the first window says why.
    if (const auto &unreadable = PersistenceController::sharedOrStandIn().unreadableStore())
        printError(ContentModel::unreadableStoreMessage(*unreadable));
    else if (const auto &unwritable = PersistenceController::shared().unwritableStore())
        printError(ContentModel::notSavedMessage({*unwritable}));
    answerLoadingThread();
    LaunchSetup::prefetchSecrets();
    LaunchSetup::whenFirstUsed(LaunchSetup::prefetchProviderKeys);
    answerLoadingThread();
    prepareHeadlessLaunch();
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    // The installed desktop file, by which the compositor and the portal know the windows.
    QGuiApplication::setDesktopFileName(PortalAppIdentity::applicationId());

    // Typing into other applications without X11 goes through the desktop
    // portal's keyboard once the user allowed it; a permission the desktop
    // lets Velmora keep starts it again without asking.
    RemoteDesktopKeyboard &portalKeyboard = RemoteDesktopKeyboard::shared();
    portalKeyboard.setRestoreTokenStore(
        [] { return sharedDefaults().stringValue(QStringLiteral("remoteDesktopRestoreToken")).value_or(QString()); },
        [](const QString &token) {
            sharedDefaults().setValue(QStringLiteral("remoteDesktopRestoreToken"), token.isEmpty() ? QVariant() : QVariant(token));
        });
    if (QGuiApplication::platformName() == QLatin1String("wayland")
        && sharedDefaults().stringValue(QStringLiteral("remoteDesktopRestoreToken")))
        QTimer::singleShot(2000, &portalKeyboard, [&portalKeyboard] { portalKeyboard.requestAccess(); });

    // System-wide dictation: registered before the other launch services.
    answerLoadingThread();
    QmlVoiceInputWindow voiceInputWindow(engine);
    PermissionHelp::install(engine);
    auto voiceInput = std::make_shared<VoiceInputService>(VoiceInputService::Environment{.windows = &voiceInputWindow});
    AppServiceManager::shared().registerService(voiceInput);

    // The quick-access panel: its shortcut is watched from launch on, its
    // window made the first time the shortcut is pressed.
    QuickAccessWindowController quickAccessWindow(engine);
    QuickAccessWindowController::install(&quickAccessWindow);
    AppServiceManager::shared().registerService(std::make_shared<QuickAccessService>(QuickAccessSettings::shared()));

    answerLoadingThread();
    LaunchSetup launch;
    std::function<void()> startServices; // once the first window is on screen
    launch.setUpOnLaunch([&startServices](std::function<void()> start) { startServices = std::move(start); });

    // The menu-bar conversations and their global keys.
    const std::unique_ptr<HotKeyRegistry> hotKeys = HotKeyRegistry::forSession();
    // Compiled when the first popup opens: most launches never show one.
    std::unique_ptr<QQmlComponent> popupComponent;
    // The application's windows, for a popup that opens the settings.
    QPointer<DesktopApp> desktopApp;
    MenuBarController menuBar(
        defaultViewContext(), sharedDefaults(), [] { return std::make_unique<TrayStatusItem>(); }, *hotKeys,
        [&engine, &popupComponent, &desktopApp](const QString &id, const QString &title) -> QQuickWindow * {
            if (!popupComponent)
                popupComponent = std::make_unique<QQmlComponent>(
                    &engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Shell/MenuBarPopup.qml")));
            QObject *object = popupComponent->createWithInitialProperties(
                {{QStringLiteral("menuBarId"), id},
                 {QStringLiteral("conversationTitle"), title},
                 {QStringLiteral("app"), QVariant::fromValue(desktopApp.data())}});
            auto *window = qobject_cast<QQuickWindow *>(object);
            if (!window)
                delete object;
            return window;
        });
    menuBar.registerStoredHotKeys();
    answerLoadingThread();
    QObject::connect(&AppEvents::shared(), &AppEvents::shouldUpdateMenubar, &menuBar, [&menuBar](StoredConversation *row) {
        if (!row || !row->id())
            return;
        const QString title = StoredConversation::shownTitle(row->title().value_or(QString()));
        menuBar.updateMenuBarIcon(uuidText(*row->id()),
                                  row->systemIcon().value_or(QString()),
                                  title.isEmpty() ? QObject::tr("Casual Chat") : title);
    });
    QObject::connect(&AppEvents::shared(), &AppEvents::shouldRegisterKeybinding, &menuBar,
                     [&menuBar](const ConversationKeyBinding &binding) { menuBar.registerHotKey(binding); });
    QObject::connect(&AppEvents::shared(), &AppEvents::shouldUnregisterHotKey, &menuBar,
                     [&menuBar](const QString &id) { menuBar.unregisterHotKey(id); });
    // Inline autocompletion in other applications (listening only while switched on).
    QmlAutoCompletionWindows autoCompletionWindows(engine);
    AutoCompletionService::Environment autoCompletionEnvironment;
    autoCompletionEnvironment.windows = &autoCompletionWindows;
    AutoCompletionService autoCompletion(autoCompletionEnvironment);
    AutoCompletionService::install(&autoCompletion);
    // The suggestion window opens with its combination from launch on.
    QmlSuggestionWindowHost suggestionWindow(engine);
    SuggestionWindowController suggestions({.host = &suggestionWindow});
    answerLoadingThread();

    // With menu-bar items on the desktop's status area the application stays
    // when its last window closes.
    const auto keepRunning = [&menuBar] { QApplication::setQuitOnLastWindowClosed(!menuBar.keepsApplicationRunning()); };

    DesktopApp::Hooks hooks;
    hooks.firstWindowAppeared = [] {
        // One LLM service for the whole application, however many windows open.
        AppServiceManager::shared().registerService(
            std::make_shared<LLMService>(defaultViewContext(), ModelService::shared(), ToolService::shared()));
    };
    hooks.windowAppeared = [&launch, &menuBar, keepRunning, &startServices] {
        menuBar.syncMenuBarItems();
        keepRunning();
        LaunchSetup::setupDoH(UserSettings::shared().useDoH());
        // The launch refreshes them once its first window is on screen;
        // windows that appear after that refresh them themselves.
        if (!startServices)
            launch.refreshAzureDeployments();
    };
    DesktopApp desktop(engine, hooks);
    desktopApp = &desktop;
    QObject::connect(&UserSettings::shared(), &UserSettings::useDoHChanged, &desktop,
                     [] { LaunchSetup::setupDoH(UserSettings::shared().useDoH()); });
    LaunchSetup::setupMapServices(standardDefaults());
    QObject::connect(&standardDefaults(), &SettingsStore::valueChanged, &desktop, [](const QString &key) {
        if (key == LaunchSetup::mapsSearchKey || key == LaunchSetup::mapsRoutingKey)
            LaunchSetup::setupMapServices(standardDefaults());
    });
    LaunchSetup::followProxySetting(UserSettings::shared(), &desktop);
    QObject::connect(&sharedDefaults(), &SettingsStore::valueChanged, &menuBar, [keepRunning](const QString &key) {
        if (key == QLatin1String("menuBarConversations"))
            keepRunning();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { AppServiceManager::shared().stopAll(); });

    answerLoadingThread();
    service.setLinkTextHandler([&desktop, voiceInput](const QString &url) {
        // A dictation link starts the task of its client; every other link opens a window.
        std::optional<URLScheme::Action> action;
        try {
            action = URLScheme().parse(url);
        } catch (const std::exception &) {
        }
        if (const auto *dictation = action ? std::get_if<URLScheme::KeyboardVoiceInputParams>(&*action) : nullptr)
            voiceInput->startKeyboardTask(dictation->taskId, dictation->model, dictation->providerId);
        else
            desktop.openLink(url);
    });
    // The global actions' commands (`velmora shortcut ...`), for desktops that
    // bind no shortcuts for applications: each as a press of its shortcut.
    service.setShortcutHandler([&, voiceInput](DesktopShortcuts::Action action) {
        switch (action) {
        case DesktopShortcuts::Action::dictation:
            voiceInput->tapShortcut();
            break;
        case DesktopShortcuts::Action::quickAccess:
            quickAccessWindow.show();
            break;
        case DesktopShortcuts::Action::resultWindow:
            autoCompletion.toggleFloatWindow();
            break;
        case DesktopShortcuts::Action::suggestions:
            suggestions.toggle();
            break;
        }
    });
    service.setActivateHandler([&desktop] {
        if (desktop.mainWindowCount() == 0)
            desktop.openMainWindow();
        else if (auto *window = desktop.lastActiveWindow()) {
            window->raise();
            window->requestActivate();
        }
    });
    if (!registered)
        printError(QStringLiteral("Velmora could not register on the session bus; links and the chat action "
                                  "will not reach this instance."));

    answerLoadingThread();
    loadFirstFrameFonts(fontWarmUp.get());
    // Started by the command of a desktop shortcut (`velmora shortcut ...`):
    // the action goes to the window the user works in, and no main window
    // shows to take the keyboard from it; Velmora stays in the background.
    const bool forShortcut = qEnvironmentVariableIsSet(kStartedForShortcut);
    qunsetenv(kStartedForShortcut);
    // While the window's files still load: its sidebar's queries, then its
    // text's faces and its symbols' files, for as long as the files take.
    if (!forShortcut) {
        SidebarModel::prefetchQueries(defaultViewContext());
        // The window's scene state store, which its content asks for as it is
        // made, opens here while the loading thread still works.
        sceneStateDefaults();
        prepareFirstFrameText(UserSettings::shared().fontSize(), mainWindowFiles);
        IconCatalogue::readFirstWindowSymbols([mainWindowFiles] { return mainWindowFiles && mainWindowFiles->isLoading(); });
    }
    QQuickWindow *first = forShortcut ? nullptr : desktop.openMainWindow();
    if (!first && !forShortcut)
        return 1;
    if (forShortcut)
        QApplication::setQuitOnLastWindowClosed(false);
    if (first && qEnvironmentVariableIsSet("VELMORA_STARTUP_REPORT")) {
        // For the start-up benchmark: one line once the first frame is on screen.
        QObject::connect(first, &QQuickWindow::frameSwapped, first, [] {
            static bool reported = false;
            if (!reported) {
                reported = true;
                QTextStream(stdout) << "first-frame" << Qt::endl;
            }
        });
        // With "new-window", a second main window opens a second later, as New
        // Window opens it, and a line tells the time to its first frame.
        if (qgetenv("VELMORA_STARTUP_REPORT") == "new-window") {
            QTimer::singleShot(1000, &desktop, [&desktop] {
                auto clock = std::make_shared<QElapsedTimer>();
                clock->start();
                QQuickWindow *second = desktop.openMainWindow();
                if (!second)
                    return;
                QObject::connect(second, &QQuickWindow::frameSwapped, second, [clock] {
                    if (clock->isValid()) {
                        QTextStream(stdout) << "new-window " << double(clock->nsecsElapsed()) / 1e6 << Qt::endl;
                        clock->invalidate();
                    }
                });
            });
        }
    }
    // The services' first requests wait for the first frame, or for a second
    // at most should the window never be drawn (minimised, say). The model
    // catalogue's refresh runs in a helper process, so that the HTTP library
    // stays out of this one until a request of its own needs it. The Azure
    // deployments' refresh (with Azure set up) is such a request: the library
    // takes 7 to 8 ms to load, so it loads on a thread of its own first and
    // the window answers the user's first input without that wait. Declared
    // after the window's objects, the thread is joined before they go.
    JoinedThread httpLibrary;
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    const auto startServicesOnce = [&startServices, &engine, &desktop, &launch, &httpLibrary, firstFrame] {
        QObject::disconnect(*firstFrame);
        if (!startServices || httpLibrary)
            return;
        if (launch.asksForAzureDeployments()) {
            httpLibrary.reset(QThread::create([&desktop, &startServices] {
                HttpClient::loadLibrary();
                QMetaObject::invokeMethod(&desktop, [&startServices] {
                    if (startServices)
                        std::exchange(startServices, nullptr)();
                });
            }));
            httpLibrary->start();
        } else {
            std::exchange(startServices, nullptr)();
        }
        DesktopApp::prepareFirstChat(engine, UserSettings::shared().fontSize());
        // From now on a model put into the local models folder by hand
        // reaches the model pickers.
        LocalModelDownloader::shared();
    };
    if (first)
        *firstFrame = QObject::connect(first, &QQuickWindow::frameSwapped, &desktop, startServicesOnce, Qt::QueuedConnection);
    QTimer::singleShot(1000, &desktop, startServicesOnce);
    if (link) {
        try {
            service.openLink(*link);
        } catch (const std::exception &e) {
            printError(errorMessage(e));
        }
    }
    return app.exec();
}

} // namespace velmora
