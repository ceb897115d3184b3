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
};

// Walks the resource tree by node: a QDirIterator over resources builds a
// file-info object per entry, which made this scan a noticeable part of the
// first window's start.
void scan(const QString &folder, QHash<QString, QUrl> &found)
{
    const QStringList names = ResourceNode(folder).children();
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1String(".qml"))) {
            const QString type = name.chopped(4);
            if (!found.contains(type))
                found.insert(type, QUrl(QStringLiteral("qrc") + path));
        } else if (!name.contains(QLatin1Char('.')) && name != QLatin1String("Gallery")) {
            scan(path, found); // a folder (or a file without an extension, which has no children)
        }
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
    static QMutex mutex;
    static QHash<QString, QUrl> found;
    const QMutexLocker lock(&mutex);
    if (found.isEmpty() && !typeName.isEmpty()) {
        // Every QML file of our modules, by type name; gallery modules excluded.
        scan(QStringLiteral(":/qt/qml/Velmora"), found);
        found.insert(QString(), QUrl()); // scanned
    }
    return found.value(typeName);
}

} // namespace velmora
