#include "Velmora/Sheets/ScreenDirectory.h"

#include <QDirIterator>
#include <QHash>
#include <QMutex>

namespace velmora {

QUrl ScreenDirectory::url(const QString &typeName)
{
    static QMutex mutex;
    static QHash<QString, QUrl> found;
    const QMutexLocker lock(&mutex);
    if (found.isEmpty()) {
        // Every QML file of our modules, by type name; gallery modules excluded.
        QDirIterator it(QStringLiteral(":/qt/qml/Velmora"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/Gallery/")))
                continue;
            const QString type = path.section(QLatin1Char('/'), -1).chopped(4);
            if (!found.contains(type))
                found.insert(type, QUrl(QStringLiteral("qrc") + path));
        }
        found.insert(QString(), QUrl()); // scanned
    }
    return found.value(typeName);
}

} // namespace velmora
