#pragma once

// One content part of a chat message: text, an image given by its bytes or by
// its URL, an audio clip, a file, or a video URL.

#include "Foundation/JsonFwd.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace velmora {

struct MessageContent {
    struct Text {
        QString text;
        friend bool operator==(const Text &, const Text &) = default;
    };
    struct Image {
        QByteArray data;
        // Carried along; writers take the type from the bytes (imageMimeType).
        QString mimeType;
        friend bool operator==(const Image &, const Image &) = default;
    };
    struct ImageURL {
        QString url;
        friend bool operator==(const ImageURL &, const ImageURL &) = default;
    };
    struct Audio {
        QByteArray data;
        QString mimeType;
        friend bool operator==(const Audio &, const Audio &) = default;
    };
    struct File {
        QByteArray data;
        QString mimeType;
        std::optional<QString> name;
        friend bool operator==(const File &, const File &) = default;
    };
    struct VideoURL {
        QString url;
        friend bool operator==(const VideoURL &, const VideoURL &) = default;
    };

    enum class Kind { text, image, imageURL, audio, file, videoURL };
    using Value = std::variant<Text, Image, ImageURL, Audio, File, VideoURL>;

    Value value;

    static MessageContent text(QString text) { return {Text{std::move(text)}}; }
    static MessageContent image(QByteArray data, QString mimeType) { return {Image{std::move(data), std::move(mimeType)}}; }
    static MessageContent imageURL(QString url) { return {ImageURL{std::move(url)}}; }
    static MessageContent audio(QByteArray data, QString mimeType) { return {Audio{std::move(data), std::move(mimeType)}}; }
    static MessageContent file(QByteArray data, QString mimeType, std::optional<QString> name = std::nullopt)
    {
        return {File{std::move(data), std::move(mimeType), std::move(name)}};
    }
    static MessageContent videoURL(QString url) { return {VideoURL{std::move(url)}}; }

    Kind kind() const { return Kind(value.index()); }
    template<typename T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }

    friend bool operator==(const MessageContent &, const MessageContent &) = default;

    // The text parts joined with two line feeds; other parts contribute nothing.
    static QString joinedText(const QList<MessageContent> &parts);
    // Whether the parts hold anything to send: any part that is not text, or a
    // text that is not blank.
    static bool hasContent(const QList<MessageContent> &parts);

    // The stored form: one key naming the case, e.g. {"text": {"_0": "hi"}} or
    // {"image": {"data": base64, "mimeType": "image/png"}}. Reading throws
    // DecodingError unless exactly one case key is present.
    static MessageContent fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

// The MIME type of image bytes from their first four bytes: GIF, WebP ("RIFF"),
// PNG, and JPEG for everything else.
QString imageMimeType(const QByteArray &data);

} // namespace velmora
