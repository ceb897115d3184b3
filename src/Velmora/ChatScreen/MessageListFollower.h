#pragma once

// The message list's reactions to its own scrolling and growth, in C++: it
// follows the end while the content grows and the user has not scrolled
// away, tells the user's scrolls (which end or start following) from its
// own, and reports the scroll geometry and the top row to the rows' model.
//
// A reply streaming into its view changes the list's content height and
// position several times a second, in every window that streams; a script
// handler for each change allocates (a method looked up, a call queued) and
// those allocations wake the script engine's collector, which walks every
// window's objects at once. Here the changes cost no script at all.
//
// Main thread.

#include "Velmora/ChatScreen/MessageListModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class MessageListFollower : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The list view (a Flickable with positionViewAtEnd and indexAt).
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(velmora::MessageListModel *rows READ rows WRITE setRows NOTIFY rowsChanged)
    // Whether growth of the content keeps the end in view.
    Q_PROPERTY(bool stickToBottom READ stickToBottom WRITE setStickToBottom NOTIFY stickToBottomChanged)
    // Set once the list has been opened at its end; reports start then.
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)
    // True while the list scrolls itself; any other scroll is the user's.
    Q_PROPERTY(bool adjusting MEMBER m_adjusting NOTIFY adjustingChanged)
    // True while a scroll animation of the list's own runs.
    Q_PROPERTY(bool animating MEMBER m_animating NOTIFY animatingChanged)
    // The rows the view keeps made above and below what it shows.
    Q_PROPERTY(int rowCache MEMBER m_rowCache NOTIFY rowCacheChanged)
    // While a chat opens at its end, the cache above waits for that end to
    // be drawn: held, the view keeps no cache and prepareAbove() makes no
    // rows until it is cleared.
    Q_PROPERTY(bool holdingCache READ holdingCache WRITE setHoldingCache NOTIFY holdingCacheChanged)

public:
    explicit MessageListFollower(QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    MessageListModel *rows() const { return m_rows; }
    void setRows(MessageListModel *rows);
    bool stickToBottom() const { return m_stickToBottom; }
    void setStickToBottom(bool stick);
    bool ready() const { return m_ready; }
    void setReady(bool ready);
    bool holdingCache() const { return m_holdingCache; }
    void setHoldingCache(bool hold);

    // The end of the content (the footer's space included), and whether the
    // view is there.
    Q_INVOKABLE double endY() const;
    Q_INVOKABLE bool atEnd() const;
    // Straight to the end.
    Q_INVOKABLE void toEnd();
    // To the end of a chat just opened, its last row made first on its own.
    Q_INVOKABLE void toEndOfOpened();
    // The window's next frame as soon as the events in hand are handled.
    Q_INVOKABLE void drawSoon();
    // Reports the scroll geometry and the top row to the rows (not while
    // the list is not placed, or scrolls itself through positions the user
    // never chose).
    Q_INVOKABLE void reportGeometry();
    // Asks the view to make the rows of its cache on both sides again
    // (nothing while the cache is held).
    Q_INVOKABLE void prepareAbove();

Q_SIGNALS:
    void viewChanged();
    void rowsChanged();
    void stickToBottomChanged();
    void readyChanged();
    void adjustingChanged();
    void animatingChanged();
    void rowCacheChanged();
    void holdingCacheChanged();

private:
    Q_SLOT void contentYChanged();
    Q_SLOT void contentHeightChanged();
    Q_SLOT void heightChanged();
    bool moving() const;
    double number(const char *name) const;
    void placeAtEnd(bool lastRowFirst);

    QPointer<QQuickItem> m_view;
    QPointer<MessageListModel> m_rows;
    QList<QMetaObject::Connection> m_connections;
    QTimer m_prepare;
    bool m_stickToBottom = true;
    bool m_ready = false;
    bool m_adjusting = false;
    bool m_animating = false;
    int m_rowCache = 1200;
    bool m_holdingCache = true;
};

} // namespace velmora
