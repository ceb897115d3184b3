#pragma once

// The response check of the vendors that send error bodies also with status
// 200, and whose other bodies (HTML pages of proxies) are never shown.

#include <QByteArray>

namespace velmora {

// Throws OpenAIError: apiError for an OpenAI error body whatever the status;
// otherwise passes status 200; otherwise httpError with the status and the
// "message" of a flat {"code", "message"} body, or no message. The body text
// itself never becomes the message.
void errorBodyCheck(const QByteArray &body, int statusCode);

} // namespace velmora
