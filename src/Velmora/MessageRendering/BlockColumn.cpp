#include "Velmora/MessageRendering/BlockColumn.h"

#include "Velmora/MessageRendering/HorizontalScrollArea.h"
#include "Velmora/MessageRendering/MessageBlockModel.h"
#include "Velmora/MessageRendering/VisibleRange.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cmath>

namespace velmora {

namespace {

bool declares(QObject *object, const char *name)
{
    return object->metaObject()->indexOfProperty(name) >= 0;
}

// Views kept aside per kind: a refresh lets go of about as many views at the
// top of a reply as its end takes.
constexpr qsizetype kSparesPerKind = 6;

} // namespace

BlockColumn::BlockColumn(QQuickItem *parent)
    : QQuickItem(parent), m_range(new VisibleRange(this, [this] { relayout(); }))
{
    setFlag(ItemHasContents, false);
}

BlockColumn::~BlockColumn()
{
    disconnect(m_trimConnection);
    disconnect(m_placedConnection);
}

void BlockColumn::setModel(MessageBlockModel *model)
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
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); }),
            connect(model, &QAbstractItemModel::rowsMoved, this, &BlockColumn::rowsMoved),
            connect(model, &QAbstractItemModel::modelReset, this, &BlockColumn::reset),
            connect(model, &QAbstractItemModel::layoutChanged, this, &BlockColumn::reset),
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                        dataChanged(top.row(), bottom.row(), roles);
                    }),
            connect(model, &QObject::destroyed, this, &BlockColumn::reset),
            connect(model, &MessageBlockModel::textReplaced, this, &BlockColumn::unplace),
        };
    }
    reset();
    Q_EMIT modelChanged();
}

QQmlListProperty<QQmlComponent> BlockColumn::delegates()
{
    return QQmlListProperty<QQmlComponent>(this, &m_delegates);
}

void BlockColumn::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_spacing, spacing))
        return;
    m_spacing = spacing;
    polish();
    Q_EMIT spacingChanged();
}

void BlockColumn::setMargin(qreal margin)
{
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    polish();
    Q_EMIT marginChanged();
}

QQuickItem *BlockColumn::itemAt(int row) const
{
    return row >= 0 && row < m_slots.size() ? m_slots.at(row).view : nullptr;
}

qreal BlockColumn::rowY(int row) const
{
    return row >= 0 && row < m_tops.size() ? m_tops.at(row) : 0;
}

qreal BlockColumn::heightOf(int row) const
{
    const Slot &slot = m_slots.at(row);
    // A view still loading (made over the next frames) keeps the height its
    // block had before.
    if (slot.view && (slot.view->height() > 0 || slot.height < 0))
        return slot.view->height();
    if (slot.height >= 0)
        return slot.height;
    if (slot.estimateWidth != width()) {
        slot.estimate = m_model ? m_model->estimatedHeight(row, width()) : 0;
        slot.estimateWidth = width();
    }
    return slot.estimate;
}

void BlockColumn::rowsInserted(int first, int last)
{
    m_slots.insert(first, last - first + 1, Slot{});
    if (m_anchorRow >= first)
        m_anchorRow += last - first + 1;
    for (int row = last + 1; row < m_slots.size(); ++row) {
        if (QQuickItem *view = m_slots.at(row).view; view && declares(view, "index"))
            view->setProperty("index", row);
    }
    layoutSoon();
}

void BlockColumn::rowsRemoved(int first, int last)
{
    for (int row = first; row <= last; ++row)
        release(row);
    m_slots.remove(first, last - first + 1);
    if (m_anchorRow > last)
        m_anchorRow -= last - first + 1;
    else if (m_anchorRow >= first)
        m_anchorRow = -1;
    for (int row = first; row < m_slots.size(); ++row) {
        if (QQuickItem *view = m_slots.at(row).view; view && declares(view, "index"))
            view->setProperty("index", row);
    }
    layoutSoon();
}

void BlockColumn::rowsMoved()
{
    reset();
}

void BlockColumn::unplace()
{
    m_placed = false;
    m_anchorRow = -1;
    disconnect(m_placedConnection);
    m_placedConnection = {};
}

void BlockColumn::waitForPlace()
{
    // The frame after the layout: the list places its rows in its own
    // layout, before the frame's animations are done.
    if (m_placed || m_placedConnection || m_slots.isEmpty())
        return;
    if (QQuickWindow *shown = window()) {
        m_placedConnection = connect(shown, &QQuickWindow::afterAnimating, this, [this] {
            disconnect(m_placedConnection);
            m_placedConnection = {};
            m_placed = true;
        });
    }
}

void BlockColumn::reset()
{
    for (int row = 0; row < m_slots.size(); ++row)
        release(row);
    m_slots.clear();
    unplace();
    if (m_model)
        m_slots.resize(m_model->rowCount());
    layoutNow();
}

