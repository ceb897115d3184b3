#include "Velmora/ChatScreen/ViewportAnchor.h"

#include <cmath>

namespace velmora {

ViewportAnchor::ViewportAnchor(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void ViewportAnchor::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    disconnect(m_viewScrolled);
    release();
    m_view = view;
    if (m_view)
        m_viewScrolled = connect(m_view, SIGNAL(contentYChanged()), this, SLOT(scrolled()));
    choose();
    Q_EMIT viewChanged();
}

void ViewportAnchor::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    choose();
    Q_EMIT activeChanged();
}

void ViewportAnchor::setKeyProperty(const QString &name)
{
    if (name == m_keyProperty)
        return;
    m_keyProperty = name;
    m_keyName = name.toUtf8();
    choose();
    Q_EMIT keyPropertyChanged();
}

qreal ViewportAnchor::contentY() const
{
    return m_view ? m_view->property("contentY").toReal() : 0;
}

void ViewportAnchor::release()
{
    disconnect(m_rowMoved);
    m_row.clear();
    m_key.clear();
}

bool ViewportAnchor::holdsSameRow() const
{
    return m_row->property(m_keyName.constData()) == m_key;
}

void ViewportAnchor::scrolled()
{
    if (m_scrolling)
        return;
    // Most scroll frames leave the same row at the top of the view: only its
    // offset changes, and the view need not be asked which row is there.
    if (m_row && m_view && m_active && m_row->isVisible() && holdsSameRow()) {
        const qreal top = contentY() + 1;
        if (m_row->y() <= top && top < m_row->y() + m_row->height()) {
            m_offset = m_row->y() - contentY();
            return;
        }
    }
    choose();
}

void ViewportAnchor::choose()
{
    // Our own scroll keeps the row we hold.
    if (m_scrolling)
        return;
    release();
    if (!m_view || !m_active)
        return;
    const qreal y = contentY();
    int index = -1;
    QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, m_view->width() / 2),
                              Q_ARG(qreal, y + 1));
    if (index < 0)
        return;
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    if (!row)
        return;
    m_row = row;
    m_key = row->property(m_keyName.constData());
    m_offset = row->y() - y;
    // The view moves its rows while it lays them out; the correction waits
    // until that layout is over, in the same polish pass.
    m_rowMoved = connect(row, &QQuickItem::yChanged, this, [this] { polish(); });
}

void ViewportAnchor::updatePolish()
{
    if (!m_row || !m_view || !m_active)
        return;
    // A row made over for another message is no anchor.
    if (!holdsSameRow()) {
        choose();
        return;
    }
    const qreal moved = m_row->y() - contentY() - m_offset;
    if (std::abs(moved) < 0.5)
        return;
    m_scrolling = true;
    m_view->setProperty("contentY", contentY() + moved);
    m_scrolling = false;
}

} // namespace velmora
