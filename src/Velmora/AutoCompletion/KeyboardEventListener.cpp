/*
 * Turns key presses from one of several sources into keyPressed signals. startMonitoring() picks
 * the source: the passive key listener when it is available, else the accessibility bus for Return
 * together with a portal shortcut for the result window. Key events from the first two go through
 * handle(), which reads the settings at each event; the portal and bare line breaks emit the
 * signal directly. stopMonitoring() undoes whichever source was set up.
 */
#include "Velmora/AutoCompletion/KeyboardEventListener.h"

#include "DesktopIntegration/AccessibilityHelper.h"
#include "DesktopIntegration/AccessibilityKeyListener.h"
#include "Velmora/AutoCompletion/GlobalKeyEventListener.h"
#include "Velmora/Preferences/AutoCompleteEnterKey.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QCoreApplication>

namespace velmora {

KeyboardEventListener::KeyboardEventListener(SettingsStore &sharedDefaults, QObject *parent, Source source)
    : QObject(parent), m_settings(sharedDefaults), m_source(source)
{
    startMonitoring();
}

KeyboardEventListener::~KeyboardEventListener()
{
    // Ends the callbacks that capture this while the members they use still exist.
    stopMonitoring();
}

ShortcutKey KeyboardEventListener::defaultFloatWindowShortcut()
{
    KeyCombo combo;
    // Ctrl+Alt+K: free in the common desktops and applications, and typing no
    // text where it passes through (Ctrl+Alt+I would type a tab into Qt editors;
    // Ctrl+Shift+I opens the browsers' developer tools).
    combo.key = QStringLiteral("k");
    combo.modifiers = KeyCombo::Command | KeyCombo::Option;
    return ShortcutKey::custom(combo);
}

ShortcutKey KeyboardEventListener::floatWindowShortcut() const
{
    // A stored value that does not parse, or that parses but has no chord, falls back to the
    // default: "rightShift" is a valid ShortcutKey, yet a modifier alone gives no chord.
    const std::optional<QString> stored = m_settings.string(StorageKey::autoCompleteFloatWindowShortcut);
    if (stored)
        if (std::optional<ShortcutKey> key = ShortcutKey::fromRawValue(*stored); key && key->chord())
            return *key;
    return defaultFloatWindowShortcut();
}

bool KeyboardEventListener::isInlineTriggerAvailable()
{
    return GlobalKeyListener::shared().isAvailable() || AccessibilityHelper::isTrusted();
}

// Call stopMonitoring() before calling this again, or the accessibility connections are made twice
// and one Return emits twice. The shortcut's key is registered here, so a newly stored shortcut on
// another key needs a restart of the monitoring.
void KeyboardEventListener::startMonitoring()
{
    GlobalKeyListener &keys = GlobalKeyListener::shared();
    if (m_source == Source::automatic && keys.isAvailable()) {
        QList<std::uint32_t> keysyms{Keysym::Return};
        if (const std::optional<KeyChord> chord = floatWindowShortcut().chord())
            keysyms.append(chord->keysym);
        m_subscription = keys.subscribe(keysyms, GlobalKeyListener::Scope::OtherApplications,
                                        [this](const KeyEvent &event) { handle(event); });
        return;
    }
    AccessibilityKeyListener &accessibility = AccessibilityKeyListener::shared();
    if (m_source == Source::automatic && accessibility.listen({Keysym::Return})) {
        m_accessibilityKeys = connect(&accessibility, &AccessibilityKeyListener::keyEvent, this, [this](const KeyEvent &event) {
            if (event.keysym == Keysym::Return)
                handle(event);
        });
        m_lineBreaks = connect(&accessibility, &AccessibilityKeyListener::lineBreakInserted, this, [this] {
            // The key of this line break was reported (and classified) just before.
            const std::optional<qint64> since = AccessibilityKeyListener::shared().sinceLastKeyEvent();
            // A line break 200 after the last key event belongs to a key that handle() has already
            // judged, so it is dropped; one after 1500, or with no key event at all, counts as the
            // trigger.
            if (!since || *since > 1000)
                Q_EMIT keyPressed(KeyboardEventType::legacy);
        });
    }
    m_portalListener = std::make_unique<GlobalKeyEventListener>(
        GlobalKeyEventListener::Source::portal, floatWindowShortcut(),
        [this](const KeyEvent &event) {
            if (event.pressed)
                Q_EMIT keyPressed(KeyboardEventType::floatWindow);
        },
        DesktopShortcuts::Action::resultWindow);
}

void KeyboardEventListener::stopMonitoring()
{
    m_subscription = {};
    m_portalListener.reset();
    // Disconnecting a connection that was never made does nothing, so this works after either
    // branch of startMonitoring().
    disconnect(m_accessibilityKeys);
    disconnect(m_lineBreaks);
}

void KeyboardEventListener::handle(const KeyEvent &event)
{
    if (!event.pressed || event.isRepeat)
        return;
    // Tested before Return, so a result-window combination built on Return emits floatWindow and
    // not legacy as well.
    if (const std::optional<KeyChord> chord = floatWindowShortcut().chord(); chord && chord->matchesHolding(event)) {
        Q_EMIT keyPressed(KeyboardEventType::floatWindow);
        return;
    }
    if (event.keysym != Keysym::Return)
        return;
    const QString stored = m_settings.string(StorageKey::autoCompleteShortcutKey).value_or(QString());
    const std::optional<AutoCompleteEnterKey> key = autoCompleteEnterKeyFromRawValue(stored);
    // Shift+Return triggers under either stored choice; Return without Shift does so only when the
    // choice is enter.
    if (key == AutoCompleteEnterKey::enter || event.modifiers.testFlag(KeyModifier::Shift))
        Q_EMIT keyPressed(KeyboardEventType::legacy);
}

} // namespace velmora
