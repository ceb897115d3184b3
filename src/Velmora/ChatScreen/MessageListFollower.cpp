#include "Velmora/ChatScreen/MessageListFollower.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QTimer>

#include "Velmora/ChatScreen/MessageListModel.h"

namespace velmora {

MessageListFollower::MessageListFollower(QObject *parent) : QObject(parent)
{
    // Once after the changes of one pass of the event loop, as the view's
    // own reactions to them are done.
    m_prepare.setSingleShot(true);
    m_prepare.setInterval(0);
    connect(&m_prepare, &QTimer::timeout, this, &MessageListFollower::prepareAbove);
}

void MessageListFollower::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_view = view;
    if (view) {
        m_connections << connect(view, SIGNAL(contentYChanged()), this, SLOT(contentYChanged()))
                      << connect(view, SIGNAL(contentHeightChanged()), this, SLOT(contentHeightChanged()))
                      << connect(view, SIGNAL(heightChanged()), this, SLOT(heightChanged()));
    }
    Q_EMIT viewChanged();
}

void MessageListFollower::setRows(MessageListModel *rows)
{
    if (rows == m_rows)
        return;
    m_rows = rows;
    Q_EMIT rowsChanged();
}

void MessageListFollower::setStickToBottom(bool stick)
{
    if (stick == m_stickToBottom)
        return;
    m_stickToBottom = stick;
    Q_EMIT stickToBottomChanged();
}

void MessageListFollower::setReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    Q_EMIT readyChanged();
}

double MessageListFollower::number(const char *name) const
{
    return m_view ? m_view->property(name).toDouble() : 0;
}

bool MessageListFollower::moving() const
{
    return m_view && m_view->property("moving").toBool();
}

double MessageListFollower::endY() const
{
    return number("originY") + number("contentHeight") - number("height");
}

bool MessageListFollower::atEnd() const
{
    return number("contentY") >= endY() - 2;
}

void MessageListFollower::toEnd()
{
    placeAtEnd(false);
}

void MessageListFollower::toEndOfOpened()
{
    placeAtEnd(true);
}

void MessageListFollower::drawSoon()
{
    // A window asks for its frame through the platform's update timer, which
    // rings 5 ms later on X11: a chat taken in less waited for it. The frame
    // comes on the event loop's next pass instead; the timer's own then finds
    // nothing new.
    if (QQuickWindow *window = m_view ? m_view->window() : nullptr) {
        QTimer::singleShot(0, window, [window] {
            QEvent frame(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window, &frame);
        });
    }
}

void MessageListFollower::placeAtEnd(bool lastRowFirst)
{
    if (!m_view)
        return;
    const bool adjusting = m_adjusting;
    m_adjusting = true;
    // Far from the end (a chat just opened, laid out at its top), the view
    // moves near it first: a move that long lets the rows it shows go before
    // it makes those of the end, which then take them, where placing the end
    // makes its rows first.
    const double guess = endY();
    if (guess - number("contentY") > 2 * number("height"))
        m_view->setProperty("contentY", guess);
    // Placed at its end with the last row not made, the view makes the rows
    // of a whole view's height above the last from its guess of their
    // heights, and drops those the real heights leave out (a list's first
    // chat: only the rows at its top are made, and tell it little). Room for
    // a view below the end lets the last row be placed at the view's top,
    // made alone; the end then takes only the rows it shows, those let go
    // meanwhile among them. Only as a chat opens: on each change of the
    // content's height (rows made, let go, taking their heights) it placed
    // the list from its guesses again, and the last row let go as the end
    // was placed moved it on without end, a list that never came to rest.
    const int count = lastRowFirst ? m_view->property("count").toInt() : 0;
    QQuickItem *last = nullptr;
    if (count > 0)
        QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, count - 1));
    if (count > 0 && !last) {
        const double margin = number("bottomMargin");
        m_view->setProperty("bottomMargin", margin + number("height"));
        QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, count - 1), Q_ARG(int, 1 /* Beginning */));
        m_view->setProperty("bottomMargin", margin);
    }
    QMetaObject::invokeMethod(m_view, "positionViewAtEnd");
    const double end = endY();
    if (end > number("contentY"))
        m_view->setProperty("contentY", end);
    m_adjusting = adjusting;
}

void MessageListFollower::reportGeometry()
{
    if (!m_ready || m_animating || !m_view || !m_rows)
        return;
    const double contentY = number("contentY");
    m_rows->updateScrollGeometry(contentY - number("originY"), number("contentHeight"), number("height"));
    int top = -1;
    QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, top), Q_ARG(qreal, m_view->width() / 2),
                              Q_ARG(qreal, contentY + 1));
    m_rows->reportTopRow(top);
}

void MessageListFollower::setHoldingCache(bool hold)
{
    if (hold == m_holdingCache)
        return;
    m_holdingCache = hold;
    if (hold && m_view)
        m_view->setProperty("cacheBuffer", 0);
    Q_EMIT holdingCacheChanged();
}

void MessageListFollower::prepareAbove()
{
    // The view makes the rows of its cache over the following frames, but
    // only on the side it last moved towards, and a move that is not a
    // flick counts as one down: at the end, where nothing lies below, it
    // would make none above, where the user can only go, and the first
    // frames of a scroll up would make their rows whole. A new cache size
    // makes it fill both sides again. It is asked again after every move
    // that is not the user's: rows that reach their height after the list
    // went to its end move it once more (on a slow machine, always), and
    // that move would end the filling above.
    if (!m_view || m_holdingCache)
        return;
    m_view->setProperty("cacheBuffer", m_rowCache + 1);
    m_view->setProperty("cacheBuffer", m_rowCache);
}

void MessageListFollower::contentYChanged()
{
    // The user's scroll (wheel, drag, keys, scroll bar): follow again only at
    // the end. The view also moves itself back within its bounds as it lays
    // out rows that came or took their heights (on a slow machine, between
    // the pieces of a growing reply): put at its own end then, it is there
    // before its origin and content height tell it, and that is no move away.
    if (m_ready && !m_adjusting && !m_animating)
        setStickToBottom(atEnd() || (m_stickToBottom && m_view->property("atYEnd").toBool()));
    if (m_ready && !moving() && !m_animating)
        m_prepare.start();
    reportGeometry();
}

void MessageListFollower::contentHeightChanged()
{
    // Follows a growing reply while the user has not scrolled away.
    if (m_stickToBottom && m_ready && !moving() && !m_animating && !m_adjusting)
        toEnd();
    reportGeometry();
}

void MessageListFollower::heightChanged()
{
    if (m_stickToBottom && m_ready)
        toEnd();
    reportGeometry();
}

} // namespace velmora
