#include "GalleryPages.h"

#include "GalleryPageList.h"
#include "Velmora/Theme/Theme.h"
#include "Velmora/Theme/ViewHost.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>

namespace velmora::gallery {

namespace {

// QML warnings while a page is shown (binding errors, missing types): a page
// that warns is a broken page.
QStringList *g_pageWarnings = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_pageWarnings && type >= QtWarningMsg &&
        (message.contains(QLatin1String("qrc:/")) || message.contains(QLatin1String(".qml"))))
        g_pageWarnings->append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The texts an item and the items in it draw: text items that are visible
// and not fully transparent.
void collectTexts(QQuickItem *item, qreal opacity, QStringList &texts)
{
    opacity *= item->opacity();
    if (!item->isVisible() || opacity <= 0)
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty())
            texts.append(text);
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectTexts(child, opacity, texts);
}

} // namespace

QVariantList GalleryPages::pages()
{
    QVariantList list;
    for (const PageEntry &entry : pageEntries()) {
        list.append(QVariantMap{{QStringLiteral("section"), QString::fromUtf8(entry.section)},
                                {QStringLiteral("title"), QString::fromUtf8(entry.title)},
                                {QStringLiteral("url"), QString::fromUtf8(entry.url)}});
    }
    return list;
}

namespace {

// Loads every page whose "Section/Title" contains filter, each in a host of
// its own in the light appearance, and hands it to show, which returns its
// failures. Returns the failures, a page that does not load counting one.
template<typename Show>
int forEachPage(QQmlEngine &engine, const QString &filter, Show show)
{
    int failures = 0;
    for (const PageEntry &entry : pageEntries()) {
        const QString name = QString::fromUtf8(entry.section) + QLatin1Char('/') + QString::fromUtf8(entry.title);
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive))
            continue;
        Theme::instance().setAppearance(Theme::Appearance::Light);
        // Pages show controls at rest: none may catch the pointer.
        QCursor::setPos(-10000, -10000);
        ViewHost host(engine);
        if (!host.load(QUrl(QString::fromUtf8(entry.url)))) {
            QTextStream(stderr) << "velmora-gallery: " << name << ": " << host.errors() << "\n";
            ++failures;
            continue;
        }
        failures += show(entry, name, host);
    }
    return failures;
}

} // namespace

int writeShots(QQmlEngine &engine, const QString &dir, const QString &filter)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!QDir().mkpath(dir)) {
        err << "velmora-gallery: cannot create " << dir << "\n";
        return 1;
    }
    Theme &theme = Theme::instance();
    const Theme::Appearance before = theme.appearance();
    int written = 0;
    QStringList warnings;
    g_pageWarnings = &warnings;
    g_previousHandler = qInstallMessageHandler(collectWarnings);
    const int failures = forEachPage(engine, filter, [&](const PageEntry &entry, const QString &name, ViewHost &host) {
        int failed = 0;
        warnings.clear();
        for (const auto appearance : {Theme::Appearance::Light, Theme::Appearance::Dark}) {
            theme.setAppearance(appearance);
            const QString file = QDir(dir).filePath(
                QStringLiteral("%1-%2-%3.png")
                    .arg(QString::fromUtf8(entry.section), QString::fromUtf8(entry.title),
                         appearance == Theme::Appearance::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
            if (!host.grab().save(file)) {
                err << "velmora-gallery: cannot write " << file << "\n";
                ++failed;
                continue;
            }
            out << file << "\n";
            ++written;
        }
        if (!warnings.isEmpty()) {
            err << "velmora-gallery: " << name << " warns (counted as a failure)\n";
            ++failed;
        }
        return failed;
    });
    qInstallMessageHandler(g_previousHandler);
    g_pageWarnings = nullptr;
    theme.setAppearance(before);
    if (written == 0 && failures == 0)
        err << "velmora-gallery: no page matches \"" << filter << "\"\n";
    return failures;
}

int writeTexts(QQmlEngine &engine, const QString &filter)
{
    QTextStream out(stdout);
    return forEachPage(engine, filter, [&](const PageEntry &, const QString &name, ViewHost &host) {
        host.grab(); // laid out and drawn as in a shot
        QStringList texts;
        // The page's own windows and those it opened (popups live in their window's overlay).
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (quick && quick->isVisible())
                collectTexts(quick->contentItem(), 1, texts);
        }
        for (QString &text : texts)
            out << name << ": " << text.replace(QLatin1Char('\n'), QLatin1String("\\n")) << "\n";
        return 0;
    });
}

void collectQmlWarnings()
{
    static QStringList warnings;
    g_pageWarnings = &warnings;
    g_previousHandler = qInstallMessageHandler(collectWarnings);
}

bool checkBrowser(QObject &window)
{
    QTextStream err(stderr);
    auto *loader = window.findChild<QQuickItem *>(QStringLiteral("pageLoader"));
    // The first page loads with the window; give it its frames.
    QElapsedTimer clock;
    clock.start();
    while (loader && loader->property("status").toInt() == 2 /* Loader.Loading */ && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    bool fine = true;
    const int pages = window.property("pages").toList().size();
    if (pages == 0) {
        err << "velmora-gallery: the page list is empty\n";
        fine = false;
    }
    if (!loader || loader->property("status").toInt() != 1 /* Loader.Ready */) {
        err << "velmora-gallery: the first page did not load\n";
        fine = false;
    }
    if (g_pageWarnings && !g_pageWarnings->isEmpty()) {
        err << "velmora-gallery: the browsing window warns (counted as a failure)\n";
        fine = false;
    }
    if (fine)
        QTextStream(stdout) << "velmora-gallery: " << pages << " pages\n";
    return fine;
}

} // namespace velmora::gallery
