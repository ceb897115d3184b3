/*
 * Checks the chat message model: guessing an image's type from its bytes, building messages from
 * text and images, editing them through accessors, and writing and reading their JSON. A message
 * holds an ordered list of parts, and the key style picks its outer form: snake case for the chat
 * completions request, declared names for storage. Reading prefers stored parts and otherwise
 * builds parts from the plain content and images keys. The last tests cover the separate message
 * type with a list of text and image parts, and a wrapper that turns decoding errors into an
 * absent value.
 */
#include "LLMClients/ChatMessage.h"
#include "LLMClients/TestText.h"
#include "LLMClients/NilOnDecodingError.h"
#include "LLMClients/StreamUsage.h"
#include "Printers.h"

#include <gtest/gtest.h>

using namespace velmora;
using Role = ChatMessage::Role;

using velmora::test::s;
using velmora::test::jpegBytes;

namespace {

// The bytes after the signature are filler, so these samples serve for type sniffing and byte
// comparison but cannot be decoded as pictures.
const QByteArray pngBytes("\x89PNG\r\n\x1a\n....", 12);
const QByteArray gifBytes("GIF89a..", 8);


// Reduces a message to the kinds of its parts in order, so a test can check which parts exist and
// where without spelling out their payloads.
QList<MessageContent::Kind> kinds(const ChatMessage &message)
{
    QList<MessageContent::Kind> out;
    for (const auto &part : message.contents)
        out.push_back(part.kind());
    return out;
}

// Builds the expected URL from the raw bytes, so the expectations follow the samples if those
// change.
QString dataUrl(const char *mime, const QByteArray &bytes)
{
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(mime), QString::fromLatin1(bytes.toBase64()));
}

} // namespace

TEST(ImageMimeType, SniffedFromTheFirstFourBytes)
{
    // Entries with zero bytes give their length, as a QByteArray built from a plain C string would
    // stop at the first zero. The last literal is split after \x18 because the following "f" is a
    // hex digit and would be read as part of the escape. Unrecognized and too short input falls
    // back to JPEG instead of failing.
    const std::pair<QByteArray, const char *> cases[] = {
        {QByteArray(), "image/jpeg"},
        {QByteArray("GIF"), "image/jpeg"},         // fewer than four bytes
        {QByteArray("GIF8"), "image/gif"},
        {QByteArray("GIFx"), "image/gif"},         // the fourth byte is not examined
        {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), "image/webp"}, // any RIFF container
        {QByteArray("RIFx"), "image/jpeg"},
        {pngBytes, "image/png"},
        {QByteArray("\x89PN", 3), "image/jpeg"},
        {jpegBytes, "image/jpeg"},
        {QByteArray("BM\0\0\0\0", 6), "image/jpeg"},  // BMP
        {QByteArray("II*\0", 4), "image/jpeg"},       // TIFF
        {QByteArray("\0\0\0\x18" "ftypheic", 12), "image/jpeg"},
    };
    for (const auto &[bytes, mime] : cases)
        EXPECT_EQ(imageMimeType(bytes), QLatin1String(mime)) << bytes.toHex().toStdString();
}

TEST(ChatMessage, Constructors)
{
    using K = MessageContent::Kind;
    // Null text produces no part at all, while the whitespace in the next check is kept as a real
    // text part without trimming.
    EXPECT_TRUE(ChatMessage(Role::user, QString()).contents.isEmpty());
    EXPECT_EQ(ChatMessage(Role::user, s("  ")).contents, QList{MessageContent::text(s("  "))});

    const ChatMessage withImages(Role::user, s("look"), QList<QByteArray>{pngBytes, jpegBytes});
    EXPECT_EQ(kinds(withImages), (QList{K::text, K::image, K::image}));
    // The caller passed bare bytes, so the MIME type stored in the part was worked out from them
    // by the constructor.
    EXPECT_EQ(withImages.contents[1], MessageContent::image(pngBytes, s("image/png")));
    EXPECT_EQ(withImages.contents[2], MessageContent::image(jpegBytes, s("image/jpeg")));
    EXPECT_EQ(withImages.role, s("user"));

    const ChatMessage tool(Role::tool, QList{MessageContent::text(s("42"))}, std::nullopt, s("call_1"));
    EXPECT_EQ(tool.role, s("tool"));
    EXPECT_EQ(tool.toolCallId, s("call_1"));

    // Roles are stored as text, so one outside the Role enum, such as "developer", can be used and
    // is kept as given.
    EXPECT_EQ(ChatMessage(s("developer"), s("x")).role, s("developer"));
    EXPECT_EQ(ChatMessage::system(s("be brief")).role, s("system"));
    EXPECT_TRUE(ChatMessage::user(QString()).contents.isEmpty());

    EXPECT_EQ(ChatMessage::roleFromRawValue(u"assistant"), Role::assistant);
    // Role parsing is case-sensitive, and an unknown name gives nullopt rather than a fallback
    // role.
    EXPECT_EQ(ChatMessage::roleFromRawValue(u"User"), std::nullopt);
}

