/*
 * Converts messages and their content blocks between structs and the protocol's JSON. Reading a
 * message passes each array element to claudeContentFromJson, which tries one block kind after
 * another until one decodes. Writing visits the variant and lets the block it holds write itself.
 * Input of the wrong shape ends in a DecodingError, and members are written in the order in which
 * they are assigned.
 */
#include "ClaudeSDK/ClaudeMessage.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"

#include <QCoreApplication>

namespace velmora {

using sdk::required;

namespace {

template<typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Turns a decoding failure into nullopt so that the next kind can be tried; other exceptions pass
// through.
template<typename T>
std::optional<T> attempt(const OrderedJson &value)
{
    try {
        return T::fromJson(value);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

} // namespace

ClaudeImageSource ClaudeImageSource::fromJson(const OrderedJson &v)
{
    return {required<QString>(v, "type"), required<QString>(v, "media_type"), required<QString>(v, "data")};
}

OrderedJson ClaudeImageSource::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["media_type"] = mediaType;
    out["data"] = data;
    return out;
}

// The "type" on the wire is not looked at: an object with a string "text" is read as a text block,
// and type is set to the fixed name.
ClaudeTextContent ClaudeTextContent::fromJson(const OrderedJson &v)
{
    return {QStringLiteral("text"), required<QString>(v, "text")};
}

OrderedJson ClaudeTextContent::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["text"] = text;
    return out;
}

// Accepts whatever string "type" holds, so the shape alone decides.
ClaudeImageContent ClaudeImageContent::fromJson(const OrderedJson &v)
{
    return {required<QString>(v, "type"), required<ClaudeImageSource>(v, "source")};
}

OrderedJson ClaudeImageContent::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["source"] = source.toJson();
    return out;
}

ClaudeDocumentContent ClaudeDocumentContent::fromJson(const OrderedJson &v)
{
    const QString type = required<QString>(v, "type");
    // Images have the same members, so this check is what sends them on to the next kind in
    // claudeContentFromJson.
    if (type != u"document")
        throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("type"),
                            QCoreApplication::translate("ClaudeMessage", "type is not document"));
    return {type, required<ClaudeImageSource>(v, "source")};
}

OrderedJson ClaudeDocumentContent::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["source"] = source.toJson();
    return out;
}

// "content" must be a string here; a result whose content is an array of blocks does not decode.
ClaudeToolResultContent ClaudeToolResultContent::fromJson(const OrderedJson &v)
{
    return {QStringLiteral("tool_result"), required<QString>(v, "tool_use_id"), required<QString>(v, "content")};
}

OrderedJson ClaudeToolResultContent::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["tool_use_id"] = tool_use_id;
    out["content"] = content;
    return out;
}

ClaudeToolUseContent ClaudeToolUseContent::fromJson(const OrderedJson &v)
{
    // Must come before the key check: contains is simply false on a non-object, which would then
    // be reported as a missing key.
    sdk::requireObject(v);
    // Checked by hand so that a missing "input" is a DecodingError rather than the JSON library's
    // own exception from at().
    if (!v.contains("input"))
        throw DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("input"),
                            QStringLiteral("No value associated with key \"input\"."));
    return {QStringLiteral("tool_use"), required<QString>(v, "id"), required<QString>(v, "name"),
            JSONValue::fromJson(v.at("input"))};
}

OrderedJson ClaudeToolUseContent::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["id"] = id;
    out["name"] = name;
    out["input"] = input.toJson();
    return out;
}

OrderedJson toJson(const ClaudeContentType &block)
{
    // A new alternative of the variant needs its own toJson for this to compile.
    return std::visit([](const auto &content) { return content.toJson(); }, block);
}

// The first kind that decodes wins, so the order matters: the document must be tried before the
// image, which would accept it too. The errors of the single attempts are dropped, and the final
// one does not tell which member was wrong.
ClaudeContentType claudeContentFromJson(const OrderedJson &value)
{
    if (auto text = attempt<ClaudeTextContent>(value))
        return *text;
    if (auto document = attempt<ClaudeDocumentContent>(value))
        return *document;
    if (auto image = attempt<ClaudeImageContent>(value))
        return *image;
    if (auto result = attempt<ClaudeToolResultContent>(value))
        return *result;
    throw DecodingError(DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Wrong type for ContentType"));
}

ClaudeMessage ClaudeMessage::fromJson(const OrderedJson &v)
{
    ClaudeMessage message;
    message.role = required<QString>(v, "role");
    const OrderedJson content = required<OrderedJson>(v, "content");
    // Plain string content is refused as a type mismatch, not wrapped in a text block.
    if (!content.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("content"),
                            QStringLiteral("Expected to decode Array but found %1 instead.")
                                .arg(QLatin1String(json::typeName(content))));
    qsizetype i = 0;
    for (const OrderedJson &block : content) {
        // The index goes into the error path, so a failure in the third block is reported under
        // content[2].
        message.content.append(sdk::under(QStringLiteral("content[%1]").arg(i), [&] { return claudeContentFromJson(block); }));
        ++i;
    }
    return message;
}

OrderedJson ClaudeMessage::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["role"] = role;
    OrderedJson blocks = OrderedJson::array();
    // Qualified because the member toJson hides the free function of the same name here.
    for (const ClaudeContentType &block : content)
        blocks.push_back(velmora::toJson(block));
    out["content"] = std::move(blocks);
    return out;
}

} // namespace velmora
