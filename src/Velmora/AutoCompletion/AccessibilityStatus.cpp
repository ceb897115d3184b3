/*
 * Keeps a cached answer on whether accessibility access is granted and signals when it changes.
 * While m_live is off, refresh() and request() leave the value set through setGranted() alone.
 */
#include "Velmora/AutoCompletion/AccessibilityStatus.h"

#include "DesktopIntegration/AccessibilityHelper.h"

#include <QGuiApplication>

namespace velmora {

AccessibilityStatus::AccessibilityStatus(QObject *parent) : QObject(parent)
{
    // The cast gives null without a GUI application; then only the check below and explicit calls
    // update the value.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refresh();
        });
    refresh();
}

void AccessibilityStatus::setGranted(bool granted)
{
    if (granted == m_granted)
        return;
    m_granted = granted;
    Q_EMIT grantedChanged();
}

void AccessibilityStatus::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    Q_EMIT liveChanged();
}

void AccessibilityStatus::refresh()
{
    if (m_live)
        setGranted(AccessibilityHelper::isTrusted());
}

void AccessibilityStatus::request()
{
    if (m_live) {
        AccessibilityHelper::requestPermission();
        refresh();
    }
}

} // namespace velmora
