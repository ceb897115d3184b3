#pragma once

// Finds the screens the shell shows but other folders build (the chat screen,
// translation, image generation, settings pages, the app-wide sheets): a
// screen is the QML file named after its type in any module, for example
// qrc:/qt/qml/Velmora/ChatScreen/ConversationScreen.qml. A screen that no
// module provides yet is shown as a placeholder by the caller.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ScreenDirectory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The URL of <typeName>.qml in a module of ours, or an empty URL.
    Q_INVOKABLE static QUrl url(const QString &typeName);
    Q_INVOKABLE static bool has(const QString &typeName) { return !url(typeName).isEmpty(); }
};

} // namespace velmora