void BlockColumn::dataChanged(int first, int last, const QList<int> &roles)
{
    last = std::min(last, int(m_slots.size()) - 1);
    bool shown = false; // a row with a view changed
    for (int row = std::max(0, first); row <= last; ++row) {
        Slot &slot = m_slots[row];
        slot.estimateWidth = -1;
        if (!slot.view)
            continue;
        shown = true;
        if (slot.kind != int(m_model->kind(row))) {
            release(row);
            continue;
        }
        const bool light = roles.isEmpty()
                        || std::any_of(roles.cbegin(), roles.cend(), [](int role) {
                               return role != MessageBlockModel::TextRole && role != MessageBlockModel::CodeRole;
                           });
        if (light)
            updateRowValues(slot.view, row);
    }
    // Rows without a view change only their estimates, off screen: a long
    // reply's code blocks highlighted one after the other, or its formulas
    // made ready, would each lay out all of its rows again. They are laid out
    // together before the next frame.
    if (shown || !isComponentComplete())
        layoutNow();
    else
        polish();
}

// The row values a view may declare, by property name.
constexpr std::pair<const char *, int> kRowValues[] = {
    {"language", MessageBlockModel::LanguageRole},
    {"indent", MessageBlockModel::IndentRole},
    {"formula", MessageBlockModel::FormulaRole},
    {"formulaWidth", MessageBlockModel::FormulaWidthRole},
    {"formulaHeight", MessageBlockModel::FormulaHeightRole},
};

QVariantMap BlockColumn::rowValues(QQuickItem *view, int row) const
{
    // Typed properties, each written only when it changes: a map in a var
    // property would be a new script object, with its strings, each time.
    const QModelIndex index = m_model->index(row);
    QVariantMap values;
    for (const auto &[name, role] : kRowValues) {
        if (declares(view, name))
            values.insert(QString::fromLatin1(name), index.data(role));
    }
    return values;
}

void BlockColumn::updateRowValues(QQuickItem *view, int row) const
{
    const QModelIndex index = m_model->index(row);
    for (const auto &[name, role] : kRowValues) {
        if (!declares(view, name))
            continue;
        const QVariant value = index.data(role);
        if (view->property(name) != value)
            view->setProperty(name, value);
    }
}

QQuickItem *BlockColumn::takeSpare(int kind, int row)
{
    if (kind >= m_spares.size() || m_spares.at(kind).isEmpty())
        return nullptr;
    QQuickItem *view = m_spares[kind].takeLast();
    if (declares(view, "index"))
        view->setProperty("index", row);
    updateRowValues(view, row);
    const auto scrollers = view->findChildren<HorizontalScrollArea *>();
    for (HorizontalScrollArea *scroller : scrollers)
        scroller->setContentX(0);
    return view;
}

QQuickItem *BlockColumn::make(int row)
{
    const int kind = int(m_model->kind(row));
    QQmlComponent *component = nullptr;
    QQuickItem *view = takeSpare(kind, row);
    if (!view) {
        component = m_delegates.value(kind);
        if (!component)
            return nullptr;
        QQmlContext *context = component->creationContext() ? component->creationContext() : qmlContext(this);
        QObject *object = component->beginCreate(context);
        view = qobject_cast<QQuickItem *>(object);
        if (!view) {
            delete object;
            return nullptr;
        }
        QVariantMap initial = rowValues(view, row);
        if (declares(view, "index"))
            initial.insert(QStringLiteral("index"), row);
        component->setInitialProperties(view, initial);
        QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
        view->setParent(this);
    }
    view->setParentItem(this);
    view->setWidth(width());
    // Children in the order of their rows, as a column's would be.
    for (int next = row + 1; next < m_slots.size(); ++next) {
        if (QQuickItem *after = m_slots.at(next).view) {
            view->stackBefore(after);
            break;
        }
    }
    if (component)
        component->completeCreate();
    connect(view, &QQuickItem::heightChanged, this, &BlockColumn::relayout);
    Slot &slot = m_slots[row];
    slot.view = view;
    slot.kind = kind;
    setViewCount(m_views + 1);
    return view;
}

void BlockColumn::release(int row)
{
    Slot &slot = m_slots[row];
    if (!slot.view)
        return;
    if (slot.view->height() > 0)
        slot.height = slot.view->height();
    disconnect(slot.view, nullptr, this, nullptr);
    slot.view->setParentItem(nullptr);
    // Its text goes with its row.
    if (declares(slot.view, "index"))
        slot.view->setProperty("index", -1);
    if (m_spares.size() <= slot.kind)
        m_spares.resize(slot.kind + 1);
    m_spares[slot.kind].append(slot.view);
    slot.view = nullptr;
    setViewCount(m_views - 1);
}

