#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"

#include "Foundation/Json.h"
#include "Foundation/JsonDepth.h"
#include "LLMClients/ChatCompletions/PlainChunkReader.h"
#include "OpenAISDK/RefusedResponse.h"
#include "LLMClients/ChatDelta.h"
#include "OpenAISDK/OpenAIError.h"

#include <QSet>

#include <cstring>

namespace velmora {

namespace {

// Text of a body without data lines, kept in case it is an error.
constexpr qsizetype maxOtherText = refusedBodyLimit;

using Event = StreamingEventType;

// Byte length of the white-space code point (Unicode space separators, line
// and paragraph separators, tab, LF, VT, FF, CR, NEL) that starts at p, else 0.
int spaceAt(const unsigned char *p, const unsigned char *end)
{
    const auto left = end - p;
    if (left <= 0)
        return 0;
    switch (p[0]) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return 1;
    case 0xC2:
        return left >= 2 && (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;
    case 0xE1:
        return left >= 3 && p[1] == 0x9A && p[2] == 0x80 ? 3 : 0;
    case 0xE2:
        if (left < 3)
            return 0;
        if (p[1] == 0x80 && ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF))
            return 3;
        return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0;
    case 0xE3:
        return left >= 3 && p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;
    default:
        return 0;
    }
}

// The same for a code point that ends at end.
int spaceBefore(const unsigned char *begin, const unsigned char *end)
{
    for (int n = 1; n <= 3; ++n) {
        if (end - begin < n)
            break;
        if (spaceAt(end - n, end) == n)
            return n;
    }
    return 0;
}

bool asciiSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

[[gnu::hot]] QByteArrayView trimmed(QByteArrayView line)
{
    auto *begin = reinterpret_cast<const unsigned char *>(line.data());
    auto *end = begin + line.size();
    // An ASCII byte is told apart here; only a multibyte one needs the table
    // (and no multibyte space ends in an ASCII byte).
    while (begin != end) {
        if (*begin < 0x80) {
            if (!asciiSpace(*begin))
                break;
            ++begin;
        } else if (const int n = spaceAt(begin, end)) {
            begin += n;
        } else {
            break;
        }
    }
    while (end != begin) {
        if (end[-1] < 0x80) {
            if (!asciiSpace(end[-1]))
                break;
            --end;
        } else if (const int n = spaceBefore(begin, end)) {
            end -= n;
        } else {
            break;
        }
    }
    return QByteArrayView(reinterpret_cast<const char *>(begin), end - begin);
}

// "created" and "model" are bookkeeping nobody reads: a chunk that lacks them,
// or carries them in another form, is still read.
void fillBookkeeping(OrderedJson &chunk)
{
    if (!chunk.is_object())
        return;
    auto created = chunk.find("created");
    if (created == chunk.end() || !created->is_number_integer())
        chunk["created"] = 0;
    auto model = chunk.find("model");
    if (model == chunk.end() || !model->is_string())
        chunk["model"] = "";
}

} // namespace

std::int64_t ChatCompletionsStreamParser::ToolCallNumbering::assign(const std::optional<std::int64_t> &index)
{
    std::int64_t number = index.value_or(m_taken.size());
    if (index && m_taken.contains(number))
        number = m_taken.size();
    while (m_taken.contains(number))
        ++number;
    m_taken.append(number);
    return number;
}

ChatCompletionsStreamParser::ChatCompletionsStreamParser(Sink sink, qsizetype maxReplyCharacters)
    : m_sink(std::move(sink), maxReplyCharacters)
{
}

