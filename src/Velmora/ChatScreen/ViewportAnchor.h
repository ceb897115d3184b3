#pragma once

// Keeps the row at the top of a list view where it is on screen while rows
// above it come in or change their height.
//
// A list view lays its rows out downward from the first row it has made, so
// rows that come in above that one, or rows above the view that reach their
// final height a polish later, push the rows in view down. This item watches
// the row at the top of the view and, in the same polish pass that moved it
// (before the frame is drawn), scrolls by as much as it moved. A scroll by
// anyone else (the user, the list's own code) chooses the top row again; the
// view is asked for it only when the row held has left the top.
//
// Main thread; invisible.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ViewportAnchor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // The list view (a Flickable with indexAt and itemAtIndex).
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // Off while the view follows its end or is not yet placed.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The row property that tells one row from another (a reused row changes it).
    Q_PROPERTY(QString keyProperty READ keyProperty WRITE setKeyProperty NOTIFY keyPropertyChanged)

public:
    explicit ViewportAnchor(QQuickItem *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    bool active() const { return m_active; }
    void setActive(bool active);
    QString keyProperty() const { return m_keyProperty; }
    void setKeyProperty(const QString &name);

    // Chooses the row at the top of the view again (after the view was scrolled).
    Q_INVOKABLE void choose();

Q_SIGNALS:
    void viewChanged();
    void activeChanged();
    void keyPropertyChanged();

protected:
    void updatePolish() override;

private:
    Q_SLOT void scrolled();
    bool holdsSameRow() const;
    void release();
    qreal contentY() const;

    QPointer<QQuickItem> m_view;
    QPointer<QQuickItem> m_row;
    QVariant m_key;
    QString m_keyProperty = QStringLiteral("messageId");
    QByteArray m_keyName = "messageId";
    qreal m_offset = 0;
    bool m_active = false;
    bool m_scrolling = false;
    QMetaObject::Connection m_rowMoved;
    QMetaObject::Connection m_viewScrolled;
};

} // namespace velmora
