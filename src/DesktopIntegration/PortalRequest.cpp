/*
 * Sends a portal method call and turns its two-stage reply into one callback. send() subscribes to
 * the Response signal on the path it expects the portal to use, then makes the call. The call's
 * reply either carries an error or names the request path, and onResponse() later delivers the
 * result. Both endings take their callback out of the object and then go through cancel(), so at
 * most one of the two runs.
 */
#include "DesktopIntegration/PortalRequest.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace velmora {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalRequest::PortalRequest(const QDBusConnection &bus, Answer answer, Refusal refusal)
    : m_bus(bus), m_answer(std::move(answer)), m_refusal(std::move(refusal))
{
}

QPointer<PortalRequest> PortalRequest::send(const QDBusConnection &bus, const QString &interface, const QString &method,
                                            const QList<QVariant> &arguments, const QString &token, Answer answer,
                                            Refusal refusal, int timeoutMs)
{
    auto *request = new PortalRequest(bus, std::move(answer), std::move(refusal));
    // The expected path is built from the caller's unique bus name: ":1.42" becomes "1_42", so
    // with token "velmora_rd1" the path ends in "request/1_42/velmora_rd1".
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    request->listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalObject, interface, method);
    call.setArguments(arguments);
    // timeoutMs bounds only the reply to this call; the wait for Response has no limit. The
    // watcher is a child of the request and is destroyed with it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher, method] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            const Refusal refusal = std::move(request->m_refusal);
            request->cancel();
            if (refusal)
                refusal(method + QStringLiteral(": ") + reply.error().message());
            return;
        }
        // An older portal answers on a request path of its own making.
        if (const QString path = reply.value().path(); !path.isEmpty() && path != request->m_path) {
            // listen() overwrites m_path, so the old subscription must go while its path is still
            // known.
            request->stopListening();
            request->listen(path);
        }
    });
    return request;
}

void PortalRequest::listen(const QString &path)
{
    m_path = path;
    m_bus.connect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));
}

void PortalRequest::stopListening()
{
    if (!m_path.isEmpty())
        m_bus.disconnect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
    m_path.clear();
}

void PortalRequest::cancel()
{
    stopListening();
    m_answer = nullptr;
    m_refusal = nullptr;
    // Deletion is deferred because cancel() also runs inside this object's own slot and its
    // watcher's handler.
    deleteLater();
}

void PortalRequest::onResponse(const QDBusMessage &message)
{
    if (message.path() != m_path)
        return;
    const QVariantList arguments = message.arguments();
    // A Response without arguments counts as code 2, neither success nor the user's refusal.
    const uint code = arguments.isEmpty() ? 2 : arguments.at(0).toUInt();
    const QVariantMap results = arguments.size() > 1 ? qdbus_cast<QVariantMap>(arguments.at(1)) : QVariantMap();
    const Answer answer = std::move(m_answer);
    cancel();
    if (answer)
        answer(code, results);
}

} // namespace velmora
