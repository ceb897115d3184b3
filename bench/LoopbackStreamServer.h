#pragma once

// A minimal HTTP/1.1 server for the benchmarks that stream over loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::bench {

// A minimal HTTP/1.1 server on 127.0.0.1 in a thread of its own: answers every
// request on a connection with a response written as fast as the socket takes
// it, one send() per piece; each connection has a thread of its own, so a
// client that keeps its connection open does not hold up another. Kept raw so that the server's cost never lands on
// the client thread and the benchmark needs nothing from the tests.
class StreamServer {
public:
    // Fills the next piece of a response; false once the response is complete.
    using Pieces = std::function<bool(std::string &piece)>;

    // Every request gets the same prepared pieces.
    explicit StreamServer(std::vector<std::string> pieces)
        : StreamServer([pieces = std::move(pieces)] {
              return Pieces([&pieces, at = size_t(0)](std::string &piece) mutable {
                  if (at == pieces.size())
                      return false;
                  piece = pieces[at++];
                  return true;
              });
          })
    {
    }

    // Every request gets the pieces of a response made for it, produced while
    // they are sent, so a long stream never sits whole in memory.
    explicit StreamServer(std::function<Pieces()> respond)
        : StreamServer([respond = std::move(respond)](const std::string &) { return respond(); })
    {
    }

    // The response is made for the request it answers (its head and body).
    explicit StreamServer(std::function<Pieces(const std::string &request)> respond) : m_respond(std::move(respond))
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
        ::close(m_listen);
        m_thread.join();
        {
            std::lock_guard lock(m_connMutex);
            for (const int fd : m_conns)
                ::shutdown(fd, SHUT_RDWR); // a client keeps its connection for reuse
        }
        for (std::thread &connection : m_connections)
            connection.join();
    }

    int port() const { return m_port; }

private:
    void run()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            std::lock_guard lock(m_connMutex);
            m_conns.push_back(fd);
            m_connections.emplace_back([this, fd] {
                serve(fd);
                std::lock_guard lock(m_connMutex);
                std::erase(m_conns, fd);
                ::close(fd);
            });
        }
    }

    void serve(int fd)
    {
        std::string in;
        char buf[4096];
        while (!m_stop) {
            // Read one request: its head, and the body its Content-Length gives.
            while (in.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                in.append(buf, size_t(n));
            }
            const size_t headEnd = in.find("\r\n\r\n") + 4;
            const size_t length = contentLength(in.substr(0, headEnd));
            while (in.size() < headEnd + length) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                in.append(buf, size_t(n));
            }
            const std::string request = in.substr(0, headEnd + length);
            in.erase(0, headEnd + length);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Pieces next = m_respond(request);
            std::string piece;
            while (next(piece)) {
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

    static size_t contentLength(const std::string &head)
    {
        std::string lower(head);
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : size_t(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
    }

    std::function<Pieces(const std::string &)> m_respond;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_connMutex;
    std::vector<int> m_conns;
    std::vector<std::thread> m_connections;
    std::thread m_thread;
};

// One chunk of a chunked body.
inline std::string chunked(const std::string &payload)
{
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", payload.size());
    return size + payload + "\r\n";
}

// A chunked text/event-stream response: event(i) for i in [0, count), then
// closing, one send() each (the way providers write them), made while sent.
inline StreamServer::Pieces chunkedEventStream(int count, std::function<std::string(int)> event, std::string closing)
{
    return [count, event = std::move(event), closing = std::move(closing), next = -1](std::string &piece) mutable {
        if (next == -1)
            piece = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
        else if (next < count)
            piece = chunked(event(next));
        else if (next == count)
            piece = chunked(closing) + "0\r\n\r\n";
        else
            return false;
        ++next;
        return true;
    };
}

} // namespace velmora::bench
