#pragma once

// Finds the screens the shell shows but other folders build (the chat screen,
// translation, image generation, settings pages, the app-wide sheets): a
// screen is the QML file named after its type in any module, for example
// qrc:/qt/qml/Velmora/ChatScreen/ConversationScreen.qml. Every screen the
// shell names is built: a name that no module provides is a programming
// error, logged as one, and the caller shows nothing for it.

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

    // The URL of <typeName>.qml in a module of ours; an empty URL when there
    // is none, logged as a programming error unless no name was given.
    Q_INVOKABLE static QUrl url(const QString &typeName);
    // Whether a module has it (nothing is logged).
    Q_INVOKABLE static bool has(const QString &typeName) { return !find(typeName).isEmpty(); }
    // Lists the modules' folders now, on a worker thread, and finds the chat
    // screen: the first window asks for it while it is built, and listing
    // the resources of every module takes the main thread a millisecond or
    // two. A screen asked for meanwhile waits for the listing.
    static void listInBackground();

private:
    static QUrl find(const QString &typeName);
};

} // namespace velmora
