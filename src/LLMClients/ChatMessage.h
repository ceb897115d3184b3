#pragma once

// One message of a conversation as every model backend receives it: a role,
// ordered content parts, the tool calls an assistant message asked for, and on
// a tool message the id of the call whose result it carries.

#include "Foundation/JsonFwd.h"
#include "LLMClients/KeyStyle.h"
#include "LLMClients/MessageContent.h"
#include "LLMClients/ToolCall.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct ClaudeMessage;

struct ChatMessage {
    enum class Role { user, assistant, system, tool };
    static QString rawValue(Role role);
    // Exact, case-sensitive; nullopt for any other text.
    static std::optional<Role> roleFromRawValue(QStringView raw);

    // The role as text: the constructors store a Role's raw value, reading accepts any text.
    QString role;
    QList<MessageContent> contents;
    std::optional<QList<ToolCall>> toolCalls;
    std::optional<QString> toolCallId;

    ChatMessage() = default;
    // A text part (when the text is not empty) followed by one image part per
    // element of images, each typed by its bytes.
    ChatMessage(Role role, const QString &text, const std::optional<QList<QByteArray>> &images = std::nullopt,
                std::optional<QList<ToolCall>> toolCalls = std::nullopt,
                std::optional<QString> toolCallId = std::nullopt);
    ChatMessage(Role role, QList<MessageContent> contents, std::optional<QList<ToolCall>> toolCalls = std::nullopt,
                std::optional<QString> toolCallId = std::nullopt);
    // The role as given, unchecked.
    ChatMessage(QString role, const QString &text);

    static ChatMessage user(const QString &text) { return ChatMessage(Role::user, text); }
    static ChatMessage system(const QString &text) { return ChatMessage(Role::system, text); }

    // The joined text of the parts.
    QString text() const;
    // Replaces every text part by one text part in front (none for an empty text).
    void setText(const QString &text);
    // The bytes of the image parts; nullopt when there is none.
    std::optional<QList<QByteArray>> images() const;
    // Replaces every image part; the new ones go after all other parts.
    void setImages(const std::optional<QList<QByteArray>> &images);

    // The message as a Claude Messages message; nullopt for a system message.
    std::optional<ClaudeMessage> toClaudeMessage() const;
    // Drops messages that carry nothing and merges runs of one role, except
    // that tool messages are never merged (each keeps its own tool-call id).
    static QList<ChatMessage> mergingConsecutiveRoles(const QList<ChatMessage> &messages);

    // One element of "messages" of a chat-completions body: "role", optional
    // "toolCallId" and "toolCalls", and "content" as the joined text, or as an
    // array of a text part and one image part (data URL) per image when the
    // message holds images. Audio, file and URL parts are not written.
    OrderedJson toJson(KeyStyle style) const;
    // Reads "role", optional "toolCalls"/"toolCallId", and either "contents"
    // (stored parts) or "content" (text) plus "images" (base64). Throws DecodingError.
    static ChatMessage fromJson(const OrderedJson &value, KeyStyle style);

    // The shape in which a message with images is written.
    struct OpenAIChatImagesMessage {
        struct ImageUrl {
            QString url;
            friend bool operator==(const ImageUrl &, const ImageUrl &) = default;
            static ImageUrl fromJson(const OrderedJson &value, KeyStyle style);
            OrderedJson toJson(KeyStyle style) const;
        };
        struct Content {
            enum class ContentType { text, imageUrl }; // "text", "image_url"
            ContentType type = ContentType::text;
            std::optional<QString> text;
            std::optional<ImageUrl> imageUrl;
            friend bool operator==(const Content &, const Content &) = default;
            static Content fromJson(const OrderedJson &value, KeyStyle style);
            OrderedJson toJson(KeyStyle style) const;
        };

        QString role;
        QList<Content> content;
        friend bool operator==(const OpenAIChatImagesMessage &, const OpenAIChatImagesMessage &) = default;
        static OpenAIChatImagesMessage fromJson(const OrderedJson &value, KeyStyle style);
        OrderedJson toJson(KeyStyle style) const;
    };
};

} // namespace velmora
