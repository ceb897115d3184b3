/*
 * Holds a chat message as an ordered list of content parts and converts it to and from JSON. The
 * text and image accessors are views computed over that one list, so there is no second copy to
 * keep in step. Writing flattens the parts into the vendors' "content" member: a plain string, or
 * a list of parts once an image is present. Reading takes either a stored part list or separate
 * text and images.
 */
#include "LLMClients/ChatMessage.h"

#include "LLMClients/WireJson.h"

namespace velmora {

QString ChatMessage::rawValue(Role role)
{
    switch (role) {
    case Role::user: return QStringLiteral("user");
    case Role::assistant: return QStringLiteral("assistant");
    case Role::system: return QStringLiteral("system");
    case Role::tool: return QStringLiteral("tool");
    }
    return {};
}

std::optional<ChatMessage::Role> ChatMessage::roleFromRawValue(QStringView raw)
{
    // Matches exact, case-sensitive text. A new role must be added to this list as well as to
    // rawValue().
    for (auto role : {Role::user, Role::assistant, Role::system, Role::tool})
        if (raw == rawValue(role))
            return role;
    return std::nullopt;
}

ChatMessage::ChatMessage(Role role, const QString &text, const std::optional<QList<QByteArray>> &images,
                         std::optional<QList<ToolCall>> toolCalls, std::optional<QString> toolCallId)
    : role(rawValue(role)), toolCalls(std::move(toolCalls)), toolCallId(std::move(toolCallId))
{
    // Empty text adds no part, so a message made from "" and no images has empty contents.
    if (!text.isEmpty())
        contents.push_back(MessageContent::text(text));
    if (images)
        for (const auto &bytes : *images)
            contents.push_back(MessageContent::image(bytes, imageMimeType(bytes)));
}

ChatMessage::ChatMessage(Role role, QList<MessageContent> contents, std::optional<QList<ToolCall>> toolCalls,
                         std::optional<QString> toolCallId)
    : role(rawValue(role)), contents(std::move(contents)), toolCalls(std::move(toolCalls)),
      toolCallId(std::move(toolCallId))
{
}

// The role is kept as given, even when it matches no Role enumerator.
ChatMessage::ChatMessage(QString role, const QString &text) : role(std::move(role))
{
    if (!text.isEmpty())
        contents.push_back(MessageContent::text(text));
}

QString ChatMessage::text() const { return MessageContent::joinedText(contents); }

// Replaces all text parts with a single leading one: setting "c" on text "a", an image and text
// "b" leaves "c" and the image. Empty text just removes the text parts.
void ChatMessage::setText(const QString &text)
{
    contents.removeIf([](const MessageContent &part) { return part.kind() == MessageContent::Kind::text; });
    if (!text.isEmpty())
        contents.prepend(MessageContent::text(text));
}

// Gives nullopt, not an empty list, when there is no image; after setImages() with an empty list
// this returns nullopt.
std::optional<QList<QByteArray>> ChatMessage::images() const
{
    std::optional<QList<QByteArray>> out;
    for (const auto &part : contents) {
        if (const auto *image = part.as<MessageContent::Image>()) {
            if (!out)
                out.emplace();
            out->push_back(image->data);
        }
    }
    return out;
}

// Drops the old images and appends the new ones after the remaining parts, so images that stood
// between texts lose their place. Passing nullopt only removes.
void ChatMessage::setImages(const std::optional<QList<QByteArray>> &images)
{
    contents.removeIf([](const MessageContent &part) { return part.kind() == MessageContent::Kind::image; });
    if (images)
        for (const auto &bytes : *images)
            contents.push_back(MessageContent::image(bytes, imageMimeType(bytes)));
}

// Not the inverse of fromJson(): with images, "content" becomes a list of parts, whereas
// fromJson() reads "content" as text.
OrderedJson ChatMessage::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("role", role);
    out.put("toolCallId", toolCallId);
    out.put("toolCalls", toolCalls);

    QList<QByteArray> imageBytes;
    for (const auto &part : contents)
        if (const auto *image = part.as<MessageContent::Image>())
            imageBytes.push_back(image->data);

    const QString joined = text();
    // Without images the content is a plain string, and it is written even when empty, as for a
    // message that carries only tool calls.
    if (imageBytes.isEmpty()) {
        out.put("content", joined);
    } else {
        using Part = OpenAIChatImagesMessage::Content;
        QList<Part> parts;
        // The text part always leads, even when empty: some vendors expect it first.
        parts.push_back({Part::ContentType::text, joined, std::nullopt});
        for (const auto &bytes : imageBytes) {
            // The image travels inside the body as a data URL. Base64 turns every 3 bytes into 4
            // characters, so a 3 MB image adds about 4 MB to the request.
            const QString url = QStringLiteral("data:%1;base64,%2")
                                    .arg(imageMimeType(bytes), QString::fromLatin1(bytes.toBase64()));
            parts.push_back({Part::ContentType::imageUrl, std::nullopt, OpenAIChatImagesMessage::ImageUrl{url}});
        }
        out.put("content", parts);
    }
    return out.take();
}

ChatMessage ChatMessage::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    ChatMessage message;
    message.role = in.required<QString>("role");
    message.toolCalls = in.optional<QList<ToolCall>>("toolCalls");
    message.toolCallId = in.optional<QString>("toolCallId");
    // A part list wins outright: once "contents" is read, even as an empty list, "content" and
    // "images" are ignored. Otherwise the parts are rebuilt with the text first and the images
    // after it, the order the constructor gives.
    if (auto contents = in.optional<QList<MessageContent>>("contents")) {
        message.contents = std::move(*contents);
        return message;
    }
    if (auto text = in.optional<QString>("content"); text && !text->isEmpty())
        message.contents.push_back(MessageContent::text(*text));
    if (auto images = in.optional<QList<QByteArray>>("images"))
        for (const auto &bytes : *images)
            message.contents.push_back(MessageContent::image(bytes, imageMimeType(bytes)));
    return message;
}

using ImagesMessage = ChatMessage::OpenAIChatImagesMessage;

ImagesMessage::ImageUrl ImagesMessage::ImageUrl::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.required<QString>("url")};
}

OrderedJson ImagesMessage::ImageUrl::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("url", url);
    return out.take();
}

ImagesMessage::Content ImagesMessage::Content::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    Content part;
    // An unknown type fails the read instead of being skipped. Whether the member that belongs to
    // the type is present is not checked, since both are optional.
    const QString type = in.required<QString>("type");
    if (type == QLatin1String("text"))
        part.type = ContentType::text;
    else if (type == QLatin1String("image_url"))
        part.type = ContentType::imageUrl;
    else
        throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("type"),
                            QStringLiteral("Cannot initialize ContentType from invalid String value %1").arg(type));
    part.text = in.optional<QString>("text");
    part.imageUrl = in.optional<ImageUrl>("imageUrl");
    return part;
}

OrderedJson ImagesMessage::Content::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    // The type is a value, not a key, so it stays "image_url" whatever the key style; only the
    // member name below follows the style.
    out.put("type", type == ContentType::text ? QStringLiteral("text") : QStringLiteral("image_url"));
    out.put("text", text);
    out.put("imageUrl", imageUrl);
    return out.take();
}

ImagesMessage ImagesMessage::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.required<QString>("role"), in.required<QList<Content>>("content")};
}

OrderedJson ImagesMessage::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("role", role);
    out.put("content", content);
    return out.take();
}

} // namespace velmora
