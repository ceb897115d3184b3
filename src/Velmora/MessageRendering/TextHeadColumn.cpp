/*
 * Keeps one slot per model row and gives it a view only while layout() finds one needed. Once the
 * component is complete, reset() and rowsInserted() lay out at once, while a scroll, a new width
 * or margin, or a view's changed height only calls polish(), so several of them before a frame
 * cost one layout. layout() records heights, works out where the heads lie, makes or releases
 * views, then places them. make() and release() pass views to each other through m_spares.
 */
#include "Velmora/MessageRendering/TextHeadColumn.h"

#include "Velmora/MessageRendering/VisibleRange.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace velmora {

namespace {

// Views kept aside: the heads a scroll leaves behind are about as many as
// those it comes to.
constexpr qsizetype kSpares = 4;

} // namespace

TextHeadColumn::TextHeadColumn(QQuickItem *parent)
    : QQuickItem(parent), m_range(new VisibleRange(this, [this] { polish(); }))
{
    setFlag(ItemHasContents, false);
}

TextHeadColumn::~TextHeadColumn()
{
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
}

void TextHeadColumn::setModel(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        m_modelConnections = {
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); }),
            connect(model, &QAbstractItemModel::rowsRemoved, this, &TextHeadColumn::reset),
            connect(model, &QAbstractItemModel::rowsMoved, this, &TextHeadColumn::reset),
            connect(model, &QAbstractItemModel::modelReset, this, &TextHeadColumn::reset),
            connect(model, &QAbstractItemModel::layoutChanged, this, &TextHeadColumn::reset),
        };
    }
    reset();
    Q_EMIT modelChanged();
}

void TextHeadColumn::setDelegate(QQmlComponent *delegate)
{
    if (m_delegate == delegate)
        return;
    m_delegate = delegate;
    reset();
    Q_EMIT delegateChanged();
}

void TextHeadColumn::setMargin(qreal margin)
{
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    polish();
    Q_EMIT marginChanged();
}

// Starts over: the recorded heights go along with the views, so layout() wants a view for each row
// again to measure it.
void TextHeadColumn::reset()
{
    for (int row = 0; row < m_slots.size(); ++row)
        release(row);
    m_slots.clear();
    if (m_model)
        m_slots.resize(m_model->rowCount());
    if (isComponentComplete())
        layout();
}

void TextHeadColumn::rowsInserted(int first, int last)
{
    // Later slots move down with their views and heights: inserting rows 3 to 4 turns the old slot
    // 3 into slot 5, and its view gets the index 5. Slots without a view need nothing, as make()
    // sets the index.
    m_slots.insert(first, last - first + 1, Slot{});
    for (int row = last + 1; row < m_slots.size(); ++row) {
        if (QQuickItem *view = m_slots.at(row).view)
            view->setProperty("index", row);
    }
    // Made now, as a Repeater makes its items: the binder fills the view it
    // kept ready at the next move.
    if (isComponentComplete())
        layout();
}

qreal TextHeadColumn::heightOf(int row) const
{
    const Slot &slot = m_slots.at(row);
    if (slot.view)
        return slot.view->isVisible() ? slot.view->height() : 0;
    return std::max<qreal>(0, slot.height);
}

