/*
 * Queues confirmation requests, shows one at a time and runs the action of an accepted one. A
 * request enters through confirm() or ask(), and writes to the queue end in queueWritten(), which
 * picks the next one to show. The running list marks accepted requests, so they are neither shown,
 * accepted nor cancelled again while their action is under way.
 */
#include "Velmora/Sheets/ConfirmProvider.h"

#include <QJSValue>
#include <QPointer>

namespace velmora {

namespace {

// The request is taken by value so that its callback, with whatever it captured, outlives the
// suspended action. The provider may be destroyed meanwhile, hence the QPointer.
QCoro::Task<> runAndRemove(QPointer<ConfirmProvider> provider, ConfirmProvider::Confirm request)
{
    if (request.callback)
        co_await request.callback();
    if (provider)
        provider->remove(request.id);
}

} // namespace

void ConfirmProvider::queueWritten()
{
    Q_EMIT queueChanged();
    if (m_showConfirm)
        return;
    // The newest request that is not already running.
    for (auto it = m_queue.crbegin(); it != m_queue.crend(); ++it) {
        // A request on screen is not replaced by a newer one. With A shown and B, then C waiting,
        // cancelling A brings up C, then B.
        if (!m_running.contains(it->id)) {
            m_showConfirm = *it;
            Q_EMIT showConfirmChanged();
            return;
        }
    }
}

void ConfirmProvider::clearShown()
{
    if (!m_showConfirm)
        return;
    m_showConfirm.reset();
    Q_EMIT showConfirmChanged();
}

QUuid ConfirmProvider::confirm(const QString &message, std::function<QCoro::Task<>()> callback,
                               const QString &confirmLabel)
{
    Confirm request{QUuid::createUuid(), message, confirmLabel.isEmpty() ? defaultConfirmLabel() : confirmLabel,
                    std::move(callback)};
    const QUuid id = request.id;
    m_queue.append(std::move(request));
    queueWritten();
    return id;
}

void ConfirmProvider::accept(const Confirm &shown)
{
    // A copy: shown may be the record on screen, which is cleared below.
    Confirm request = shown;
    if (m_running.contains(request.id))
        return;
    // Marked and taken off the screen before the action starts: a task runs at once up to its
    // first suspension, so remove() may be reached before this method returns, and it brings up
    // nothing while a request is still shown.
    m_running.append(request.id);
    if (m_showConfirm && m_showConfirm->id == request.id)
        clearShown();
    runAndRemove(QPointer<ConfirmProvider>(this), std::move(request));
}

void ConfirmProvider::remove(const QUuid &id)
{
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].id == id) {
            m_queue.removeAt(i);
            m_running.removeAll(id);
            queueWritten();
            return;
        }
    }
}

void ConfirmProvider::ask(const QString &message, const QJSValue &action, const QString &confirmLabel)
{
    confirm(
        message,
        [action]() -> QCoro::Task<> {
            if (action.isCallable())
                QJSValue(action).call();
            co_return;
        },
        confirmLabel);
}

void ConfirmProvider::acceptShown()
{
    if (m_showConfirm)
        accept(*m_showConfirm);
}

void ConfirmProvider::cancelShown()
{
    if (!m_showConfirm)
        return;
    // The id is copied because clearShown() destroys the record. Clearing must precede remove(),
    // or the next request would not come up.
    const QUuid id = m_showConfirm->id;
    clearShown();
    remove(id);
}

void ConfirmProvider::acceptRequest(const QString &id)
{
    const QUuid uuid = QUuid::fromString(id);
    for (const Confirm &request : std::as_const(m_queue)) {
        if (request.id == uuid) {
            // Accepting can change the queue at once, so the loop must end here.
            accept(request);
            return;
        }
    }
}

void ConfirmProvider::cancelRequest(const QString &id)
{
    const QUuid uuid = QUuid::fromString(id);
    // Text that is not a UUID parses to a null id.
    if (uuid.isNull() || m_running.contains(uuid))
        return; // a confirmed request is past cancelling
    if (m_showConfirm && m_showConfirm->id == uuid)
        clearShown();
    remove(uuid);
}

} // namespace velmora