TEST(ChatMessage, TextAndImageAccessors)
{
    using K = MessageContent::Kind;
    ChatMessage message(Role::user, QList{MessageContent::text(s("a")), MessageContent::imageURL(s("https://i")),
                                          MessageContent::text(s("b")), MessageContent::image(gifBytes, s("x"))});
    // Text parts are joined with a blank line, and the image URL between them leaves no trace in
    // the result.
    EXPECT_EQ(message.text(), s("a\n\nb"));

    // Setting text replaces all text parts with one: text, URL, text, image becomes text, URL,
    // image. The other parts keep their relative order.
    message.setText(s("new"));
    EXPECT_EQ(kinds(message), (QList{K::text, K::imageURL, K::image}));
    EXPECT_EQ(message.text(), s("new"));
    // Null text removes the text part instead of leaving an empty one behind.
    message.setText(QString());
    EXPECT_EQ(kinds(message), (QList{K::imageURL, K::image}));

    ChatMessage noImages = ChatMessage::user(s("t"));
    // A message without images reports nullopt, not an empty list, so callers have to check before
    // using the value.
    EXPECT_EQ(noImages.images(), std::nullopt);
    message.setImages(QList<QByteArray>{pngBytes});
    // The message still has an image URL part, but images() returns just the parts that hold
    // bytes.
    EXPECT_EQ(message.images(), QList<QByteArray>{pngBytes});
    message.contents.push_back(MessageContent::audio("a", s("audio/wav")));
    // The old image is removed and the new ones go to the end: URL, image, audio becomes URL,
    // audio, image, image. An image therefore does not keep its former position among the other
    // parts.
    message.setImages(QList<QByteArray>{jpegBytes, gifBytes});
    EXPECT_EQ(kinds(message), (QList{K::imageURL, K::audio, K::image, K::image}));
    EXPECT_EQ(message.contents[3], MessageContent::image(gifBytes, s("image/gif")));
    // An empty list removes the byte images and leaves the URL and audio parts alone.
    message.setImages(QList<QByteArray>{});
    EXPECT_EQ(kinds(message), (QList{K::imageURL, K::audio}));
    // No images are left at this point, so this shows that nullopt is accepted and disturbs no
    // other part.
    message.setImages(std::nullopt);
    EXPECT_EQ(kinds(message), (QList{K::imageURL, K::audio}));
}

