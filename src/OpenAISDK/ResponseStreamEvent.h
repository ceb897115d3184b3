/*
 * Models a decoded event as a kind and a payload variant, together with the records that payload
 * can hold. A caller gives decode the event's name and data, looks at kind, and fetches the
 * matching record with as. Some kinds share a record type, so the payload type alone does not
 * always identify the event. The records are plain values, compared member by member. Their
 * fromJson functions fill them by position, so the order of fields here is part of the contract
 * with those readers.
 */
#pragma once

// One server-sent event of a streamed Responses answer, typed by its event
// name alone (the data's own "type" member is never read). Names this SDK
// does not model become unknown, and "response.in_progress" carries nothing;
// neither reads its data.

#include "OpenAISDK/ResponsesResponse.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <variant>

namespace velmora {

namespace detail {
// Records that share their fields are still distinct types, told apart by Tag.
template<int Tag>
struct LifecycleEvent {
    // Required: lifecycle data without a response object does not decode.
    Response response;
    // Absent when the data has no number or a null one, so code that orders events by it needs a
    // fallback.
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const LifecycleEvent &, const LifecycleEvent &) = default;
    // Defined outside this header and instantiated there for tags 0 to 2. Another tag needs an
    // instantiation too, or its users will not link.
    static LifecycleEvent fromJson(const Json &value);
};
// Used for an item's added and done events, which have the same fields; the tag keeps them
// separate alternatives in Payload.
template<int Tag>
struct ItemEvent {
    // The 0 applies to a record built by hand. Reading requires the key, so a 0 after decoding
    // came from the data.
    std::int64_t outputIndex = 0;
    OutputItem item;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const ItemEvent &, const ItemEvent &) = default;
    static ItemEvent fromJson(const Json &value);
};
// Locates a part by item, output index and content index, all of them required when read.
template<int Tag>
struct PartEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::int64_t contentIndex = 0;
    ResponseContentPart part;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const PartEvent &, const PartEvent &) = default;
    static PartEvent fromJson(const Json &value);
};
// The counterpart of PartEvent for reasoning summaries: it counts by summaryIndex and holds a
// ReasoningSummary.
template<int Tag>
struct SummaryPartEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::int64_t summaryIndex = 0;
    ReasoningSummary part;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const SummaryPartEvent &, const SummaryPartEvent &) = default;
    static SummaryPartEvent fromJson(const Json &value);
};
} // namespace detail

using ResponseCreatedEvent = detail::LifecycleEvent<0>;
using ResponseCompletedEvent = detail::LifecycleEvent<1>;
using ResponseFailedEvent = detail::LifecycleEvent<2>;
using OutputItemAddedEvent = detail::ItemEvent<0>;
using OutputItemDoneEvent = detail::ItemEvent<1>;
using ContentPartAddedEvent = detail::PartEvent<0>;
using ContentPartDoneEvent = detail::PartEvent<1>;
using ReasoningSummaryPartAddedEvent = detail::SummaryPartEvent<0>;
using ReasoningSummaryPartDoneEvent = detail::SummaryPartEvent<1>;

struct ResponseErrorEvent {
    // May be absent even in a valid error event, so handling must not depend on it; message is
    // always present after decoding.
    std::optional<QString> code;
    QString message;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const ResponseErrorEvent &, const ResponseErrorEvent &) = default;
    static ResponseErrorEvent fromJson(const Json &value);
};

// One piece of output text. Pieces that belong together carry the same itemId, outputIndex and
// contentIndex.
struct OutputTextDeltaEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::int64_t contentIndex = 0;
    QString delta;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const OutputTextDeltaEvent &, const OutputTextDeltaEvent &) = default;
    static OutputTextDeltaEvent fromJson(const Json &value);
};

// Has the same location fields as OutputTextDeltaEvent, so a done text can be matched to its
// deltas.
struct OutputTextDoneEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::int64_t contentIndex = 0;
    QString text;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const OutputTextDoneEvent &, const OutputTextDoneEvent &) = default;
    static OutputTextDoneEvent fromJson(const Json &value);
};

struct AnnotationAddedEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::int64_t contentIndex = 0;
    // A third index beside outputIndex and contentIndex, since one content part can have several
    // annotations.
    std::int64_t annotationIndex = 0;
    Annotation annotation;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const AnnotationAddedEvent &, const AnnotationAddedEvent &) = default;
    static AnnotationAddedEvent fromJson(const Json &value);
};

