#pragma once

// Keeps Theme's system appearance in line with the desktop: the settings
// portal's "color-scheme" (org.freedesktop.appearance) over the session bus,
// asked without blocking and followed while it changes; without a portal
// answer, the lightness of the application palette's window colour.

#include <QObject>
#include <QPalette>
#include <QVariant>

#include <optional>

class QDBusMessage;

namespace velmora {

class Theme;

class ColorSchemeWatcher : public QObject {
    Q_OBJECT
public:
    explicit ColorSchemeWatcher(Theme &theme, QObject *parent = nullptr);

    // The portal's value: 1 prefers dark, 2 prefers light, anything else has no
    // preference (nullopt). D-Bus variants may be nested.
    static std::optional<bool> darkFromPortal(const QVariant &value);
    static bool darkFromPalette(const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void applyPortal(const QVariant &value);

    Theme &m_theme;
    bool m_portalAnswered = false;
};

} // namespace velmora
