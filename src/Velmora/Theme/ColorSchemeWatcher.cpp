/*
 * Feeds the theme a dark or light flag from two sources, the portal taking precedence over the
 * palette. The constructor applies the palette at once, so there is an answer before any D-Bus
 * reply, then subscribes to changes and sends one asynchronous read. Both portal paths end in
 * applyPortal(), whose first definite preference switches palette tracking off for good. Without a
 * session bus the palette remains the only source.
 */
#include "Velmora/Theme/ColorSchemeWatcher.h"

#include "Velmora/Theme/Theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

namespace velmora {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
} // namespace

ColorSchemeWatcher::ColorSchemeWatcher(Theme &theme, QObject *parent) : QObject(parent), m_theme(theme)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_theme.setSystemDark(darkFromPalette(app->palette()));
        app->installEventFilter(this);
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before reading, so a change made while the read is under way is not missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    // Waits at most two seconds; on an error or timeout nothing is applied. The call's watcher is
    // a child of this object, so it cannot report back after destruction.
    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError())
            applyPortal(reply.value());
    });
}

std::optional<bool> ColorSchemeWatcher::darkFromPortal(const QVariant &value)
{
    QVariant v = value;
    // A value of 1 wrapped in two D-Bus variants is unwrapped twice and then reads as dark.
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

bool ColorSchemeWatcher::darkFromPalette(const QPalette &palette)
{
    // Lightness runs from 0 to 255: a window colour of #202020 gives 32, dark, and #f0f0f0 gives
    // 240, light.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool ColorSchemeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && !m_portalAnswered) {
        if (auto *app = qobject_cast<QGuiApplication *>(watched))
            m_theme.setSystemDark(darkFromPalette(app->palette()));
    }
    return QObject::eventFilter(watched, event);
}

void ColorSchemeWatcher::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // The signal carries group, key and value for other portal settings too, so those are filtered
    // out.
    if (args.size() == 3 && args[0].toString() == kGroup && args[1].toString() == kKey)
        applyPortal(args[2]);
}

void ColorSchemeWatcher::applyPortal(const QVariant &value)
{
    // "No preference" leaves the palette's answer in place.
    if (const auto dark = darkFromPortal(value)) {
        m_portalAnswered = true;
        m_theme.setSystemDark(*dark);
    }
}

} // namespace velmora
