/*
 * Gathers a refused body chunk by chunk up to the limit, mends the cut end, and then removes line
 * breaks if asked.
 */
#include "OpenAISDK/RefusedResponse.h"

namespace velmora {

namespace {

// Drops an incomplete UTF-8 sequence at the end, left by the cut.
void cutToWholeCharacters(QByteArray &bytes)
{
    qsizetype lead = bytes.size();
    int continuation = 0;
    while (lead > 0 && continuation < 3 && (uchar(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0)
        return;
    const uchar first = uchar(bytes[lead - 1]);
    const int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    // A tail of E2 82 has one continuation byte after a three-byte lead: 1 + 1 < 3, so both bytes
    // go.
    if (length > 1 && continuation + 1 < length)
        bytes.truncate(lead - 1);
}

} // namespace

QCoro::Task<QByteArray> readRefusedBody(HttpResponse response, RefusedBodyForm form)
{
    QByteArray body;
    bool cut = false;
    while (true) {
        std::optional<QByteArray> chunk = co_await response.body.next();
        if (!chunk)
            break;
        body.append(*chunk);
        // A body of exactly the limit also counts as cut, so the end of the stream is not awaited.
        if (body.size() >= refusedBodyLimit) {
            cut = true;
            body.truncate(refusedBodyLimit);
            break;
        }
    }
    if (cut)
        cutToWholeCharacters(body);
    if (form == RefusedBodyForm::JoinedLines)
        body.removeIf([](char c) { return c == '\n' || c == '\r'; });
    co_return body;
}

} // namespace velmora
