#pragma once

// Where a secret must not be: the files below a folder whose bytes hold it.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

namespace velmora::test {

inline QStringList filesContaining(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found.append(file.fileName());
    }
    return found;
}

} // namespace velmora::test
