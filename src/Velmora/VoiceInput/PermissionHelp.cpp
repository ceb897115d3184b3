/*
 * Registers two process-wide openers that lead to one shared help window and choose the section it
 * shows. The window is deleted once hidden, and the next request makes a new one.
 */
#include "Velmora/VoiceInput/PermissionHelp.h"

#include "DesktopIntegration/AccessibilityHelper.h"
#include "Velmora/VoiceInput/DictationEnvironment.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace velmora::PermissionHelp {

namespace {

void show(QQmlEngine &engine, const QString &section)
{
    // Turns null by itself when the window is deleted, which is what makes the next call build it
    // again.
    static QPointer<QQuickWindow> window;
    if (!window) {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/VoiceInput/VoiceInputHelpWindow.qml")));
        QObject *object = component.create();
        window = qobject_cast<QQuickWindow *>(object);
        if (!window) {
            qWarning().noquote() << component.errorString();
            delete object;
            return;
        }
        // Deletion waits for the event loop because this runs inside a signal of the window
        // itself.
        QObject::connect(window, &QWindow::visibleChanged, window, [] {
            if (window && !window->isVisible())
                window->deleteLater();
        });
    }
    window->setProperty("section", section);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace

void install(QQmlEngine &engine)
{
    // The openers can outlive the engine; the guarded pointer turns them into no-ops once it is
    // gone.
    QPointer<QQmlEngine> target(&engine);
    DictationEnvironment::permissionHelpOpener() = [target](VoiceInputError::Kind kind) {
        if (target)
            show(*target, kind == VoiceInputError::Kind::noMicrophonePermission ? QStringLiteral("microphone")
                                                                                : QStringLiteral("accessibility"));
    };
    AccessibilityHelper::setSettingsOpener([target] {
        if (target)
            show(*target, QStringLiteral("accessibility"));
    });
}

} // namespace velmora::PermissionHelp
