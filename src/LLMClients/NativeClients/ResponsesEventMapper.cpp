/*
 * Translates protocol events one at a time and keeps just the state that ties later events to
 * earlier ones. An added function call or web search files its item id with a number, and the
 * events that follow look that number up; text and reasoning events have no lookup and belong to
 * the part opened last, so order matters. The completed, failed and incomplete events mark the
 * answer as closed, which finish checks, so it is to be called after the last event.
 */
#include "LLMClients/NativeClients/ResponsesEventMapper.h"

#include "Foundation/EventStreamError.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

using Event = StreamingEventType;
using Case = ResponseStreamEvent::Case;

void ResponsesEventMapper::map(const ResponseStreamEvent &event)
{
    switch (event.kind) {
    case Case::responseCompleted: {
        m_closed = true;
        const Response &response = event.as<ResponseCompletedEvent>()->response;
        if (response.usage) {
            StreamUsage usage;
            usage.promptTokens = response.usage->inputTokens;
            usage.completionTokens = response.usage->outputTokens;
            // Without a reported total the two counts are added: 12 prompt and 30 completion
            // tokens give 42.
            usage.totalTokens = response.usage->totalTokens.value_or(usage.promptTokens + usage.completionTokens);
            m_sink(Event::usage(std::move(usage)));
        }
        m_sink(Event::done(QStringLiteral("stop")));
        break;
    }
    case Case::responseFailed: {
        m_closed = true;
        const Response &response = event.as<ResponseFailedEvent>()->response;
        // The done event goes out before the throw, so the output shows the reason "error" and
        // then fails. mapReply turns the exception into the failure of its channel.
        m_sink(Event::done(QStringLiteral("error")));
        throw OpenAIError::httpError(0, response.error ? response.error->message
                                                       : QStringLiteral("The response failed."));
    }
    case Case::responseIncomplete:
        // An incomplete answer counts as closed: finish accepts it, and the reason "length" tells
        // it from a full one.
        m_closed = true;
        m_sink(Event::done(QStringLiteral("length")));
        break;
    case Case::outputItemAdded: {
        const OutputItem &item = event.as<OutputItemAddedEvent>()->item;
        if (const auto *function = item.as<FunctionCallOutputItem>()) {
            ToolCall call;
            call.type = QStringLiteral("function");
            call.index = m_nextToolIndex;
            call.id = function->callId;
            call.function.name = function->name;
            call.function.arguments = QString();
            // Filed under the item id, not the call id, because the argument events name the item.
            // The copy has to be stored before the call is moved into the start event.
            m_toolCalls.insert(function->id, {m_nextToolIndex, call});
            m_sink(Event::toolCallStart(m_nextToolIndex, std::move(call)));
            ++m_nextToolIndex;
        } else if (const auto *search = item.as<WebSearchCallOutputItem>()) {
            m_serverTools.insert(search->id, m_nextServerToolIndex);
            m_sink(Event::serverToolUseStart(m_nextServerToolIndex, {search->id, QStringLiteral("web_search"), std::nullopt}));
            ++m_nextServerToolIndex;
        }
        break;
    }
    case Case::contentPartAdded:
        // The first text part takes 0 and leaves the counter at 1, so its deltas and end use 1 - 1
        // = 0. Parts of other types get no start and use up no number.
        if (event.as<ContentPartAddedEvent>()->part.type == u"output_text")
            m_sink(Event::textStart(m_textParts++));
        break;
    case Case::outputTextDelta:
        m_sink(Event::textDelta(event.as<OutputTextDeltaEvent>()->delta, m_textParts - 1));
        break;
    case Case::outputTextDone:
        m_sink(Event::textEnd(m_textParts - 1));
        break;
    case Case::outputTextAnnotationAdded: {
        const Annotation &annotation = event.as<AnnotationAddedEvent>()->annotation;
        // Annotations that are skipped do not advance the counter, so the citation numbers have no
        // gaps.
        if (annotation.type == u"url_citation" && annotation.url)
            m_sink(Event::citation({++m_citations, *annotation.url, annotation.title.value_or(QString())}));
        break;
    }
    case Case::reasoningSummaryPartAdded:
        // Counts downwards: the first part takes -1 and leaves -2, and its deltas and end use -2 +
        // 1 = -1. Negative numbers cannot meet the text indices.
        m_sink(Event::thinkingStart(m_nextThinkingIndex--));
        break;
    case Case::reasoningSummaryTextDelta:
        m_sink(Event::thinkingDelta(event.as<ReasoningSummaryTextDeltaEvent>()->delta, m_nextThinkingIndex + 1));
        break;
    case Case::reasoningSummaryPartDone:
        m_sink(Event::thinkingEnd(m_nextThinkingIndex + 1));
        break;
    case Case::functionCallArgumentsDelta: {
        const auto *delta = event.as<FunctionCallArgsDeltaEvent>();
        // Deltas for an item that was not filed as a function call are dropped.
        if (auto it = m_toolCalls.find(delta->itemId); it != m_toolCalls.end())
            m_sink(Event::toolCallDelta(delta->delta, it->index));
        break;
    }
    case Case::functionCallArgumentsDone: {
        const auto *done = event.as<FunctionCallArgsDoneEvent>();
        if (auto it = m_toolCalls.find(done->itemId); it != m_toolCalls.end()) {
            // What the done event carries replaces what was stored at the start; absent fields
            // keep the stored value.
            if (done->arguments)
                it->call.function.arguments = done->arguments;
            if (done->name)
                it->call.function.name = done->name;
            if (done->callId)
                it->call.id = done->callId;
            m_sink(Event::toolCallEnd(it->index, it->call));
        }
        break;
    }
    case Case::webSearchCallCompleted: {
        const QString &itemId = event.as<WebSearchCallEvent>()->itemId;
        if (auto it = m_serverTools.constFind(itemId); it != m_serverTools.constEnd())
            m_sink(Event::serverToolResult(*it, {itemId, QStringLiteral("web_search_result"), std::nullopt}));
        break;
    }
    case Case::error:
        throw OpenAIError::httpError(0, event.as<ResponseErrorEvent>()->message);
    // These give no event of their own; the ends of texts and calls are taken from outputTextDone
    // and functionCallArgumentsDone.
    case Case::responseCreated:
    case Case::responseInProgress:
    case Case::outputItemDone:
    case Case::contentPartDone:
    case Case::reasoningSummaryTextDone:
    case Case::webSearchCallInProgress:
    case Case::webSearchCallSearching:
    case Case::unknown:
        break;
    }
}

void ResponsesEventMapper::finish() const
{
    if (!m_closed)
        throw EventStreamError::cutOff();
}

} // namespace velmora
