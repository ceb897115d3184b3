/*
 * Both readers append pieces to one buffer through the same bounded step until the source ends or
 * the limit is reached, then shape the line breaks last, so removed breaks still count towards the
 * limit.
 */
#include "OpenAISDK/RefusedResponse.h"

namespace velmora {

namespace {

// Drops an incomplete UTF-8 sequence at the end, left by the cut.
void cutToWholeCharacters(QByteArray &bytes)
{
    qsizetype lead = bytes.size();
    int continuation = 0;
    // At most three steps back, as a UTF-8 character has no more continuation bytes.
    while (lead > 0 && continuation < 3 && (uchar(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0)
        return;
    const uchar first = uchar(bytes[lead - 1]);
    const int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    // A tail of E2 82 has one continuation byte where E2 needs two, so both go; E2 82 AC stays.
    if (length > 1 && continuation + 1 < length)
        bytes.truncate(lead - 1);
}

// Takes one piece; true once enough is kept.
bool keepRefused(QByteArray &body, QByteArrayView piece)
{
    body.append(piece);
    if (body.size() < refusedBodyLimit)
        return false;
    // The last piece may overshoot the limit.
    body.truncate(refusedBodyLimit);
    cutToWholeCharacters(body);
    return true;
}

void shapeRefused(QByteArray &body, RefusedBodyForm form)
{
    if (form == RefusedBodyForm::JoinedLines)
        body.removeIf([](char c) { return c == '\n' || c == '\r'; });
}

} // namespace

// The response is taken by value so that it outlives each suspension.
QCoro::Task<QByteArray> readRefusedBody(HttpResponse response, RefusedBodyForm form)
{
    QByteArray body;
    while (std::optional<QByteArray> chunk = co_await response.body.next()) {
        if (keepRefused(body, *chunk))
            break;
    }
    shapeRefused(body, form);
    co_return body;
}

QByteArray readRefusedBody(DirectHttpExchange &exchange, RefusedBodyForm form)
{
    QByteArray body;
    while (const std::optional<QByteArrayView> piece = exchange.next()) {
        if (keepRefused(body, *piece))
            break;
    }
    shapeRefused(body, form);
    return body;
}

} // namespace velmora
