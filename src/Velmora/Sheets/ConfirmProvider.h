#pragma once

// A queue of confirmations: a view asks before an action that cannot be undone
// by handing the question, the confirming label and the action to its nearest
// ConfirmProviderView, which shows the request on screen as a two-button alert.
// Waiting requests come up newest first. A confirmed request stays queued
// while its action runs and is never shown again (so an action can never run
// twice); it leaves the queue when the action has finished. Main thread.

#include <QCoro/QCoroTask>

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmora {

class ConfirmProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool showing READ showing NOTIFY showConfirmChanged)
    Q_PROPERTY(QString message READ shownMessage NOTIFY showConfirmChanged)
    Q_PROPERTY(QString confirmLabel READ shownConfirmLabel NOTIFY showConfirmChanged)
    // The id of the request on screen; empty when none is.
    Q_PROPERTY(QString shownId READ shownId NOTIFY showConfirmChanged)
    Q_PROPERTY(int count READ count NOTIFY queueChanged)

public:
    struct Confirm {
        QUuid id;
        QString message;
        QString confirmLabel;
        std::function<QCoro::Task<>()> callback;
    };

    explicit ConfirmProvider(QObject *parent = nullptr) : QObject(parent) {}

    const QList<Confirm> &queue() const { return m_queue; }
    const std::optional<Confirm> &showConfirm() const { return m_showConfirm; }
    // The alert closed: nothing is shown until the next change of the queue.
    void clearShown();

    QUuid confirm(const QString &message, std::function<QCoro::Task<>()> callback,
                  const QString &confirmLabel = defaultConfirmLabel());
    // Runs the request's action; the request leaves the queue when it finishes.
    void accept(const Confirm &request);
    // Removes the first request with that id; nothing happens for an unknown id.
    void remove(const QUuid &id);

    bool showing() const { return m_showConfirm.has_value(); }
    QString shownMessage() const { return m_showConfirm ? m_showConfirm->message : QString(); }
    QString shownConfirmLabel() const { return m_showConfirm ? m_showConfirm->confirmLabel : QString(); }
    QString shownId() const { return m_showConfirm ? m_showConfirm->id.toString(QUuid::WithoutBraces) : QString(); }
    int count() const { return int(m_queue.size()); }
    bool isRunning(const QUuid &id) const { return m_running.contains(id); }

    static QString defaultConfirmLabel() { return tr("Confirm"); }

    // From QML: a request whose action is a JavaScript function.
    Q_INVOKABLE void ask(const QString &message, const QJSValue &action, const QString &confirmLabel = QString());
    // The alert's two buttons, for the request on screen.
    Q_INVOKABLE void acceptShown();
    Q_INVOKABLE void cancelShown();
    // The same for the request with that id (the one an alert presented),
    // whatever is on screen by now; an unknown id does nothing.
    Q_INVOKABLE void acceptRequest(const QString &id);
    Q_INVOKABLE void cancelRequest(const QString &id);

Q_SIGNALS:
    void queueChanged();
    void showConfirmChanged();

private:
    void queueWritten();

    QList<Confirm> m_queue;
    std::optional<Confirm> m_showConfirm;
    QList<QUuid> m_running;
};

} // namespace velmora
