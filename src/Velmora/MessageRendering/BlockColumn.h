#pragma once

// A message's blocks laid out one under another, as a Column of one view per
// block would lay them out, with views made only for the blocks near the part
// of the message on screen: the visible area of the nearest Flickable around
// the column (the message list), with `margin` above and below it. A long
// reply holds thousands of blocks; a view for each would hold hundreds of
// megabytes while the reply is shown and leave the heap fragmented after.
//
// A block without a view takes the height its view last had, or, for a block
// never shown, an estimate from its text (MessageBlockModel::estimatedHeight).
// When a block above the visible area changes its height (its view, made as
// the user scrolls up, is taller than the estimate), the Flickable is moved
// by as much, so that what is on screen stays where it is.
//
// Without a Flickable around it, and in a message no taller than twice the
// margin, every block has its view.
//
// `delegates` holds one component per kind of block, in the order of
// MessageBlockModel::Kind. A view is made with the properties it declares of
// "index" (its row) and of the row's "language", "indent", "formula",
// "formulaWidth" and "formulaHeight"; they follow the model's changes.
// Views are kept in the order of their rows among the column's children.
//
// A view let go is kept aside, out of the scene, and given to the next block
// of its kind instead of a new one (a few per kind, while they are needed):
// a reply streaming in lets the views at its top go as its end needs views,
// and making one is the costliest thing in a refresh, the more so for the
// script engine, whose garbage collection pauses every window of the
// application. A view kept aside has the row -1 (its text is let go); taken
// again, it has its new row and model and is scrolled back to its start, as
// a new view would be. Those beyond a few per kind are deleted after the
// window's next frame, so a row reused for another message in the same
// frame takes all of its own views back.
//
// Main thread.

#include "Velmora/MessageRendering/MessageBlockModel.h"

#include <QList>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class VisibleRange;

class BlockColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MessageBlockModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQmlListProperty<QQmlComponent> delegates READ delegates)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(int viewCount READ viewCount NOTIFY viewCountChanged)
    Q_CLASSINFO("DefaultProperty", "delegates")
public:
    explicit BlockColumn(QQuickItem *parent = nullptr);
    ~BlockColumn() override;

    MessageBlockModel *model() const { return m_model; }
    void setModel(MessageBlockModel *model);
    QQmlListProperty<QQmlComponent> delegates();
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    // How many blocks have a view now.
    int viewCount() const { return m_views; }

    // The view of a row, when it has one.
    Q_INVOKABLE QQuickItem *itemAt(int row) const;
    // The top of a row in the column.
    Q_INVOKABLE qreal rowY(int row) const;

Q_SIGNALS:
    void modelChanged();
    void spacingChanged();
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
        // The kind of block its view was made for.
        int kind = -1;
        // The height its view last had; below 0 while it never had one.
        qreal height = -1;
        // The estimate for a block never shown, at estimateWidth.
        mutable qreal estimate = 0;
        mutable qreal estimateWidth = -1;
    };

    qreal heightOf(int row) const;
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsMoved();
    void reset();
    void dataChanged(int first, int last, const QList<int> &roles);
    QQuickItem *make(int row);
    // A view kept aside for kind, ready for row; or none.
    QQuickItem *takeSpare(int kind, int row);
    void release(int row);
    // Deletes the views kept aside beyond what the next layout may take,
    // after the window's next frame.
    void trimSpares();
    Q_SLOT void dropExtraSpares();
    // The row's values of the properties view declares.
    QVariantMap rowValues(QQuickItem *view, int row) const;
    void updateRowValues(QQuickItem *view, int row) const;
    // The tops of the rows with the heights known now, the end last.
    QList<qreal> tops() const;
    // Lays out now when complete, at the next polish before.
    void layoutNow();
    // Rows came or went: the layout of a streaming reply's rows waits for the
    // next polish, any other is made now.
    void layoutSoon();
    void layout();
    // Moves the Flickable by as much as the anchor row moved in tops, once
    // the column is placed.
    void keepAnchor(const QList<qreal> &tops);
    // A list makes a row, or gives a row it reuses its next message, before
    // it places it, wherever the row was: what the visible area covers of
    // the column says nothing until then, and nothing of the message was on
    // screen to keep still. Placed at the frame after its first layout with
    // its message.
    void unplace();
    void waitForPlace();
    Q_SLOT void relayout() { polish(); }
    void setViewCount(int count);

    QPointer<MessageBlockModel> m_model;
    QList<QQmlComponent *> m_delegates;
    QList<Slot> m_slots;
    // Views let go, by kind, out of the scene.
    QList<QList<QQuickItem *>> m_spares;
    QMetaObject::Connection m_trimConnection;
    qreal m_spacing = 0;
    qreal m_margin = 1200;
    int m_views = 0;
    // The tops of the rows at the last layout, with the end as the last entry.
    QList<qreal> m_tops;
    // The row at the top of the visible area at the last layout, and its top then.
    int m_anchorRow = -1;
    qreal m_anchorTop = 0;
    bool m_placed = false;
    QMetaObject::Connection m_placedConnection;
    // Whether the column was laid out since it took its message.
    bool m_laidOut = false;

    // The part of the column the Flickable around shows.
    VisibleRange *m_range = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace velmora