TEST(ChatMessage, WrittenForChatCompletions)
{
    struct Case {
        const char *name;
        ChatMessage message;
        OrderedJson expected;
    };
    ChatMessage assistant(Role::assistant, s("calling"),
                          std::nullopt, QList<ToolCall>{{s("function"), 0, s("c1"), {s("f"), s("{}")}, s("sig")}});
    // The last argument is the id of the call being answered, and it matches the "c1" of the
    // assistant message above; it is written as tool_call_id.
    ChatMessage tool(Role::tool, s("result"), std::nullopt, std::nullopt, s("c1"));
    // A present but empty call list differs from a missing one: it is written as an empty array,
    // whereas a missing list leaves the key out.
    ChatMessage emptyCalls(Role::assistant, QString(), std::nullopt, QList<ToolCall>{});
    // Content is a plain string until the message has a byte image; then it becomes an array that
    // starts with one text part, even an empty one. The stored MIME type is ignored when writing:
    // JPEG bytes labelled "image/png" go out as data:image/jpeg.
    const Case cases[] = {
        {"text parts are joined", ChatMessage(Role::user, QList{MessageContent::text(s("a")), MessageContent::text(s("b"))}),
         {{"role", "user"}, {"content", "a\n\nb"}}},
        {"no parts: empty content", ChatMessage(Role::user, QString()), {{"role", "user"}, {"content", ""}}},
        {"parts other than text and image are not sent",
         ChatMessage(Role::user, QList{MessageContent::imageURL(s("https://i")), MessageContent::audio("a", s("audio/wav")),
                                       MessageContent::file("%PDF", s("application/pdf"), s("f.pdf")),
                                       MessageContent::videoURL(s("https://v"))}),
         {{"role", "user"}, {"content", ""}}},
        {"an image alone still leads with an empty text part",
         ChatMessage(Role::user, QList{MessageContent::image(pngBytes, s("image/png"))}),
         {{"role", "user"},
          {"content", OrderedJson::array({{{"type", "text"}, {"text", ""}},
                                          {{"type", "image_url"}, {"image_url", {{"url", dataUrl("image/png", pngBytes)}}}}})}}},
        {"the data URL takes its type from the bytes",
         ChatMessage(Role::user, QList{MessageContent::text(s("see")), MessageContent::image(jpegBytes, s("image/png")),
                                       MessageContent::image(gifBytes, s("image/png"))}),
         {{"role", "user"},
          {"content", OrderedJson::array({{{"type", "text"}, {"text", "see"}},
                                          {{"type", "image_url"}, {"image_url", {{"url", dataUrl("image/jpeg", jpegBytes)}}}},
                                          {{"type", "image_url"}, {"image_url", {{"url", dataUrl("image/gif", gifBytes)}}}}})}}},
        {"tool calls in snake case", assistant,
         {{"role", "assistant"},
          {"tool_calls", OrderedJson::array({{{"type", "function"}, {"index", 0}, {"id", "c1"},
                                              {"function", {{"name", "f"}, {"arguments", "{}"}}},
                                              {"thought_signature", "sig"}}})},
          {"content", "calling"}}},
        {"tool result", tool, {{"role", "tool"}, {"tool_call_id", "c1"}, {"content", "result"}}},
        {"present empty tool calls", emptyCalls, {{"role", "assistant"}, {"tool_calls", OrderedJson::array()}, {"content", ""}}},
    };
    // Both sides are converted to Json, so the order in which keys are written is not part of this
    // check.
    for (const auto &c : cases)
        EXPECT_EQ(Json(c.message.toJson(KeyStyle::SnakeCase)), Json(c.expected)) << c.name;

    // The stored form keeps the camel-case key names. A message with nothing but text needs no
    // part list there, so neither "contents" nor "images" is written.
    const OrderedJson stored = tool.toJson(KeyStyle::AsDeclared);
    EXPECT_TRUE(stored.contains("toolCallId"));
    EXPECT_FALSE(stored.contains("contents"));
    EXPECT_FALSE(stored.contains("images"));
}

