#pragma once

// The gallery's page list for QML, and the screenshots of --shots.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace velmora::gallery {

class GalleryPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
public:
    using QObject::QObject;
    // {section, title, url} per page, sorted by section and title.
    static QVariantList pages();
};

// Writes <dir>/<Section>-<Title>-light.png and -dark.png for every page whose
// "Section/Title" contains filter (all when empty). Returns the number of pages
// that failed to load; their errors go to stderr.
int writeShots(QQmlEngine &engine, const QString &dir, const QString &filter);

// Prints "Section/Title: text" for every text that the windows of every page
// whose "Section/Title" contains filter show, as a shot would show them (line
// breaks as "\n"). Returns the number of pages that failed to load.
int writeTexts(QQmlEngine &engine, const QString &filter);

// From now on, QML warnings are kept for checkBrowser().
void collectQmlWarnings();
// The browsing window: its page list is not empty and its first page loaded,
// with no QML warning on the way. Says what failed on stderr.
bool checkBrowser(QObject &window);

} // namespace velmora::gallery
