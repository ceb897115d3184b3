/*
 * Turns the outcome of a libcurl transfer into an HttpError: the result code picks the kind, and
 * the host, curl's own text and the system's error text fill in the message. Several codes share
 * one kind, so callers can act on the kind while the numeric curl code travels along in the error.
 * A code without a case of its own becomes Other in the default branch.
 */
#include "Foundation/HttpCurlError.h"

#include "Foundation/CurlLibrary.h"

#include <cerrno>
#include <cstring>

namespace velmora {

HttpError httpErrorFromCurl(int curlCode, const char *errorBuffer, int osErrno, const QString &where,
                            const std::optional<QString> &uploadFailure)
{
    const auto code = CURLcode(curlCode);
    using K = HttpError::Kind;
    // The buffer's text is preferred because it describes this very transfer; with a null or empty
    // buffer the general text for the code stands in.
    const QString detail = QString::fromLocal8Bit(errorBuffer && errorBuffer[0] ? errorBuffer : curl::api().easy_strerror(code));
    // Zero means the system reported no error. The text is lower-cased because it lands in the
    // middle of a sentence: "Could not connect to host:443: connection refused."
    const QString os = osErrno ? QString::fromLocal8Bit(std::strerror(osErrno)).toLower() : QString();
    const int c = int(code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        // Both texts go in through one arg call, which replaces in a single pass, so a percent
        // sequence within them is not taken for a placeholder.
        return {K::Connect, QStringLiteral("Could not find the host %1 (%2).").arg(where, detail), c};
    case CURLE_COULDNT_CONNECT:
        return {K::Connect,
                QStringLiteral("Could not connect to %1: %2.").arg(where, os.isEmpty() ? detail : os), c};
    case CURLE_OPERATION_TIMEDOUT:
        return {K::Timeout, QStringLiteral("The request to %1 timed out (%2).").arg(where, detail), c};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return {K::Tls, QStringLiteral("The secure connection to %1 failed: %2.").arg(where, detail), c};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // The errno changes only the wording; both ways out give the kind Reset.
        if (osErrno == ECONNRESET || osErrno == EPIPE)
            return {K::Reset, QStringLiteral("The connection to %1 was reset by the peer (%2).").arg(where, detail), c};
        return {K::Reset, QStringLiteral("The connection to %1 failed: %2.").arg(where, detail), c};
    case CURLE_PARTIAL_FILE:
        return {K::Reset,
                QStringLiteral("The connection to %1 closed before the whole response arrived (%2).").arg(where, detail),
                c};
    case CURLE_GOT_NOTHING:
        return {K::Reset, QStringLiteral("%1 closed the connection without answering.").arg(where), c};
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return {K::Reset, QStringLiteral("The HTTP/2 stream from %1 was reset (%2).").arg(where, detail), c};
    case CURLE_WRITE_ERROR:
        return {K::Cancelled, QStringLiteral("The request to %1 was cancelled.").arg(where), c};
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
        // Curl reports these codes both for a stopped request and for an upload source that
        // failed. Only uploadFailure tells them apart, so it must be looked at before the request
        // is called cancelled.
        if (uploadFailure)
            return {K::Other, QStringLiteral("The upload to %1 failed: %2").arg(where, *uploadFailure), c};
        return {K::Cancelled, QStringLiteral("The request to %1 was cancelled.").arg(where), c};
    case CURLE_SEND_FAIL_REWIND:
        return {K::Other,
                QStringLiteral("The upload to %1 had to be sent again (a redirect or a retry), but a streamed body cannot start over.")
                    .arg(where),
                c};
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {K::InvalidRequest, QStringLiteral("The request to %1 is not valid: %2.").arg(where, detail), c};
    default:
        return {K::Other, QStringLiteral("The request to %1 failed: %2.").arg(where, detail), c};
    }
}

} // namespace velmora