TEST(ChatMessage, ReadBack)
{
    using K = MessageContent::Kind;
    struct Case {
        const char *json;
        std::optional<QList<MessageContent::Kind>> kinds; // nullopt: unreadable
    };
    // The row below keeps just a pointer into this array, so the array has to be a named local
    // that outlives the loop.
    const QByteArray images = QByteArray(R"({"role":"user","content":"hi","images":[")") + pngBytes.toBase64() + R"("]})";
    // Reading is lenient about the role's name and about missing or empty content, which gives no
    // parts. A null "contents" counts as absent and falls back to "content". It is strict about
    // types and encoding: a content array, bad base64, a missing role, an unknown part or a tool
    // call without a function rejects the whole message.
    const Case cases[] = {
        {R"({"role":"user"})", QList<K>{}},
        {R"({"role":"user","content":""})", QList<K>{}},
        {R"({"role":"anything","content":"x"})", QList{K::text}},
        {images.constData(), QList{K::text, K::image}},
        // Stored parts win over the text form.
        {R"({"role":"user","contents":[{"audio":{"data":"AA==","mimeType":"audio/wav"}}],"content":"ignored","images":["!"]})",
         QList{K::audio}},
        {R"({"role":"user","contents":null,"content":"x"})", QList{K::text}},
        {R"({"role":"user","content":[{"type":"text","text":"x"}]})", std::nullopt},
        {R"({"role":"user","images":["not base64!"]})", std::nullopt},
        {R"({"content":"x"})", std::nullopt},
        {R"({"role":5})", std::nullopt},
        {R"({"role":"user","contents":[{"nothing":{}}]})", std::nullopt},
        {R"({"role":"assistant","toolCalls":[{"id":"c"}]})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const OrderedJson value = json::parseOrdered(c.json);
        // Rows without kinds must stop here, since the comparison after this block dereferences
        // the optional.
        if (!c.kinds) {
            EXPECT_THROW(ChatMessage::fromJson(value, KeyStyle::AsDeclared), DecodingError);
            continue;
        }
        EXPECT_EQ(kinds(ChatMessage::fromJson(value, KeyStyle::AsDeclared)), *c.kinds);
    }

    // The tool call here has just a function name and a signature, so its id, index, type and
    // arguments may be missing.
    const ChatMessage read = ChatMessage::fromJson(
        json::parseOrdered(R"({"role":"assistant","toolCallId":"t","toolCalls":[{"function":{"name":"f"},"thoughtSignature":"s"}]})"),
        KeyStyle::AsDeclared);
    EXPECT_EQ(read.toolCallId, s("t"));
    // An ASSERT, because the next line dereferences toolCalls and must not run if it is absent.
    ASSERT_TRUE(read.toolCalls);
    EXPECT_EQ(read.toolCalls->at(0).thoughtSignature, s("s"));
    // Writing and reading again must give equal calls, which also covers the fields that were
    // absent in the input.
    EXPECT_EQ(ChatMessage::fromJson(read.toJson(KeyStyle::AsDeclared), KeyStyle::AsDeclared).toolCalls, read.toolCalls);
}

TEST(MessageContent, StoredForm)
{
    // The file kind appears twice, with and without a name, because the name is optional and both
    // forms must survive the round trip.
    const MessageContent cases[] = {
        MessageContent::text(s("hi")),
        MessageContent::image(pngBytes, s("image/png")),
        MessageContent::imageURL(s("https://i")),
        MessageContent::audio("abc", s("audio/wav")),
        MessageContent::file("%PDF", s("application/pdf"), s("a.pdf")),
        MessageContent::file("x", s("text/plain")),
        MessageContent::videoURL(s("https://v")),
    };
    for (const auto &part : cases)
        EXPECT_EQ(MessageContent::fromJson(part.toJson()), part);

    // Exact text is compared, since this form is stored: the case name is the single outer key,
    // and an unlabelled value sits under "_0".
    EXPECT_EQ(json::dump(MessageContent::text(s("hi")).toJson()), QByteArray(R"({"text":{"_0":"hi"}})"));
    // Without a file name the key is left out rather than written as null. The one byte "x" is
    // 0x78, which gives "eA==" in base64.
    EXPECT_EQ(json::dump(MessageContent::file("x", s("text/plain")).toJson()),
              QByteArray(R"({"file":{"data":"eA==","mimeType":"text/plain"}})"));
    // One case key beside a key that names no case is that case.
    EXPECT_EQ(MessageContent::fromJson(json::parseOrdered(R"({"text":{"_0":"a"},"other":1})")), MessageContent::text(s("a")));

    // Just the keys that name a case are counted: the first two inputs have none and the third has
    // two, and both counts give the same error.
    for (const char *bad : {R"({})", R"({"other":1})", R"({"text":{"_0":"a"},"imageURL":{"_0":"b"}})"}) {
        // A try block replaces EXPECT_THROW so that the kind and detail of the error can be
        // checked. ADD_FAILURE is reached if nothing was thrown.
        try {
            MessageContent::fromJson(json::parseOrdered(bad));
            ADD_FAILURE() << bad;
        } catch (const DecodingError &e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::TypeMismatch);
            EXPECT_EQ(e.detail(), s("Invalid number of keys found, expected one."));
        }
    }
    // Here the case is recognized but its payload is not usable: no "_0", no mimeType, and a
    // number in place of base64 text.
    for (const char *bad : {R"({"text":{}})", R"({"image":{"data":"AA=="}})", R"({"file":{"data":1,"mimeType":"m"}})"})
        EXPECT_THROW(MessageContent::fromJson(json::parseOrdered(bad)), DecodingError) << bad;
}

TEST(MessageContent, JoinedTextAndHasContent)
{
    using C = MessageContent;
    EXPECT_EQ(C::joinedText({}), QString());
    EXPECT_EQ(C::joinedText({C::text(s("only"))}), s("only"));
    // An empty text part still takes part in the join, so "a" and "" give "a" followed by the
    // separator. The URL part between them adds no separator of its own.
    EXPECT_EQ(C::joinedText({C::text(s("a")), C::imageURL(s("u")), C::text(s(""))}), s("a\n\n"));

    // Text counts as content if something other than whitespace is in it. Other parts count by
    // being present, so empty audio data or an empty URL is enough.
    const std::pair<QList<MessageContent>, bool> cases[] = {
        {{}, false},
        {{C::text(s(" \n\t"))}, false},
        {{C::text(s("")), C::text(s("  "))}, false},
        {{C::text(s(" x "))}, true},
        {{C::text(s(" ")), C::audio("", s("audio/wav"))}, true},
        {{C::imageURL(s(""))}, true},
    };
    for (const auto &[parts, expected] : cases)
        EXPECT_EQ(C::hasContent(parts), expected);
}

TEST(ChatMessage, OpenAIChatImagesMessageParts)
{
    using Images = ChatMessage::OpenAIChatImagesMessage;
    // Unlike ChatMessage, which refuses an array under "content", this type reads one and keeps
    // each element as a part.
    const OrderedJson value = json::parseOrdered(
        R"({"role":"user","content":[{"type":"text","text":"a"},{"type":"image_url","image_url":{"url":"data:x"}}]})");
    const Images read = Images::fromJson(value, KeyStyle::SnakeCase);
    // Stops the test on a wrong size, because the next line indexes the second part.
    ASSERT_EQ(read.content.size(), 2);
    EXPECT_EQ(read.content[1].imageUrl->url, s("data:x"));
    EXPECT_EQ(Json(read.toJson(KeyStyle::SnakeCase)), Json(value));
    // Part types are checked on reading: "audio" is refused rather than skipped. The checks after
    // it show that the content list and an image's url are required too.
    EXPECT_THROW(Images::fromJson(json::parseOrdered(R"({"role":"user","content":[{"type":"audio"}]})"), KeyStyle::SnakeCase),
                 DecodingError);
    EXPECT_THROW(Images::fromJson(json::parseOrdered(R"({"role":"user"})"), KeyStyle::SnakeCase), DecodingError);
    EXPECT_THROW(Images::ImageUrl::fromJson(json::parseOrdered(R"({})"), KeyStyle::SnakeCase), DecodingError);
}

TEST(NilOnDecodingError, DecodingErrorsBecomeAbsent)
{
    using Lenient = NilOnDecodingError<StreamUsage>;
    // Usage is kept if all three counts are present as integers; a missing total or a total of 3.5
    // makes the whole value absent. The inputs are all valid JSON, so the failures arise while
    // decoding the value and not in parseOrdered, which runs outside the wrapper.
    const std::pair<const char *, bool> cases[] = {
        {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3})", true},
        {R"({"prompt_tokens":1,"completion_tokens":2})", false},
        {R"("text")", false},
        {"12", false},
        {"null", false},
        {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3.5})", false},
    };
    for (const auto &[text, present] : cases)
        EXPECT_EQ(Lenient::fromJson(json::parseOrdered(text), KeyStyle::SnakeCase).wrappedValue.has_value(), present) << text;
    // An absent value is written as null, and the "null" row above shows that null reads back as
    // absent.
    EXPECT_TRUE(Lenient{}.toJson(KeyStyle::SnakeCase).is_null());
    // The wrapper also works for a plain int: a string in its place gives nullopt, while 4 comes
    // through unchanged.
    EXPECT_EQ(NilOnDecodingError<int>::fromJson(json::parseOrdered("\"x\""), KeyStyle::SnakeCase).wrappedValue, std::nullopt);
    EXPECT_EQ(NilOnDecodingError<int>::fromJson(json::parseOrdered("4"), KeyStyle::SnakeCase).wrappedValue, 4);
}