void TextHeadColumn::make(int row)
{
    QQuickItem *view = nullptr;
    // Its width first: its text is laid out when it takes its head.
    if (!m_spares.isEmpty()) {
        view = m_spares.takeLast();
        view->setParentItem(this);
        view->setWidth(width());
        view->setProperty("index", row);
    } else {
        if (!m_delegate)
            return;
        QQmlContext *context = m_delegate->creationContext() ? m_delegate->creationContext() : qmlContext(this);
        QObject *object = m_delegate->beginCreate(context);
        view = qobject_cast<QQuickItem *>(object);
        if (!view) {
            delete object;
            return;
        }
        // Row, parent and width are set between beginCreate and completeCreate, so that they are
        // there when the view's completion runs.
        m_delegate->setInitialProperties(view, {{QStringLiteral("index"), row}});
        // Keeps the QML engine from collecting the view; its QObject parent frees it with this
        // item, even while it is a spare without a parent item.
        QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
        view->setParent(this);
        view->setParentItem(this);
        view->setWidth(width());
        m_delegate->completeCreate();
    }
    // Children in the order of their heads, as a column's would be.
    for (int next = row + 1; next < m_slots.size(); ++next) {
        // With views at rows 2 and 7, a view made for row 4 goes before that of row 7; with none
        // after it, it stays last, where setParentItem put it.
        if (QQuickItem *after = m_slots.at(next).view) {
            view->stackBefore(after);
            break;
        }
    }
    connect(view, &QQuickItem::heightChanged, this, &QQuickItem::polish);
    connect(view, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    m_slots[row].view = view;
    setViewCount(m_views + 1);
}

void TextHeadColumn::release(int row)
{
    Slot &slot = m_slots[row];
    if (!slot.view)
        return;
    QQuickItem *view = std::exchange(slot.view, nullptr);
    // Cut first, so that what the view emits as it loses its parent and index asks for no polish;
    // make() connects it again on reuse.
    disconnect(view, nullptr, this, nullptr);
    view->setParentItem(nullptr);
    // Its text goes with its head.
    view->setProperty("index", -1);
    if (m_spares.size() < kSpares)
        m_spares.append(view);
    else
        view->deleteLater();
    setViewCount(m_views - 1);
}

void TextHeadColumn::setViewCount(int count)
{
    m_views = count;
    Q_EMIT viewCountChanged();
}

void TextHeadColumn::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Most texts never grow long: the Flickable around is looked for, and
    // followed, only once there are heads.
    if (change == ItemParentHasChanged || change == ItemSceneChange) {
        m_range->clear();
        if (!m_slots.isEmpty())
            polish();
    }
    QQuickItem::itemChange(change, value);
}

void TextHeadColumn::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The height is left out: layout() sets the implicit height itself and would keep calling for
    // another pass.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void TextHeadColumn::componentComplete()
{
    QQuickItem::componentComplete();
    layout();
}

void TextHeadColumn::updatePolish()
{
    layout();
}

void TextHeadColumn::layout()
{
    const int rows = int(m_slots.size());
    if (rows == 0) {
        m_range->clear();
        setImplicitHeight(0);
        return;
    }
    // A view is made before it is placed in its list.
    if (!m_range->flickable() && parentItem())
        m_range->find();
    // Heads laid out keep their height when their view goes.
    for (Slot &slot : m_slots) {
        // A hidden or still empty view records nothing, so a height of -1 stays and keeps the view
        // alive below.
        if (slot.view && slot.view->isVisible() && slot.view->height() > 0)
            slot.height = slot.view->height();
    }
    // One more than the rows, so that tops[row + 1] is a row's bottom: heights of 100 and 50 give
    // 0, 100 and 150.
    QList<qreal> tops(rows + 1);
    qreal y = 0;
    for (int row = 0; row < rows; ++row) {
        tops[row] = y;
        y += heightOf(row);
    }
    tops[rows] = y;

    const std::optional<std::pair<qreal, qreal>> seen = m_range->area();
    // A visible area of 3000 to 3800 with a margin of 1200 reaches from 1800 to 5000: a measured
    // head ending at 1790 loses its view, one ending at 1800 keeps it.
    const qreal top = seen ? seen->first - m_margin : -1e300;
    const qreal bottom = seen ? seen->second + m_margin : 1e300;
    for (int row = 0; row < rows; ++row) {
        const bool near = tops[row + 1] >= top && tops[row] <= bottom && isVisible();
        if (near || m_slots.at(row).height < 0) {
            if (!m_slots.at(row).view)
                make(row);
        } else {
            release(row);
        }
    }
    // Summed anew, since views just made may differ from the heights assumed above. The width is
    // set before the height is read, as it can change it.
    y = 0;
    for (int row = 0; row < rows; ++row) {
        if (QQuickItem *view = m_slots.at(row).view) {
            view->setY(y);
            view->setWidth(width());
        }
        y += heightOf(row);
    }
    setImplicitHeight(y);
    // The spares beyond what a scroll takes back are let go (they keep no text).
    while (m_spares.size() > kSpares)
        m_spares.takeFirst()->deleteLater();
}

} // namespace velmora
