/*
 * Turns an event's name and data into a typed ResponseStreamEvent. decode finds the name in the
 * names table and uses its index as the Case; for cases that carry a record, make parses the data
 * and passes it to that record's fromJson. The readers share one pattern: required and optional
 * pull members out by key, and sequence adds the optional event number. The table and the Case
 * enumeration run in parallel, so an entry added, removed or moved in one must be matched in the
 * other. eventName uses the same table in the opposite direction.
 */
#include "OpenAISDK/ResponseStreamEvent.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"

#include <array>

namespace velmora {

using sdk::optional;
using sdk::required;

namespace {

// Missing or null gives nullopt, but a present value of another type still throws and fails the
// whole event.
std::optional<std::int64_t> sequence(const Json &v)
{
    return optional<std::int64_t>(v, "sequence_number");
}

// The names of the cases, in their order (unknown has none).
constexpr std::array<const char16_t *, 23> names = {
    u"response.created",
    u"response.completed",
    u"response.failed",
    u"response.incomplete",
    u"response.output_item.added",
    u"response.output_item.done",
    u"response.content_part.added",
    u"response.content_part.done",
    u"response.output_text.delta",
    u"response.output_text.done",
    u"response.output_text.annotation.added",
    u"response.reasoning_summary_part.added",
    u"response.reasoning_summary_text.delta",
    u"response.reasoning_summary_text.done",
    u"response.reasoning_summary_part.done",
    u"response.function_call_arguments.delta",
    u"response.function_call_arguments.done",
    u"response.web_search_call.in_progress",
    u"response.web_search_call.searching",
    u"response.web_search_call.completed",
    u"error",
    u"",
    u"response.in_progress",
};

using Case = ResponseStreamEvent::Case;

// The length is passed on, so data need not end in a null byte. kind comes in separately because
// several cases share a Record, which must be one of Payload's alternatives.
template<typename Record>
ResponseStreamEvent make(Case kind, QByteArrayView data)
{
    return {kind, Record::fromJson(json::parse(std::string_view(data.data(), size_t(data.size()))))};
}

} // namespace

namespace detail {

// Braced initialisers run left to right, so when several members are bad, the error names the
// first one listed. The same holds for the readers below.
template<int Tag>
LifecycleEvent<Tag> LifecycleEvent<Tag>::fromJson(const Json &v)
{
    return {required<Response>(v, "response"), sequence(v)};
}

// Data with output_index 2, an item and no sequence_number gives outputIndex 2 and an absent
// sequenceNumber.
template<int Tag>
ItemEvent<Tag> ItemEvent<Tag>::fromJson(const Json &v)
{
    return {required<std::int64_t>(v, "output_index"), required<OutputItem>(v, "item"), sequence(v)};
}

// The two indexes have the same type and are filled by position: swapping them here or in the
// struct would still compile but mix them up.
template<int Tag>
PartEvent<Tag> PartEvent<Tag>::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"),
            required<std::int64_t>(v, "content_index"), required<ResponseContentPart>(v, "part"), sequence(v)};
}

// Unlike PartEvent, this reads its second index from summary_index, so data carrying only
// content_index fails.
template<int Tag>
SummaryPartEvent<Tag> SummaryPartEvent<Tag>::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"),
            required<std::int64_t>(v, "summary_index"), required<ReasoningSummary>(v, "part"), sequence(v)};
}

// The template readers are defined in this source file, so other files can link only to the tags
// instantiated here. A new alias with a new tag needs its own line.
template struct LifecycleEvent<0>;
template struct LifecycleEvent<1>;
template struct LifecycleEvent<2>;
template struct ItemEvent<0>;
template struct ItemEvent<1>;
template struct PartEvent<0>;
template struct PartEvent<1>;
template struct SummaryPartEvent<0>;
template struct SummaryPartEvent<1>;

} // namespace detail

// The members are read from the top level of the data, not from a nested error object. Only
// message must be there.
ResponseErrorEvent ResponseErrorEvent::fromJson(const Json &v)
{
    return {optional<QString>(v, "code"), required<QString>(v, "message"), sequence(v)};
}

OutputTextDeltaEvent OutputTextDeltaEvent::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"),
            required<std::int64_t>(v, "content_index"), required<QString>(v, "delta"), sequence(v)};
}

// The string is under "text" here and under "delta" in OutputTextDeltaEvent, so the two readers
// are not interchangeable.
OutputTextDoneEvent OutputTextDoneEvent::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"),
            required<std::int64_t>(v, "content_index"), required<QString>(v, "text"), sequence(v)};
}

