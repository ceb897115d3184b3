#pragma once

// The body of a response that is not accepted, as the response checks see it.
// Only a bounded beginning of it is read and kept: a misconfigured endpoint can
// answer with megabytes of HTML, and the text ends up in an alert.

#include "Foundation/DirectHttpExchange.h"
#include "Foundation/HttpClient.h"

#include <QByteArray>

namespace velmora {

enum class RefusedBodyForm {
    AsReceived,
    // The body's lines put end to end: every line break removed.
    JoinedLines,
};

// Bytes kept of a refused body; the rest is never read and the transfer is dropped.
inline constexpr qsizetype refusedBodyLimit = 16 * 1024;

// Reads up to refusedBodyLimit bytes, cut back to whole UTF-8 characters.
// Throws the transfer's error when reading fails.
QCoro::Task<QByteArray> readRefusedBody(HttpResponse response, RefusedBodyForm form);
// The same from an exchange read on the calling thread.
QByteArray readRefusedBody(DirectHttpExchange &exchange, RefusedBodyForm form);

} // namespace velmora
