#pragma once

// mockttp (npm, pinned in package.json) as a real HTTPS + HTTP/2 peer: starts
// tests/support/mockttp-peer.mjs with node from PATH, in the source folder so
// that node_modules resolves, waits for its port and stops it at the end. The
// peer's CA certificate is written to a temporary file (caFile()) that the
// client under test trusts through HttpClient::setExtraCaFile. See the script
// for its routes.
//
//     if (!MockttpPeer::available()) GTEST_SKIP() << MockttpPeer::unavailableReason();
//     MockttpPeer peer;
//     ASSERT_TRUE(peer.start()) << peer.error();
//     client.setExtraCaFile(peer.caFile());
//     ... peer.url("/hello") ...

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <memory>

class QProcess;

namespace velmora::test {

class MockttpPeer {
public:
    MockttpPeer();
    ~MockttpPeer();
    MockttpPeer(const MockttpPeer &) = delete;
    MockttpPeer &operator=(const MockttpPeer &) = delete;

    // node is on PATH and node_modules/mockttp is installed in the source folder.
    static bool available();
    static QString unavailableReason();

    // Starts the peer and waits until it listens; false (see error()) when it does not.
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void stop();

    quint16 port() const { return m_port; }
    // https://localhost:<port><pathAndQuery> (the peer's certificates name localhost)
    QUrl url(const QByteArray &pathAndQuery) const;
    QString caFile() const;
    QString error() const { return m_error; }

private:
    std::unique_ptr<QProcess> m_process;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace velmora::test
