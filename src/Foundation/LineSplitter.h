#pragma once

#include "Foundation/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>


namespace velmora {

class LineTooLongError : public Error {
public:
    explicit LineTooLongError(qsizetype limit)
        : Error(QStringLiteral("A line of the response is longer than %1 bytes.").arg(limit))
    {
    }
};

// Turns a byte stream that arrives in arbitrary chunks into lines. Lines end at
// LF, CRLF or CR (a CRLF split across two chunks is still one break). Only these
// bytes break lines: U+2028, U+2029 and U+0085 are ordinary characters, since
// they appear raw inside JSON strings. Lines are handed out as whole byte
// sequences, so a UTF-8 code point split across chunks arrives intact; use
// decode() for text. A line longer than the limit fails with LineTooLongError.
class LineSplitter {
public:
    static constexpr qsizetype DefaultMaxLineLength = 32 * 1024 * 1024;

    explicit LineSplitter(qsizetype maxLineLength = DefaultMaxLineLength) : m_max(maxLineLength) {}

    // onLine(QByteArrayView line) runs for every complete line in chunk; the view
    // is valid only during the call.
    template<typename F>
    void feed(QByteArrayView chunk, F &&onLine)
    {
        const char *p = chunk.data();
        const char *end = p + chunk.size();
        if (m_skipLF && p < end) {
            m_skipLF = false;
            if (*p == '\n')
                ++p;
        }
        while (p < end) {
            const char *brk = findBreak(p, end);
            if (!brk) {
                append(p, end - p);
                return;
            }
            if (m_pending.isEmpty()) {
                checkLength(brk - p);
                onLine(QByteArrayView(p, brk - p));
            } else {
                append(p, brk - p);
                onLine(QByteArrayView(m_pending));
                m_pending.resize(0);
            }
            if (*brk == '\r') {
                if (brk + 1 < end) {
                    if (brk[1] == '\n')
                        ++brk;
                } else {
                    m_skipLF = true;
                }
            }
            p = brk + 1;
        }
    }

    // Hands out a last line that had no line break (if it is not empty) and resets.
    template<typename F>
    void finish(F &&onLine)
    {
        m_skipLF = false;
        if (!m_pending.isEmpty()) {
            QByteArray last;
            last.swap(m_pending);
            onLine(QByteArrayView(last));
        }
    }

    void reset()
    {
        m_pending.clear();
        m_skipLF = false;
    }

    qsizetype bufferedBytes() const { return m_pending.size(); }

    // UTF-8 → text; malformed sequences become U+FFFD.
    static QString decode(QByteArrayView line) { return QString::fromUtf8(line); }

private:
    // The first LF or CR, each looked for with the library's vectorised search.
    static const char *findBreak(const char *p, const char *end)
    {
        const auto lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const auto cr = static_cast<const char *>(std::memchr(p, '\r', size_t((lf ? lf : end) - p)));
        return cr ? cr : lf;
    }

    void checkLength(qsizetype length)
    {
        if (length > m_max) {
            reset();
            throw LineTooLongError(m_max);
        }
    }

    void append(const char *p, qsizetype n)
    {
        checkLength(m_pending.size() + n);
        m_pending.append(p, n);
    }

    QByteArray m_pending;
    qsizetype m_max;
    bool m_skipLF = false;
};

} // namespace velmora
