/*
 * Joins, checks and stores the content parts of a message, and tells an image's type from its
 * bytes. The stored form rests on one shared order: a case's position in caseKeys is also its Kind
 * and its index in the variant. fromJson goes from key to position to factory, and toJson goes
 * back from the variant's index to the key.
 */
#include "LLMClients/MessageContent.h"

#include "LLMClients/WireJson.h"

namespace velmora {

QString MessageContent::joinedText(const QList<MessageContent> &parts)
{
    QString out;
    // A flag rather than a test for empty output, because an empty first text still counts: "" and
    // "a" give two line feeds and then "a".
    bool first = true;
    for (const auto &part : parts) {
        if (const auto *text = part.as<Text>()) {
            if (!first)
                out += QLatin1String("\n\n");
            out += text->text;
            first = false;
        }
    }
    return out;
}

bool MessageContent::hasContent(const QList<MessageContent> &parts)
{
    for (const auto &part : parts) {
        const auto *text = part.as<Text>();
        // A part that is not text counts even when its data or URL is empty; a text of only spaces
        // or line feeds does not.
        if (!text || !text->text.trimmed().isEmpty())
            return true;
    }
    return false;
}

namespace {

// Must keep the order of Kind and of the variant's alternatives. A new case also needs the loop
// bound in fromJson raised.
constexpr const char *caseKeys[] = {"text", "image", "imageURL", "audio", "file", "videoURL"};

} // namespace

MessageContent MessageContent::fromJson(const OrderedJson &value)
{
    if (!value.is_object())
        throw wire::typeMismatch({}, "Dictionary", value);
    int found = -1;
    int count = 0;
    for (int i = 0; i < 6; ++i) {
        if (value.contains(caseKeys[i])) {
            found = i;
            ++count;
        }
    }
    // An object with both "text" and "image" counts 2 and is refused, as is an empty one with 0.
    // Keys outside the list are not counted, so they do no harm beside a valid one.
    if (count != 1)
        throw DecodingError(DecodingError::Kind::TypeMismatch, {},
                            QStringLiteral("Invalid number of keys found, expected one."));
    const QString key = QString::fromLatin1(caseKeys[found]);
    return wire::at(key, [&]() -> MessageContent {
        const wire::Reader in(value.at(caseKeys[found]), KeyStyle::AsDeclared);
        switch (Kind(found)) {
        case Kind::text: return text(in.required<QString>("_0"));
        case Kind::image: return image(in.required<QByteArray>("data"), in.required<QString>("mimeType"));
        case Kind::imageURL: return imageURL(in.required<QString>("_0"));
        case Kind::audio: return audio(in.required<QByteArray>("data"), in.required<QString>("mimeType"));
        case Kind::file:
            return file(in.required<QByteArray>("data"), in.required<QString>("mimeType"),
                        in.optional<QString>("name"));
        case Kind::videoURL: return videoURL(in.required<QString>("_0"));
        }
        return {};
    });
}

OrderedJson MessageContent::toJson() const
{
    wire::Writer inner(KeyStyle::AsDeclared);
    std::visit(
        [&](const auto &part) {
            using T = std::decay_t<decltype(part)>;
            if constexpr (std::is_same_v<T, Text>) {
                inner.put("_0", part.text);
            } else if constexpr (std::is_same_v<T, ImageURL> || std::is_same_v<T, VideoURL>) {
                inner.put("_0", part.url);
            } else {
                // Image, Audio and File share these two fields; File alone adds a name.
                inner.put("data", part.data);
                inner.put("mimeType", part.mimeType);
                if constexpr (std::is_same_v<T, File>)
                    inner.put("name", part.name);
            }
        },
        value);
    OrderedJson out = OrderedJson::object();
    // An ImageURL has index 2, so its content is stored under "imageURL".
    out[caseKeys[value.index()]] = inner.take();
    return out;
}

QString imageMimeType(const QByteArray &data)
{
    // Keeps the reads of bytes 0 to 3 below within the data; shorter or empty input is reported as
    // JPEG.
    if (data.size() < 4)
        return QStringLiteral("image/jpeg");
    // char may be signed, in which case the byte 0x89 would compare as -119 and PNG would not be
    // recognised.
    const auto b = [&](int i) { return static_cast<unsigned char>(data[i]); };
    if (b(0) == 0x47 && b(1) == 0x49 && b(2) == 0x46)
        return QStringLiteral("image/gif");
    if (b(0) == 0x52 && b(1) == 0x49 && b(2) == 0x46 && b(3) == 0x46)
        return QStringLiteral("image/webp");
    if (b(0) == 0x89 && b(1) == 0x50 && b(2) == 0x4E && b(3) == 0x47)
        return QStringLiteral("image/png");
    return QStringLiteral("image/jpeg");
}

} // namespace velmora