// Matched to its summary by summaryIndex; there is no contentIndex here.
struct ReasoningSummaryTextDeltaEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::int64_t summaryIndex = 0;
    QString delta;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const ReasoningSummaryTextDeltaEvent &, const ReasoningSummaryTextDeltaEvent &) = default;
    static ReasoningSummaryTextDeltaEvent fromJson(const Json &value);
};

struct ReasoningSummaryTextDoneEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::int64_t summaryIndex = 0;
    QString text;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const ReasoningSummaryTextDoneEvent &, const ReasoningSummaryTextDoneEvent &) = default;
    static ReasoningSummaryTextDoneEvent fromJson(const Json &value);
};

struct FunctionCallArgsDeltaEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    // A fragment of the arguments' JSON text; join the fragments before parsing.
    QString delta;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const FunctionCallArgsDeltaEvent &, const FunctionCallArgsDeltaEvent &) = default;
    static FunctionCallArgsDeltaEvent fromJson(const Json &value);
};

// Only the item's id and output index are certain after decoding. A caller that lacks name,
// arguments or callId here has to get them from elsewhere, such as the item events or the deltas.
struct FunctionCallArgsDoneEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::optional<QString> name;
    std::optional<QString> arguments;
    std::optional<QString> callId;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const FunctionCallArgsDoneEvent &, const FunctionCallArgsDoneEvent &) = default;
    static FunctionCallArgsDoneEvent fromJson(const Json &value);
};

// Serves three kinds: in progress, searching and completed. The record does not say which, so read
// the event's kind.
struct WebSearchCallEvent {
    QString itemId;
    std::int64_t outputIndex = 0;
    std::optional<std::int64_t> sequenceNumber;
    friend bool operator==(const WebSearchCallEvent &, const WebSearchCallEvent &) = default;
    static WebSearchCallEvent fromJson(const Json &value);
};

struct ResponseStreamEvent {
    // Each value is an index into the table of event names, so the order must match that table.
    // That is why responseInProgress stands after unknown: its name is the table's last entry,
    // index 22.
    enum class Case {
        responseCreated, responseCompleted, responseFailed, responseIncomplete, outputItemAdded, outputItemDone,
        contentPartAdded, contentPartDone, outputTextDelta, outputTextDone, outputTextAnnotationAdded,
        reasoningSummaryPartAdded, reasoningSummaryTextDelta, reasoningSummaryTextDone, reasoningSummaryPartDone,
        functionCallArgumentsDelta, functionCallArgumentsDone, webSearchCallInProgress, webSearchCallSearching,
        webSearchCallCompleted, error, unknown, responseInProgress
    };
    // unknown carries the event name (a QString); responseInProgress nothing.
    using Payload = std::variant<std::monostate, QString, ResponseCreatedEvent, ResponseCompletedEvent,
                                 ResponseFailedEvent, OutputItemAddedEvent, OutputItemDoneEvent, ContentPartAddedEvent,
                                 ContentPartDoneEvent, OutputTextDeltaEvent, OutputTextDoneEvent, AnnotationAddedEvent,
                                 ReasoningSummaryPartAddedEvent, ReasoningSummaryTextDeltaEvent,
                                 ReasoningSummaryTextDoneEvent, ReasoningSummaryPartDoneEvent,
                                 FunctionCallArgsDeltaEvent, FunctionCallArgsDoneEvent, WebSearchCallEvent,
                                 ResponseErrorEvent>;

    // This default agrees with the payload's own default, std::monostate, so a default-constructed
    // event equals a decoded "response.in_progress".
    Case kind = Case::responseInProgress;
    Payload payload;

    // Gives nullptr when the payload holds another type. The pointer refers into this event, so it
    // must not outlive the event or a change of its payload. T must be one of Payload's
    // alternatives and occur there once, which is why records with equal fields need different
    // tags. as<ResponseCompletedEvent>() also succeeds for responseIncomplete.
    template<typename T>
    const T *as() const
    {
        return std::get_if<T>(&payload);
    }
    // The name of an unknown event; nullptr for the others.
    const QString *unknownName() const { return kind == Case::unknown ? std::get_if<QString>(&payload) : nullptr; }

    // Compares kind as well as payload: two web search events with equal fields but different
    // kinds are not equal.
    friend bool operator==(const ResponseStreamEvent &, const ResponseStreamEvent &) = default;

    // One event from its name and data (UTF-8 JSON; invalid bytes are read as
    // U+FFFD). The name alone picks the record; the data of a modelled name
    // that does not read as its record throws DecodingError.
    static ResponseStreamEvent decode(QStringView type, QByteArrayView data);
    // The name of a case ("response.output_text.delta"); empty for unknown.
    static QString eventName(Case kind);
};

} // namespace velmora
