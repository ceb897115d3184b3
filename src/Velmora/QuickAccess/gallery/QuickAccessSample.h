#pragma once

// Sample quick-access panels for the gallery: each tab with an answer still
// streaming, finished or failed, from a model played in process (no server
// is asked), over settings in a temporary folder. Nothing of the user's is
// read or written.

#include "Velmora/QuickAccess/QuickAccessSettings.h"
#include "Velmora/QuickAccess/QuickAccessState.h"

#include <QHash>
#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class SettingsStore;

class QuickAccessSample : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit QuickAccessSample(QObject *parent = nullptr);
    ~QuickAccessSample() override;

    // tab: "ask", "translate", "polish", "grammarCheck"; scene: "empty" (nothing
    // sent yet), "streamed", "finished", "failed", and for grammarCheck also
    // "clean" (no issues) and "prose" (an answer that is no result).
    Q_INVOKABLE velmora::QuickAccessState *state(const QString &tab, const QString &scene);
    // "default": every tab on, Ctrl+Alt+Space; "custom": two tabs off, right
    // Ctrl; "wayland": the same where that key cannot be heard.
    Q_INVOKABLE velmora::QuickAccessSettings *settings(const QString &scene);

private:
    struct Scenes;
    std::unique_ptr<Scenes> m_scenes;
};

} // namespace velmora
