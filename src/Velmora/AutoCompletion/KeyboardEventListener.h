#pragma once

// The autocompletion's two triggers, pressed in other applications: the
// inline trigger (Return, or Shift+Return: the stored choice under
// "autoCompleteShortcutKey", read at every press) and the result-window
// combination (the stored ShortcutKey under "autoCompleteFloatWindowShortcut",
// Ctrl+Alt+K by default; other modifiers held with it do not matter). Keys
// typed into our own windows, repeats, the keypad's Enter and keys we
// synthesize are not triggers. Every key still reaches its application: the
// inline trigger's line break lands in the field before the command runs.
//
// X11: the passive key listener. Elsewhere (Wayland) the result-window
// combination goes through the desktop portal, and the inline trigger comes
// from the accessibility bus: the Return key as the applications' toolkits
// report it there (with its modifiers), or, from an application that reports
// no keys, a line break typed into its field (whether Shift was held is not
// known then: it counts as the trigger either way). isInlineTriggerAvailable()
// tells whether this session can hear it.

#include "DesktopIntegration/GlobalKeyListener.h"
#include "Velmora/AutoCompletion/ShortcutKey.h"

#include <QObject>

#include <memory>

namespace velmora {

class GlobalKeyEventListener;
class SettingsStore;

class KeyboardEventListener : public QObject {
    Q_OBJECT
public:
    enum class KeyboardEventType { legacy, floatWindow };
    Q_ENUM(KeyboardEventType)

    // Where the keys come from: the passive listener where the session has
    // one, else the desktop portal; or the portal alone.
    enum class Source { automatic, portal };

    // Listens at once.
    explicit KeyboardEventListener(SettingsStore &sharedDefaults, QObject *parent = nullptr,
                                   Source source = Source::automatic);
    ~KeyboardEventListener() override;

    void startMonitoring();
    void stopMonitoring();
    // Classifies one key event; emits keyPressed at most once.
    void handle(const KeyEvent &event);

    // The result-window combination stored, or the default.
    ShortcutKey floatWindowShortcut() const;
    static ShortcutKey defaultFloatWindowShortcut();
    static bool isInlineTriggerAvailable();

Q_SIGNALS:
    void keyPressed(velmora::KeyboardEventListener::KeyboardEventType type);

private:
    SettingsStore &m_settings;
    Source m_source;
    GlobalKeyListener::Subscription m_subscription;
    std::unique_ptr<GlobalKeyEventListener> m_portalListener;
    QMetaObject::Connection m_accessibilityKeys;
    QMetaObject::Connection m_lineBreaks;
};

} // namespace velmora
