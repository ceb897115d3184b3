/*
 * Builds each kind of catalogue error with its message, through the private constructor that takes
 * only kind and text.
 */
#include "ModelCard/ModelCardError.h"

namespace velmora::modelcard {

ModelCardError ModelCardError::httpError(int statusCode)
{
    ModelCardError e(Kind::httpError, QStringLiteral("HTTP error with status code: %1").arg(statusCode));
    // Set afterwards because the constructor does not take it; for the other kinds statusCode()
    // stays empty.
    e.m_status = statusCode;
    return e;
}

ModelCardError ModelCardError::decodingError(const QString &decoderDescription)
{
    return ModelCardError(Kind::decodingError, QStringLiteral("Failed to decode response: ") + decoderDescription);
}

ModelCardError ModelCardError::fileNotFound(const QString &path)
{
    ModelCardError e(Kind::fileNotFound, QStringLiteral("File not found: ") + path);
    // Kept apart from the message so that callers need not parse the path out of it.
    e.m_path = path;
    return e;
}

ModelCardError ModelCardError::invalidResponse()
{
    return ModelCardError(Kind::invalidResponse, QStringLiteral("Invalid response from server"));
}

} // namespace velmora::modelcard
