/* The floor under any client of a streamed chat completion: a bare epoll and
 * recv loop that sends the request and reads the chunked event stream to its
 * end, one recv() for each time epoll_wait() wakes it, counting the deltas
 * and parsing nothing else but the time each delta says the server sent it
 * ("tok<i>@<ns>", the monotonic clock). Like the SDK's client it streams
 * twice on one connection (the first warms the connection and the pages it
 * touches) and reports the process's CPU time (user and kernel) of the
 * second, from the request to the end of the stream, and the delay from the
 * server's send to the read (p50, p99), as one JSON line. With "print" it
 * also writes the text of each delta of the second stream to standard output
 * as it reads it, one write per read: the floor under a command that prints
 * a reply to a terminal.
 *
 *   sse_floor_client PORT EXPECTED_DELTAS [print]
 *
 * Built a second time as sse_loop_floor_client, whose only difference is the
 * wait: Qt's event loop instead of epoll_wait() (sse_loop_floor_client.cpp).
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double cpu_ns(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return ((double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6
            + (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec))
        * 1e3;
}

static int send_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            return -1;
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

static double *delays; /* ms, one per delta read whole */
static long delay_count, delay_room;
static int printing; /* the texts of the deltas go to standard output */

/* The text of the delta string at `at` (after its opening quote), appended to out. */
static size_t take_text(const char *at, const char *end, char *out, size_t room)
{
    if (at == end || *at != '"')
        return 0;
    const char *close = memchr(at + 1, '"', (size_t)(end - at - 1));
    if (!close || (size_t)(close - at - 1) > room)
        return 0;
    memcpy(out, at + 1, (size_t)(close - at - 1));
    return (size_t)(close - at - 1);
}

static long long monotonic_ns(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* The send time after a delta's marker at `at` ("tok<i>@<ns>"), when the read holds it whole. */
static void note_delay(const char *at, const char *end, long long read_at)
{
    const char *mark = memchr(at, '@', (size_t)(end - at));
    if (!mark || mark - at > 40 || delay_count == delay_room)
        return;
    long long sent = 0;
    const char *p = mark + 1;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        sent = sent * 10 + (*p - '0');
    if (p == end || *p != '"')
        return;
    delays[delay_count++] = (double)(read_at - sent) / 1e6;
}

static int by_value(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

#ifdef FLOOR_LOOP_WAIT
/* sse_loop_floor_client.cpp: the same wait made by Qt's event loop. */
int floor_loop_start(int argc, char **argv, int fd);
int floor_loop_wait(void);
#endif

/* One stream: the deltas it held, or -1 when the connection failed. */
static long stream_once(int fd, int epoll, int port)
{
    static const char body[] = "{\"model\":\"gpt-4o\",\"messages\":[{\"role\":\"user\",\"content\":\"hi\"}],\"stream\":true}";
    char request[512];
    int length = snprintf(request, sizeof request,
                          "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nAuthorization: Bearer k\r\n"
                          "Content-Type: application/json\r\nAccept: text/event-stream\r\nContent-Length: %zu\r\n\r\n%s",
                          port, sizeof body - 1, body);
    if (send_all(fd, request, (size_t)length) != 0)
        return -1;
    static const char delta[] = "\"delta\":{\"content\":";
    static const char end[] = "\r\n0\r\n\r\n";
    /* What the last read left of a pattern cut in two, ahead of the next one. */
    char buffer[sizeof delta + 65536];
    size_t kept = 0;
    long deltas = 0;
    for (;;) {
#ifdef FLOOR_LOOP_WAIT
        (void)epoll;
        if (floor_loop_wait() < 0)
            return -1;
#else
        struct epoll_event event;
        if (epoll_wait(epoll, &event, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
#endif
        ssize_t n = recv(fd, buffer + kept, sizeof buffer - kept, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return -1;
        const long long read_at = monotonic_ns();
        size_t size = kept + (size_t)n;
        static char text[65536];
        size_t printed = 0;
        for (const char *at = buffer; (at = memmem(at, (size_t)(buffer + size - at), delta, sizeof delta - 1)) != NULL;
             at += sizeof delta - 1) {
            ++deltas;
            note_delay(at + sizeof delta - 1, buffer + size, read_at);
            if (printing)
                printed += take_text(at + sizeof delta - 1, buffer + size, text + printed, sizeof text - printed);
        }
        if (printed && write(STDOUT_FILENO, text, printed) < 0)
            return -1;
        if (size >= sizeof end - 1 && memcmp(buffer + size - (sizeof end - 1), end, sizeof end - 1) == 0)
            return deltas;
        kept = size < sizeof delta - 2 ? size : sizeof delta - 2; /* shorter than a whole delta */
        memmove(buffer, buffer + size - kept, kept);
    }
}

int main(int argc, char **argv)
{
    if (argc != 3 && !(argc == 4 && strcmp(argv[3], "print") == 0)) {
        fprintf(stderr, "usage: %s PORT EXPECTED_DELTAS [print]\n", argv[0]);
        return 2;
    }
    const int port = atoi(argv[1]);
    const long expected = atol(argv[2]);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&address, sizeof address) != 0 && errno != EINPROGRESS)
        return 1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int epoll = epoll_create1(0);
    struct epoll_event wanted = {.events = EPOLLOUT, .data.fd = fd};
    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &wanted);
    struct epoll_event ready;
    if (epoll_wait(epoll, &ready, 1, 10000) != 1)
        return 1;
    wanted.events = EPOLLIN;
    epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &wanted);
#ifdef FLOOR_LOOP_WAIT
    if (floor_loop_start(argc, argv, fd) != 0)
        return 1;
#endif

    delay_room = expected;
    delays = malloc(sizeof *delays * (size_t)(expected > 0 ? expected : 1));
    if (!delays || stream_once(fd, epoll, port) < 0)
        return 1;
    delay_count = 0;
    printing = argc == 4;
    const double before = cpu_ns();
    const long deltas = stream_once(fd, epoll, port);
    const double spent = cpu_ns() - before;
    qsort(delays, (size_t)delay_count, sizeof *delays, by_value);
    const double p50 = delay_count ? delays[delay_count / 2] : 0;
    const double p99 = delay_count ? delays[(long)(0.99 * (double)(delay_count - 1) + 0.5)] : 0;
    printf("{\"deltas\":%ld,\"cpuNs\":%.0f,\"delayP50Ms\":%.3f,\"delayP99Ms\":%.3f,\"ok\":%s}\n", deltas, spent, p50,
           p99, deltas == expected ? "true" : "false");
    return 0;
}
