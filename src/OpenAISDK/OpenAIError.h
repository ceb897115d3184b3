#pragma once

// The failure of every OpenAI-style HTTP call: a status with an optional
// message, an OpenAI error body, an unusable endpoint URL, or an operation the
// backend does not offer. message() is the description shown to the user.

#include "Foundation/Error.h"
#include "OpenAISDK/OpenAIErrorResponse.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

class OpenAIError : public Error {
public:
    enum class Kind { HttpError, ApiError, UrlError, Unimplemented };

    static OpenAIError httpError(int statusCode, std::optional<QString> message = std::nullopt);
    static OpenAIError apiError(OpenAIErrorResponse response);
    static OpenAIError urlError();
    // An address whose port is no port: said as the port.
    static OpenAIError urlError(const QString &invalidPort);
    static OpenAIError unimplemented();

    // The error of one failed exchange, from its body and HTTP status (0 when
    // the response was not HTTP): an OpenAI error body gives apiError; a flat
    // body with a message gives httpError with that message; anything else
    // httpError with the body as text (absent when it is not UTF-8).
    OpenAIError(const QByteArray &data, int statusCode);

    Kind kind() const { return m_kind; }
    // httpError: the status and message (urlError: the port that is no
    // port, if that is the fault); 0 and nullopt for the other kinds.
    int statusCode() const { return m_statusCode; }
    const std::optional<QString> &httpMessage() const { return m_httpMessage; }
    // apiError: the body; nullptr for the other kinds.
    const OpenAIErrorResponse *response() const { return m_response ? &*m_response : nullptr; }

    QString description() const;
    QString message() const override { return description(); }

    friend bool operator==(const OpenAIError &a, const OpenAIError &b);

private:
    explicit OpenAIError(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::HttpError;
    int m_statusCode = 0;
    std::optional<QString> m_httpMessage;
    std::optional<OpenAIErrorResponse> m_response;
};

// The registered reason phrase of the common HTTP error statuses, else empty.
QString httpReasonPhrase(int statusCode);

} // namespace velmora