void BlockColumn::trimSpares()
{
    // After the next frame, not now: a list row reused for another message
    // lets all its views go before it takes the next message's blocks, which
    // take them again, and the ones left are deleted once the chat shows,
    // not inside the frame that shows it.
    if (m_trimConnection)
        return;
    if (QQuickWindow *shown = window()) {
        m_trimConnection = connect(shown, &QQuickWindow::frameSwapped, this, &BlockColumn::dropExtraSpares);
        return;
    }
    dropExtraSpares();
}

void BlockColumn::dropExtraSpares()
{
    disconnect(m_trimConnection);
    m_trimConnection = {};
    for (QList<QQuickItem *> &spares : m_spares) {
        while (spares.size() > kSparesPerKind)
            spares.takeFirst()->deleteLater();
    }
}

void BlockColumn::setViewCount(int count)
{
    m_views = count;
    Q_EMIT viewCountChanged();
}

void BlockColumn::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemParentHasChanged || change == ItemSceneChange) {
        m_range->find();
        polish();
    } else if (change == ItemVisibleHasChanged) {
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void BlockColumn::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void BlockColumn::componentComplete()
{
    QQuickItem::componentComplete();
    layoutNow();
}

void BlockColumn::layoutNow()
{
    // A list measures a row when it makes it: a message's blocks are there,
    // and laid out, as soon as its model has them.
    if (isComponentComplete())
        layout();
    else
        polish();
}

void BlockColumn::layoutSoon()
{
    // A reply that streams in changes its rows many times between two frames
    // (each formula made ready replaces its row in the middle of thousands),
    // and each layout goes over all of them: they are laid out together
    // before the next frame, as its views are made over the next frames. Any
    // other text is laid out at once (a list row reused for another message
    // is measured as soon as it has it).
    if (m_model && m_model->streaming() && isComponentComplete() && window())
        polish();
    else
        layoutNow();
}

void BlockColumn::updatePolish()
{
    layout();
}

QList<qreal> BlockColumn::tops() const
{
    const int rows = int(m_slots.size());
    QList<qreal> tops(rows + 1);
    qreal y = 0;
    for (int row = 0; row < rows; ++row) {
        tops[row] = y;
        y += heightOf(row) + (row + 1 < rows ? m_spacing : 0);
    }
    tops[rows] = y;
    return tops;
}

void BlockColumn::keepAnchor(const QList<qreal> &tops)
{
    // A block above the visible area that changed its height would move what
    // is on screen: the Flickable moves with it, unless it shows its end
    // (the list follows a growing reply there by itself).
    QQuickItem *viewport = m_range->flickable();
    if (!viewport || m_anchorRow < 0 || m_anchorRow >= tops.size() - 1)
        return;
    const qreal moved = tops[m_anchorRow] - m_anchorTop;
    m_anchorTop = tops[m_anchorRow];
    if (std::abs(moved) < 0.5 || !m_placed)
        return;
    const qreal contentY = viewport->property("contentY").toReal();
    const qreal end = viewport->property("originY").toReal() + viewport->property("contentHeight").toReal()
                    - viewport->height();
    if (contentY < end - 2)
        viewport->setProperty("contentY", contentY + moved);
}

void BlockColumn::layout()
{
    const int rows = int(m_slots.size());
    // Rows are made before they are placed in their list.
    if (!m_range->flickable() && parentItem())
        m_range->find();

    QList<qreal> at = tops();
    keepAnchor(at);
    std::optional<std::pair<qreal, qreal>> seen = m_range->area();
    // The row at the top of the visible area: it stays where it is on screen
    // while the views made now take the place of estimates above it. Only
    // while that top is in the column: rows wholly above or below the
    // visible area are the list's to keep in place.
    m_anchorRow = -1;
    if (seen && seen->first > 0 && seen->first < at.back()) {
        const auto found = std::upper_bound(at.cbegin(), at.cend() - 1, seen->first);
        m_anchorRow = int(found - at.cbegin()) - 1;
        if (m_anchorRow >= 0)
            m_anchorTop = at[m_anchorRow];
    }

    // Views for the rows in the visible area and its margins, none for the
    // others. A message no taller than the margins has all its views: a list
    // makes and measures a row before it places it, when the part of it on
    // screen is not known yet.
    const bool whole = !seen || at.back() <= 2 * m_margin;
    const qreal top = whole ? -1e300 : seen->first - m_margin;
    const qreal bottom = whole ? 1e300 : seen->second + m_margin;
    for (int row = 0; row < rows; ++row) {
        const bool near = at[row + 1] >= top && at[row] <= bottom && isVisible();
        if (!near)
            release(row);
        else if (!m_slots.at(row).view)
            make(row);
    }
    // Made views lay out at once; their heights take the place of estimates.
    at = tops();
    for (int row = 0; row < rows; ++row) {
        if (QQuickItem *view = m_slots.at(row).view) {
            view->setY(at[row]);
            view->setWidth(width());
        }
    }
    m_tops = at;
    setImplicitHeight(at.back());
    keepAnchor(at);
    waitForPlace();
    trimSpares();
}

} // namespace velmora
