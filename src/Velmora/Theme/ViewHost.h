#pragma once

// Shows one QML component outside the application's windows, for the gallery's
// screenshots and for the UI tests: an Item is placed in an offscreen window of
// its own implicit size once its content has settled (or of the size given), a
// Window is used as it is. It lets
// layouts, bindings and images settle before a grab, so pictures are complete.

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQmlEngine;
class QQmlComponent;
class QQuickItem;
class QQuickWindow;

namespace velmora {

class ViewHost {
public:
    explicit ViewHost(QQmlEngine &engine);
    ~ViewHost();
    ViewHost(const ViewHost &) = delete;
    ViewHost &operator=(const ViewHost &) = delete;

    // Creates the component at url with initial properties; false with errors()
    // when it does not load or is neither an Item nor a Window.
    bool load(const QUrl &url, const QVariantMap &properties = {}, QSize size = {});
    // The same from QML text; imports resolve as for a file at baseUrl.
    bool loadData(const QByteArray &qml, const QVariantMap &properties = {}, QSize size = {},
                  const QUrl &baseUrl = QUrl(QStringLiteral("qrc:/inline.qml")));

    QObject *root() const { return m_root; }
    QQuickItem *rootItem() const;
    QQuickWindow *window() const;
    QString errors() const { return m_errors; }

    // Processes events until nothing more changes on screen: polish, pending
    // image loads, queued bindings, and items whose pendingContent property
    // is true (content made on another thread), up to a bounded wait.
    void settle();
    // The window's pixels after settling, at the window's device pixel ratio.
    QImage grab();

    // The size an Item is shown at when it has no implicit size.
    static constexpr QSize kDefaultSize{720, 480};

private:
    bool finish(QQmlComponent &component, const QVariantMap &properties, QSize size);
    static QSize implicitSizeOf(QQuickItem *item);
    void fitToContent();

    QQmlEngine &m_engine;
    QPointer<QObject> m_root;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    QString m_errors;
    bool m_fitsContent = false;
};

} // namespace velmora
