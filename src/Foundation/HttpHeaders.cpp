/*
 * Holds header fields as a list of name and value pairs, in which one name may occur several times
 * and names match regardless of case. The validity checks only answer yes or no and change
 * nothing. Reading a whole body pulls chunks from the stream one by one and joins them under a
 * size limit.
 */
#include "Foundation/HttpClient.h"

#include <cstring>

// The plain parts of the HTTP API: header fields and reading a whole body.

namespace velmora {

namespace {

bool isTokenChar(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // strchr also finds the terminating NUL of its string, so without the second test a zero byte
    // would pass as a token character.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool sameHeaderName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------- HttpHeaders

void HttpHeaders::set(const QByteArray &name, QByteArray value)
{
    // All fields of that name go first, so repeated ones collapse into the single new value.
    remove(name);
    add(name, std::move(value));
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_fields.removeIf([&](const QPair<QByteArray, QByteArray> &f) { return sameHeaderName(f.first, name); });
}

void HttpHeaders::removeIf(const std::function<bool(const QByteArray &)> &predicate)
{
    m_fields.removeIf([&](const QPair<QByteArray, QByteArray> &f) { return predicate(f.first); });
}

// Gives the first match only; nullopt means there is no such field, while a field with an empty
// value gives an empty array.
std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const auto &f : m_fields) {
        if (sameHeaderName(f.first, name))
            return f.second;
    }
    return std::nullopt;
}

QList<QByteArray> HttpHeaders::values(const QByteArray &name) const
{
    QList<QByteArray> out;
    for (const auto &f : m_fields) {
        if (sameHeaderName(f.first, name))
            out.append(f.second);
    }
    return out;
}

bool HttpHeaders::isValidName(const QByteArray &name)
{
    // The loop below would let an empty name through.
    if (name.isEmpty())
        return false;
    for (char c : name) {
        if (!isTokenChar(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool HttpHeaders::isValidValue(const QByteArray &value)
{
    for (char ch : value) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the control
        // character test below.
        const auto c = static_cast<unsigned char>(ch);
        // Visible characters, space, tab and obs-text; no control characters (CR, LF, NUL, ...).
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- HttpResponse

QCoro::Task<QByteArray> HttpResponse::readAll(qsizetype maxBytes)
{
    QByteArray out;
    while (auto chunk = co_await body.next()) {
        // Checked before joining, so out never grows past the limit. With maxBytes 10 and 6 bytes
        // held, a chunk of 4 still fits and a chunk of 5 throws.
        if (out.size() + chunk->size() > maxBytes) {
            body.cancel();
            throw HttpError(HttpError::Kind::TooLarge,
                            QStringLiteral("The response body is larger than %1 bytes.").arg(maxBytes));
        }
        // The first chunk is moved, so a body that comes in one piece is not copied.
        if (out.isEmpty())
            out = std::move(*chunk);
        else
            out.append(*chunk);
    }
    co_return out;
}

} // namespace velmora