std::optional<ChatDelta> decodeChunkPayload(QByteArrayView payload)
{
    OrderedJson value;
    try {
        value = json::parseOrdered(std::string_view(payload.data(), size_t(payload.size())));
    } catch (const JsonNestingError &) {
        throw; // no chunk at all: the reply fails with it
    } catch (const DecodingError &) {
        return std::nullopt; // a keep-alive, half a chunk: nothing to read
    }
    if (value.is_object() && value.contains("error")) {
        try {
            OpenAIErrorResponse response = OpenAIErrorResponse::fromJson(Json(value));
            response.raw = payload.first(std::min(payload.size(), refusedBodyLimit)).toByteArray();
            throw OpenAIError::apiError(std::move(response));
        } catch (const DecodingError &) {
            // An error member without a message is no error body; try it as a chunk.
        }
    }
    fillBookkeeping(value);
    try {
        return ChatDelta::fromJson(value, KeyStyle::SnakeCase);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

[[gnu::hot]] bool ChatCompletionsStreamParser::consumeLine(QByteArrayView line)
{
    const QByteArrayView text = trimmed(line);
    // Compared here: QByteArrayView::startsWith() is a call into Qt, at every line.
    if (text.size() < 5 || std::memcmp(text.data(), "data:", 5) != 0) {
        if (!m_sawDataLine && m_otherText.size() < maxOtherText)
            m_otherText.append(text.first(std::min(text.size(), maxOtherText - m_otherText.size())));
        return false;
    }
    if (!m_sawDataLine) {
        m_sawDataLine = true;
        m_otherText = QByteArray();
    }
    const QByteArrayView payload = text.sliced(5);
    // The end marker first: the quick chunk reader gives up on anything that
    // is not a plain chunk by throwing, and a process's first throw costs
    // milliseconds (the unwinder reads the executable's unwind tables), all
    // in the frame in which a reply ends.
    if (trimmed(payload) == "[DONE]") {
        m_complete = true;
        return true;
    }
    if (const PlainChunk *plain = m_plainChunks.read(payload)) {
        handleChunk(*plain);
        return true;
    }
    if (std::optional<ChatDelta> chunk = decodeChunkPayload(payload))
        handleChunk(*chunk);
    return true;
}

[[gnu::hot]] void ChatCompletionsStreamParser::emitText(const QString &text)
{
    if (!m_textStarted)
        m_sink(Event::textStart(0));
    m_sink(Event::textDelta(text, 0));
    m_textStarted = true;
}

void ChatCompletionsStreamParser::emitReasoning(const QString &reasoning)
{
    if (!m_thinkingStarted)
        m_sink(Event::thinkingStart(-1));
    m_sink(Event::thinkingDelta(reasoning, -1));
    m_thinkingStarted = true;
}

void ChatCompletionsStreamParser::handleChunk(ChatDelta &chunk)
{
    ChatDelta::DeltaChoice *choice = chunk.choices && !chunk.choices->isEmpty() ? &chunk.choices->first() : nullptr;
    if (choice && choice->delta)
        handleDelta(*choice->delta);
    if (chunk.usage)
        m_sink(Event::usage(std::move(*chunk.usage)));
    if (choice && choice->finishReason)
        handleFinish(std::move(*choice->finishReason));
}

// The chunk stays the reader's: the next chunk of the same shape is read into it.
[[gnu::hot]] void ChatCompletionsStreamParser::handleChunk(const PlainChunk &chunk)
{
    if (chunk.delta)
        handleTexts(*chunk.delta);
    if (chunk.finishReason)
        handleFinish(*chunk.finishReason);
}

void ChatCompletionsStreamParser::handleDelta(ChatDelta::Delta &delta)
{
    handleTexts(delta);
    if (delta.toolCalls)
        handleToolCalls(*delta.toolCalls);
    if (delta.quote) {
        for (auto &quote : *delta.quote)
            m_sink(Event::citation(std::move(quote)));
    }
    if (delta.annotations) {
        for (auto &quote : quotesFromAnnotations(*delta.annotations))
            m_sink(Event::citation(std::move(quote)));
    }
}

[[gnu::hot]] void ChatCompletionsStreamParser::handleTexts(const ChatDelta::Delta &delta)
{
    if (delta.content) {
        const auto split = m_thinkTagProcessor.process(*delta.content);
        if (!split.content.isEmpty())
            emitText(split.content);
        if (!split.reasoning.isEmpty())
            emitReasoning(split.reasoning);
    }
    if (delta.reasoningContent && !delta.reasoningContent->isEmpty())
        emitReasoning(*delta.reasoningContent);
    if (delta.reasoning && !delta.reasoning->isEmpty())
        emitReasoning(*delta.reasoning);
}

void ChatCompletionsStreamParser::handleFinish(QString reason)
{
    if (m_thinkingStarted)
        m_sink(Event::thinkingEnd(-1));
    if (m_textStarted)
        m_sink(Event::textEnd(0));
    m_lastFinishReason = reason;
    m_complete = true;
    m_sink(Event::done(std::move(reason)));
    m_toolCalls.clear();
    m_numbering.clear();
}

void ChatCompletionsStreamParser::handleToolCalls(QList<ToolCall> &fragments)
{
    for (auto &fragment : fragments) {
        // Ids decide only when both sides have one; otherwise the index does,
        // so parallel calls without ids stay apart.
        const KnownCall *known = nullptr;
        for (const auto &call : m_toolCalls) {
            const bool match = call.id && fragment.id ? *call.id == *fragment.id : call.index == fragment.index;
            if (match) {
                known = &call;
                break;
            }
        }
        if (!known) {
            const std::int64_t contentIndex = m_numbering.assign(fragment.index);
            m_toolCalls.append({fragment.id, fragment.index, contentIndex});
            // The reducer finds a call's later fragments by its index.
            fragment.index = contentIndex;
            m_sink(Event::toolCallStart(contentIndex, std::move(fragment)));
        } else if (fragment.function.arguments) {
            m_sink(Event::toolCallDelta(std::move(*fragment.function.arguments), known->contentIndex));
        }
    }
}

void ChatCompletionsStreamParser::finish()
{
    if (!m_sawDataLine && !m_otherText.isEmpty()) {
        if (auto error = errorInReplyBody(m_otherText))
            throw *error;
    }
    // A reply held whole (it came in one piece) has its think block split off here.
    const auto held = m_thinkTagProcessor.flush();
    if (!held.reasoning.isEmpty())
        emitReasoning(held.reasoning);
    if (!held.content.isEmpty())
        emitText(held.content);
    // What came is kept, but a reply without its end is no complete reply.
    if (!m_complete)
        throw EventStreamError::cutOff();
    // The closing done keeps the provider's reason when it gave one earlier
    // ("length" must not turn into "stop").
    if (!held.reasoning.isEmpty() || !held.content.isEmpty())
        m_sink(Event::done(m_lastFinishReason.value_or(QStringLiteral("stop"))));
}

QList<MessageQuote> quotesFromAnnotations(const QList<MessageAnnotation> &annotations)
{
    QList<MessageQuote> quotes;
    QSet<MessageAnnotation> seen;
    std::int64_t position = 0;
    for (const auto &annotation : annotations) {
        if (seen.contains(annotation))
            continue;
        seen.insert(annotation);
        ++position;
        if (annotation.urlCitation && annotation.urlCitation->url)
            quotes.append({position, *annotation.urlCitation->url, annotation.urlCitation->title.value_or(QString())});
    }
    return quotes;
}

std::optional<OpenAIError> errorInReplyBody(QByteArrayView body)
{
    Json value;
    try {
        value = json::parse(std::string_view(body.data(), size_t(body.size())));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    try {
        return OpenAIError::apiError(OpenAIErrorResponse::fromJson(value));
    } catch (const DecodingError &) {
    }
    if (value.contains("choices"))
        return std::nullopt;
    try {
        auto flat = GeneralHttpError::fromJson(value);
        if (flat.message)
            return OpenAIError::httpError(200, std::move(flat.message));
    } catch (const DecodingError &) {
    }
    return std::nullopt;
}

} // namespace velmora
