#pragma once

// How a JSON-RPC session reaches its server: one message out with send(),
// every message in through onMessage, on the thread that owns the transport.
// onClosed runs once when no more messages can arrive (the child ended, the
// event stream closed or failed), with the reason.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <stop_token>

namespace velmora {

class MCPTransport {
public:
    virtual ~MCPTransport() = default;

    std::function<void(const QByteArray &message)> onMessage;
    std::function<void(std::exception_ptr reason)> onClosed;

    // Opens the channel (starts the child, opens the event stream). Throws
    // when it cannot be opened; stop ends the wait.
    virtual QCoro::Task<> open(std::stop_token stop) = 0;
    // Sends one encoded message; what the server sends back on the same
    // exchange (streamable HTTP answers a request on the request's own reply)
    // comes through onMessage meanwhile. Throws when the message cannot be
    // delivered, or, for a request (expectsAnswer), when its exchange ended
    // for good without the answer. done is triggered once the sender no
    // longer needs the exchange (the answer came, or the wait for it is
    // over): whatever the send still reads then ends soon after.
    virtual QCoro::Task<> send(QByteArray message, bool expectsAnswer, std::stop_token done) = 0;
    // Sends a message on the spot when the transport can (a pipe's write)
    // and returns true, throwing what send() would; false when the message
    // must go through send(). A request's answer may come through onMessage
    // before it returns.
    virtual bool sendAtOnce(const QByteArray &, bool /*expectsAnswer*/) { return false; }
    // What ends a message on the wire (a line feed for a pipe), which a
    // message given to sendAtOnce() may end with already: it then goes out
    // in one piece as it is.
    virtual QByteArrayView messageEnd() const { return {}; }
    // Releases everything at once; no callback runs afterwards.
    virtual void close() = 0;
    // The protocol version both sides agreed on (some transports send it along).
    virtual void setProtocolVersion(const QString &) {}
};

} // namespace velmora
