#pragma once

// One call to the desktop portal that answers through a Request object
// (org.freedesktop.portal.Request): the call returns at once, the answer comes
// later as the request's Response signal, a code (0 done, 1 the user said no,
// 2 anything else) and results. The request listens before it asks, so a
// quick answer is not missed, and follows an older portal that names a
// request path of its own. It ends, and deletes itself, with its answer, the
// call's refusal, or cancel().
//
//     m_request = PortalRequest::send(bus, interface, QStringLiteral("CreateSession"), {options}, token,
//         [this](uint code, const QVariantMap &results) { ... },
//         [this](const QString &why) { ... });

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace velmora {

class PortalRequest : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(uint code, const QVariantMap &results)>;
    using Refusal = std::function<void(const QString &why)>;

    // token: the handle_token the call's options carry.
    static QPointer<PortalRequest> send(const QDBusConnection &bus, const QString &interface, const QString &method,
                                        const QList<QVariant> &arguments, const QString &token, Answer answer,
                                        Refusal refusal, int timeoutMs = -1);
    // Stops waiting: neither callback runs.
    void cancel();

private Q_SLOTS:
    void onResponse(const QDBusMessage &message);

private:
    PortalRequest(const QDBusConnection &bus, Answer answer, Refusal refusal);
    void listen(const QString &path);
    void stopListening();

    QDBusConnection m_bus;
    QString m_path;
    Answer m_answer;
    Refusal m_refusal;
};

} // namespace velmora
