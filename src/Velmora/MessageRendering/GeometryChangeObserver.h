#pragma once

// Announces that a message's view grew taller: place it over the view and
// bind its height; each time the height passes the largest height seen so far
// for that message (in this process), NotificationBus posts
// messageViewHeightChange with the message id, in a later turn of the event
// loop. The first height of a message is recorded, not announced.

#include <QHash>
#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class GeometryChangeObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY heightChanged)
public:
    explicit GeometryChangeObserver(QObject *parent = nullptr);

    QString messageId() const { return m_messageId.toString(QUuid::WithoutBraces); }
    void setMessageId(const QString &id);
    qreal height() const { return m_height; }
    void setHeight(qreal height);

    // The recorded heights, by message.
    static QHash<QUuid, qreal> &lastHeights();

Q_SIGNALS:
    void messageIdChanged();
    void heightChanged();

private:
    void observe();

    QUuid m_messageId;
    qreal m_height = -1;
};

} // namespace velmora
