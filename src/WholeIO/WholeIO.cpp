/*
 * One loop serves both directions, given the system call and the poll event that matches it.
 */
#include "WholeIO/WholeIO.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace velmora {

namespace {

template<class Io, class Bytes>
bool whole(Io io, short ready, int fd, Bytes *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = io(fd, data, size);
        if (n > 0) {
            // With size 10 and n 4, the next call asks for 6 bytes at data + 4.
            data += n;
            size -= std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{fd, ready, 0};
            ::poll(&waiting, 1, -1);
        } else if (!(n < 0 && errno == EINTR)) {
            // A count of zero, read's end of input, lands here whatever errno holds.
            return false;
        }
    }
    return true;
}

} // namespace

bool readWhole(int fd, char *data, std::size_t size)
{
    return whole(::read, POLLIN, fd, data, size);
}

bool writeWhole(int fd, const char *data, std::size_t size)
{
    return whole(::write, POLLOUT, fd, data, size);
}

} // namespace velmora