// All three indexes are required, and their order here must follow the struct.
AnnotationAddedEvent AnnotationAddedEvent::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"),
            required<std::int64_t>(v, "output_index"),
            required<std::int64_t>(v, "content_index"),
            required<std::int64_t>(v, "annotation_index"),
            required<Annotation>(v, "annotation"),
            sequence(v)};
}

ReasoningSummaryTextDeltaEvent ReasoningSummaryTextDeltaEvent::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"),
            required<std::int64_t>(v, "summary_index"), required<QString>(v, "delta"), sequence(v)};
}

ReasoningSummaryTextDoneEvent ReasoningSummaryTextDoneEvent::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"),
            required<std::int64_t>(v, "summary_index"), required<QString>(v, "text"), sequence(v)};
}

// The delta is kept as text, since a fragment of JSON arguments need not be valid JSON by itself.
FunctionCallArgsDeltaEvent FunctionCallArgsDeltaEvent::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"), required<QString>(v, "delta"),
            sequence(v)};
}

// name, arguments and call_id may each be missing without failing the event, so callers must check
// them before use. They share a type, which makes their order here matter.
FunctionCallArgsDoneEvent FunctionCallArgsDoneEvent::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"), optional<QString>(v, "name"),
            optional<QString>(v, "arguments"), optional<QString>(v, "call_id"),        sequence(v)};
}

WebSearchCallEvent WebSearchCallEvent::fromJson(const Json &v)
{
    return {required<QString>(v, "item_id"), required<std::int64_t>(v, "output_index"), sequence(v)};
}

QString ResponseStreamEvent::eventName(Case kind)
{
    // The enumerator's value is the table index, so kind must be one of the declared cases.
    return QString::fromUtf16(names[size_t(kind)]);
}

ResponseStreamEvent ResponseStreamEvent::decode(QStringView type, QByteArrayView data)
{
    size_t index = 0;
    // The comparison is exact and case-sensitive. "response.output_text.delta" stops at index 8,
    // which is Case::outputTextDelta; a name found nowhere runs to 23, the table's size. The slot
    // of unknown is passed over because it stands for no wire name.
    while (index < names.size() && (index == size_t(Case::unknown) || type != QStringView(names[index])))
        ++index;
    if (index == names.size())
        return {Case::unknown, type.toString()};
    const Case kind = Case(index);
    switch (kind) {
    case Case::responseInProgress:
        return {Case::responseInProgress, std::monostate{}};
    case Case::responseCreated:
        return make<ResponseCreatedEvent>(kind, data);
    // Both cases carry a ResponseCompletedEvent; kind is what tells a finished response from an
    // incomplete one.
    case Case::responseCompleted:
    case Case::responseIncomplete:
        return make<ResponseCompletedEvent>(kind, data);
    case Case::responseFailed:
        return make<ResponseFailedEvent>(kind, data);
    case Case::outputItemAdded:
        return make<OutputItemAddedEvent>(kind, data);
    case Case::outputItemDone:
        return make<OutputItemDoneEvent>(kind, data);
    case Case::contentPartAdded:
        return make<ContentPartAddedEvent>(kind, data);
    case Case::contentPartDone:
        return make<ContentPartDoneEvent>(kind, data);
    case Case::outputTextDelta:
        return make<OutputTextDeltaEvent>(kind, data);
    case Case::outputTextDone:
        return make<OutputTextDoneEvent>(kind, data);
    case Case::outputTextAnnotationAdded:
        return make<AnnotationAddedEvent>(kind, data);
    case Case::reasoningSummaryPartAdded:
        return make<ReasoningSummaryPartAddedEvent>(kind, data);
    case Case::reasoningSummaryTextDelta:
        return make<ReasoningSummaryTextDeltaEvent>(kind, data);
    case Case::reasoningSummaryTextDone:
        return make<ReasoningSummaryTextDoneEvent>(kind, data);
    case Case::reasoningSummaryPartDone:
        return make<ReasoningSummaryPartDoneEvent>(kind, data);
    case Case::functionCallArgumentsDelta:
        return make<FunctionCallArgsDeltaEvent>(kind, data);
    case Case::functionCallArgumentsDone:
        return make<FunctionCallArgsDoneEvent>(kind, data);
    case Case::webSearchCallInProgress:
    case Case::webSearchCallSearching:
    case Case::webSearchCallCompleted:
        return make<WebSearchCallEvent>(kind, data);
    case Case::error:
        return make<ResponseErrorEvent>(kind, data);
    // The scan above skips this slot. Listing it keeps the switch free of a default, so a compiler
    // can point out a case that was forgotten.
    case Case::unknown:
        break;
    }
    return {Case::unknown, type.toString()};
}

} // namespace velmora
