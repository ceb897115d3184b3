#pragma once

// The views above a growing text (a StyledTextBinder's heads), one under
// another as a Column would place them, with views only for the heads near
// the part of the text on screen: the visible area of the nearest Flickable
// around (the message list), with `margin` above and below it. A reply that
// is one long paragraph moves its start into hundreds of heads; a view for
// each would hold its document while the reply is shown, and the scene graph
// would go over all of their text at every frame.
//
// A head keeps the height its view had once its text was laid out, which is
// the height of its lines wherever it stands (the lines fall where they fall
// in one document); a head whose view has not laid its text out yet keeps
// its view. A hidden view (the one kept ready for the next move) takes no
// room. Without a Flickable around, every head has its view.
//
// A view is made from `delegate` with its row as "index"; a view let go is
// kept aside with the index -1 (its text let go) and given to the next head
// that needs one.
//
// Main thread.

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class VisibleRange;

class TextHeadColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQmlComponent *delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(int viewCount READ viewCount NOTIFY viewCountChanged)
public:
    explicit TextHeadColumn(QQuickItem *parent = nullptr);
    ~TextHeadColumn() override;

    QAbstractItemModel *model() const { return m_model; }
    void setModel(QAbstractItemModel *model);
    QQmlComponent *delegate() const { return m_delegate; }
    void setDelegate(QQmlComponent *delegate);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    // How many heads have a view now.
    int viewCount() const { return m_views; }

Q_SIGNALS:
    void modelChanged();
    void delegateChanged();
    void marginChanged();
    void viewCountChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Slot {
        QQuickItem *view = nullptr;
        // The height of its laid out text; below 0 until it has one.
        qreal height = -1;
    };

    void reset();
    void rowsInserted(int first, int last);
    qreal heightOf(int row) const;
    void make(int row);
    void release(int row);
    void layout();
    void setViewCount(int count);

    QPointer<QAbstractItemModel> m_model;
    QPointer<QQmlComponent> m_delegate;
    qreal m_margin = 1200;
    QList<Slot> m_slots;
    QList<QQuickItem *> m_spares;
    int m_views = 0;
    VisibleRange *m_range = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace velmora
