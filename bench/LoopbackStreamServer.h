#pragma once

// A minimal HTTP/1.1 server for the benchmarks that stream over loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::bench {

// A minimal HTTP/1.1 server on 127.0.0.1 in a thread of its own: answers every
// request on a connection with the same prepared response, written as fast as
// the socket takes it, one send() per prepared piece. Kept raw so that the server's cost never lands on the
// client thread and the benchmark needs nothing from the tests.
class StreamServer {
public:
    explicit StreamServer(std::vector<std::string> pieces) : m_pieces(std::move(pieces))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~StreamServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        {
            std::lock_guard lock(m_connMutex);
            if (m_conn >= 0)
                ::shutdown(m_conn, SHUT_RDWR); // the client keeps its connection for reuse
        }
        ::close(m_listen);
        m_thread.join();
    }

    int port() const { return m_port; }

private:
    void run()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            {
                std::lock_guard lock(m_connMutex);
                m_conn = fd;
            }
            serve(fd);
            std::lock_guard lock(m_connMutex);
            m_conn = -1;
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        std::string in;
        char buf[4096];
        while (!m_stop) {
            // Read one request head (the benchmark's requests have no body).
            while (in.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                in.append(buf, size_t(n));
            }
            in.erase(0, in.find("\r\n\r\n") + 4);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            for (const std::string &piece : m_pieces) {
                size_t sent = 0;
                while (sent < piece.size()) {
                    const ssize_t n = ::send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        return;
                    sent += size_t(n);
                }
            }
        }
    }

    std::vector<std::string> m_pieces;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_connMutex;
    int m_conn = -1;
    std::thread m_thread;
};

} // namespace velmora::bench
