#pragma once

// Where a text view's last character sits, for an item placed just after the
// text (a streamed text's caret): followed in C++ after each write and at
// each change of the view's width or height. A binding that asked the view
// itself would make a rectangle in the script engine at every write, and a
// stream of those wakes the engine's garbage collector in the middle of an
// answer, for about a millisecond of one frame.
//
//   TextEndPlace { id: end; view: edit; revision: edit.revision; active: caret.visible }
//   Rectangle { x: end.x; y: end.y; ... }
//
// While not active it is the empty rectangle at the origin and asks nothing.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class TextEndPlace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A TextEdit (or Text): read through its length and positionToRectangle.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // Bound to what counts the view's writes; each change looks again.
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(qreal x READ x NOTIFY placeChanged)
    Q_PROPERTY(qreal y READ y NOTIFY placeChanged)
    Q_PROPERTY(qreal height READ height NOTIFY placeChanged)
public:
    using QObject::QObject;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    int revision() const { return m_revision; }
    void setRevision(int revision);
    bool active() const { return m_active; }
    void setActive(bool active);
    qreal x() const { return m_place.x(); }
    qreal y() const { return m_place.y(); }
    qreal height() const { return m_place.height(); }

Q_SIGNALS:
    void viewChanged();
    void revisionChanged();
    void activeChanged();
    void placeChanged();

private Q_SLOTS:
    void update();

private:
    QPointer<QQuickItem> m_view;
    int m_revision = 0;
    bool m_active = false;
    QRectF m_place;
};

} // namespace velmora
