#pragma once

// Loads real QML in a UI test: an engine set up as the application's (our
// modules, the symbol provider, the Theme), the software renderer for the same
// pixels everywhere, an offscreen window around the component, input through
// QTest, and PNGs under <build>/test-shots/ to look at.
//
//   QmlHarness h;
//   ASSERT_TRUE(h.load(QUrl("qrc:/qt/qml/Velmora/Theme/SymbolImage.qml"), {{"name", "trash"}}));
//   h.click(h.find<QQuickItem>("sendButton"));
//   h.saveShot("SymbolImage-trash");

#include "Velmora/Theme/Theme.h"
#include "Velmora/Theme/ViewHost.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

class QmlHarness {
public:
    // Starts in the light appearance; the Theme is reset to it on destruction.
    QmlHarness();
    ~QmlHarness();

    QQmlEngine &engine() { return *m_engine; }
    velmora::Theme &theme() { return velmora::Theme::instance(); }

    // Loads a component (a new host each time; the previous view is dropped).
    bool load(const QUrl &url, const QVariantMap &properties = {}, QSize size = {});
    bool loadData(const QByteArray &qml, const QVariantMap &properties = {}, QSize size = {});
    QString errors() const;

    QObject *root() const;
    QQuickItem *rootItem() const;
    QQuickWindow *window() const;

    // The first object below the root (or the root) with that objectName.
    template<class T = QObject>
    T *find(const QString &objectName) const
    {
        QObject *r = root();
        if (!r)
            return nullptr;
        if (r->objectName() == objectName)
            return qobject_cast<T *>(r);
        if (auto *found = r->findChild<T *>(objectName))
            return found;
        // Items are children of their parent item, not always QObject children;
        // popups live in the window's overlay.
        if (auto *item = rootItem())
            if (auto *found = findItem<T>(item, objectName))
                return found;
        if (QQuickWindow *w = window())
            if (auto *found = findItem<T>(w->contentItem()->parentItem() ? w->contentItem()->parentItem()
                                                                           : w->contentItem(),
                                          objectName))
                return found;
        return nullptr;
    }

    // The first item below item with that objectName, in the item tree (the
    // delegates of a view, a popup's content, another window's items) or
    // among the QObject children; null for a null item.
    template<class T = QQuickItem>
    static T *findIn(QQuickItem *item, const QString &objectName)
    {
        return item ? findItem<T>(item, objectName) : nullptr;
    }

    // Right-clicks the item and returns the menu among its children once it
    // is open; null when none opened.
    QObject *openContextMenu(QQuickItem *item);

    // Whether any popup (a menu, a sheet, an alert) is open in the window:
    // its overlay shows while one is.
    bool popupOpen() const;

    void setDark(bool dark);
    void settle();
    QImage grab();
    // Writes <build>/test-shots/<name>.png and returns its path.
    QString saveShot(const QString &name);

    // Runs the event loop until the window has drawn a frame. Views and
    // popups place their items while a frame is prepared, not when they are
    // told to open or change; false if no frame came within the bound. Another
    // window of the test (a panel of its own) may be given.
    bool waitForFrame(QQuickWindow *other = nullptr);

    // Input at the centre of an item (or at a point inside it). A click or
    // hover waits for a drawn frame first, as a user only points at what is
    // on screen.
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, QPointF at = {});
    void hover(QQuickItem *item);
    void keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The item pressed as a screen reader or a switch device presses it:
    // the Press action of its accessible object (or another action, as
    // "Toggle"), as AT-SPI's DoAction reaches it. False when it offers no such
    // action. A button of Qt Quick Controls has an accessible object only
    // while accessibility is on (a desktop test turns it on with
    // AtSpi::enable()); an item whose QML declares its Accessible role has
    // one everywhere.
    bool accessiblePress(QQuickItem *item, const QString &action = QStringLiteral("Press"));
    void typeText(const QString &text);

    // A kit menu's rows: the item at i, and the whole menu as text, one entry
    // per row: "-" for a separator, a submenu's title, else the row's text;
    // a marked row (a checkmark) ends in "*".
    static QQuickItem *menuItemAt(QObject *menu, int i);
    static QStringList menuShape(QObject *menu);
    // The submenu of that title, or none.
    static QObject *subMenuTitled(QObject *menu, const QString &title);

private:
    template<class T>
    static T *findItem(QQuickItem *item, const QString &objectName)
    {
        const auto children = item->childItems();
        for (QQuickItem *child : children) {
            if (child->objectName() == objectName)
                if (auto *match = qobject_cast<T *>(child))
                    return match;
            if (auto *found = child->findChild<T *>(objectName))
                return found;
            if (auto *deeper = findItem<T>(child, objectName))
                return deeper;
        }
        return nullptr;
    }

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<velmora::ViewHost> m_host;
};
