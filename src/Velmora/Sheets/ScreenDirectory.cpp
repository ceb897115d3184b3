#include "Velmora/Sheets/ScreenDirectory.h"

#include "Foundation/Logger.h"

#include <QHash>
#include <QMutex>
#include <QResource>
#include <QThreadPool>

namespace velmora {

namespace {

// QResource keeps its node listing to subclasses.
struct ResourceNode : QResource {
    using QResource::QResource;
    using QResource::children;
    using QResource::isDir;
};

// The folders of our modules (and their subfolders but the galleries'), a
// module's own before its subfolders, the modules in the resource tree's
// order. Walked by node: a QDirIterator over resources builds a file-info
// object per entry, which made this walk a noticeable part of the first
// window's start.
void listFolders(const QString &folder, QStringList &folders)
{
    folders.append(folder);
    const QStringList names = ResourceNode(folder).children();
    for (const QString &name : names) {
        if (name.contains(QLatin1Char('.')) || name == QLatin1String("Gallery"))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (ResourceNode(path).isDir())
            listFolders(path, folders);
    }
}

} // namespace

QUrl ScreenDirectory::url(const QString &typeName)
{
    const QUrl found = find(typeName);
    if (found.isEmpty() && !typeName.isEmpty()) {
        static Logger log(QStringLiteral("ScreenDirectory"));
        VLOG_ERROR(log, QStringLiteral("no module has a screen named \"%1\": a programming error").arg(typeName));
    }
    return found;
}

void ScreenDirectory::listInBackground()
{
    QThreadPool::globalInstance()->start([] { find(QStringLiteral("ConversationScreen")); });
}

QUrl ScreenDirectory::find(const QString &typeName)
{
    // A type name, not a path.
    if (typeName.isEmpty() || typeName.contains(QLatin1Char('/')))
        return {};
    static QMutex mutex;
    // The folders alone, and the screens asked for: a table of every QML
    // file of every module (some five hundred URLs) stayed in memory for the
    // few screens a session shows.
    static QStringList folders;
    static QHash<QString, QUrl> asked;
    const QMutexLocker lock(&mutex);
    if (folders.isEmpty())
        listFolders(QStringLiteral(":/qt/qml/Velmora"), folders);
    const auto known = asked.constFind(typeName);
    if (known != asked.cend())
        return *known;
    QUrl url;
    // By the folders' listings, which read the resources' names alone: a
    // file's node opened reads its data, the QML sources the compiled files
    // stand in for, which a launch otherwise never reads.
    const QString file = typeName + QLatin1String(".qml");
    for (const QString &folder : std::as_const(folders)) {
        if (ResourceNode(folder).children().contains(file)) {
            url = QUrl(QStringLiteral("qrc") + folder + QLatin1Char('/') + file);
            break;
        }
    }
    asked.insert(typeName, url);
    return url;
}

} // namespace velmora
