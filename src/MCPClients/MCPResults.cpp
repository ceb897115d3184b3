#include "MCPClients/MCPSessionClient.h"

#include "Foundation/Json.h"
#include "Foundation/JsonScanner.h"
#include "MCPClients/JSONRPCSession.h"
#include "MCPClients/MCPError.h"

#include <QStringEncoder>

#include <cstring>

// What a server's results mean, apart from the session that fetches them, so
// that the fuzz target reads them without any of the transport code.

namespace velmora {

MCPToolPage mcpToolPage(const OrderedJson &result)
{
    MCPToolPage page;
    const auto tools = result.is_object() ? result.find("tools") : result.end();
    if (!result.is_object() || tools == result.end() || !tools->is_array())
        throw MCPError::malformedMessage(QStringLiteral("a tool list without \"tools\""));
    for (const auto &tool : *tools) {
        // An entry that is no object or has no string name is skipped, so one bad tool does not
        // cost the rest of the page.
        if (!tool.is_object())
            continue;
        const auto name = tool.find("name");
        if (name == tool.end() || !name->is_string())
            continue;
        ToolDefinition definition;
        definition.name = QString::fromStdString(name->get<std::string>());
        if (const auto description = tool.find("description"); description != tool.end() && description->is_string())
            definition.description = QString::fromStdString(description->get<std::string>());
        if (const auto schema = tool.find("inputSchema"); schema != tool.end() && !schema->is_null()) {
            try {
                definition.parameters = QString::fromUtf8(json::dump(*schema));
            } catch (...) {
                // A schema that cannot be written leaves the tool without parameters.
            }
        }
        page.tools.append(std::move(definition));
    }
    // A cursor that is not a string counts as none, which ends the listing in listTools().
    if (const auto next = result.find("nextCursor"); next != result.end() && next->is_string())
        page.nextCursor = QString::fromStdString(next->get<std::string>());
    return page;
}

QByteArray mcpCallArguments(const std::optional<QString> &arguments)
{
    if (!arguments)
        return QByteArrayLiteral("{}");
    const QByteArray text = arguments->toUtf8().trimmed();
    // An object the strict scanner reads whole goes as it is; whatever it
    // leaves is the full decoder's to judge.
    if (text.startsWith('{')) {
        try {
            // skipValue() passes over the object and expectEnd() refuses anything after it, so the
            // text is returned only when it is one whole object. It then keeps the model's own key
            // order and number spelling.
            JsonScanner scanner(text);
            scanner.skipValue();
            scanner.expectEnd();
            return text;
        } catch (const JsonScanner::Unsupported &) {
        }
    }
    // JSON that is no object, such as [1,2], becomes "{}"; text that is not JSON throws here,
    // before callTool() has built its request.
    const OrderedJson decoded = json::parseOrdered(text);
    return decoded.is_object() ? json::dump(decoded) : QByteArrayLiteral("{}");
}

void mcpCallArgumentsInto(QByteArray &text, const std::optional<QString> &arguments)
{
    if (text.capacity() > 64 * 1024)
        text = QByteArray(); // the last call's were large: not kept for the next
    if (arguments) {
        // Plain ASCII, as a model's arguments mostly are, is its own UTF-8:
        // copied a byte a character, without the encoder's code.
        const qsizetype size = arguments->size();
        const QChar *const characters = arguments->constData();
        text.resize(size);
        char *const bytes = text.data();
        qsizetype ascii = 0;
        while (ascii < size && characters[ascii].unicode() < 0x80) {
            bytes[ascii] = char(characters[ascii].unicode());
            ++ascii;
        }
        if (ascii < size) [[unlikely]] {
            QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
            text.resize(utf8.requiredSpace(size));
            text.truncate(utf8.appendToBuffer(text.data(), *arguments) - text.constData());
            // The encoder writes a lone surrogate as U+FFFD, where QString::toUtf8()
            // writes a question mark: a text with what may be one (or any other
            // character from U+F000 up, which is rare) takes the fresh way.
            if (std::memchr(text.constData(), 0xEF, size_t(text.size())))
                text.clear();
        }
        // Trimmed as QByteArray::trimmed() does, in place.
        const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        qsizetype end = text.size();
        while (end > 0 && isSpace(text.at(end - 1)))
            --end;
        text.truncate(end);
        qsizetype start = 0;
        while (start < end && isSpace(text.at(start)))
            ++start;
        if (start > 0) [[unlikely]]
            text.remove(0, start);
        if (text.startsWith('{')) {
            try {
                JsonScanner scanner(text);
                scanner.skipValue();
                scanner.expectEnd();
                return;
            } catch (const JsonScanner::Unsupported &) {
            }
        }
    }
    text = mcpCallArguments(arguments);
}

QString mcpCallResultText(const OrderedJson &result)
{
    QStringList texts;
    if (result.is_object()) {
        if (const auto content = result.find("content"); content != result.end() && content->is_array()) {
            for (const auto &part : *content) {
                // Parts of another type are passed over and leave no gap: texts "a" and "b" with
                // an image between them give "a", one line feed, "b".
                if (!part.is_object() || part.value("type", std::string()) != "text")
                    continue;
                if (const auto text = part.find("text"); text != part.end() && text->is_string())
                    texts.append(QString::fromStdString(text->get<std::string>()));
            }
        }
    }
    QString text = texts.join(QLatin1Char('\n'));
    // Only a boolean true marks an error; a missing flag or one of another type counts as success.
    // The text is gathered first because it becomes the error's detail.
    bool isError = false;
    if (result.is_object()) {
        const auto flag = result.find("isError");
        isError = flag != result.end() && flag->is_boolean() && flag->get<bool>();
    }
    if (isError)
        throw MCPError::toolExecutionFailed(text);
    return text;
}

OrderedJson mcpAnswerResult(OrderedJson &&answer)
{
    if (!answer.is_object() || (!answer.contains("result") && !answer.contains("error")))
        throw MCPError::malformedMessage(QStringLiteral("an answer without result or error"));
    // An error wins when a result is there as well. A code or message of the wrong type falls back
    // to 0 or an empty text, so a badly formed error is still reported as the server's.
    if (const auto error = answer.find("error"); error != answer.end()) {
        qint64 code = 0;
        QString text;
        if (error->is_object()) {
            if (const auto c = error->find("code"); c != error->end() && c->is_number_integer())
                code = c->get<qint64>();
            if (const auto m = error->find("message"); m != error->end() && m->is_string())
                text = QString::fromStdString(m->get<std::string>());
        }
        throw MCPError::serverError(code, text);
    }
    // The checks above leave only answers that have a result, so the subscript finds a member and
    // does not insert one.
    return std::move(answer["result"]);
}

namespace {

// The answer nearly every call gets, {"result":{"content":[{"type":"text",
// "text":…},…],"isError":…},"jsonrpc":"2.0","id":N} (members in any
// order), read straight from its bytes; anything else (an error answer,
// another member, a part with more than a type and a text, whatever the
// scanner leaves to the full decoder) is nothing here and takes the full
// decoder's way.
std::optional<QString> plainCallText(QByteArrayView answer)
{
    enum class Member { other, jsonrpc, id, result, content, isError, type, text };
    // By length first: each name is then one comparison of a known size.
    const auto nameOf = [](std::string_view name) {
        const auto is = [&name](const char(&known)[sizeof "jsonrpc"]) { return std::memcmp(name.data(), known, 7) == 0; };
        switch (name.size()) {
        case 2:
            return std::memcmp(name.data(), "id", 2) == 0 ? Member::id : Member::other;
        case 4:
            return std::memcmp(name.data(), "type", 4) == 0   ? Member::type
                   : std::memcmp(name.data(), "text", 4) == 0 ? Member::text
                                                              : Member::other;
        case 6:
            return std::memcmp(name.data(), "result", 6) == 0 ? Member::result : Member::other;
        case 7:
            return is("jsonrpc") ? Member::jsonrpc : is("content") ? Member::content : is("isError") ? Member::isError : Member::other;
        default:
            return Member::other;
        }
    };
    try {
        JsonScanner scanner(answer);
        QString text;
        bool first = true, hasResult = false, isError = false;
        const auto readPart = [&] {
            bool isText = false;
            std::optional<QString> partText;
            scanner.object(nameOf, [&](Member member) {
                if (member == Member::type)
                    isText = scanner.string() == "text";
                else if (member == Member::text)
                    partText = scanner.optionalString();
                else
                    JsonScanner::unsupported();
            });
            if (!isText)
                return;
            if (!partText)
                JsonScanner::unsupported(); // a text part without its text, or with null
            if (!std::exchange(first, false))
                text += QLatin1Char('\n');
            text += *partText;
        };
        scanner.object(nameOf, [&](Member member) {
            switch (member) {
            case Member::jsonrpc:
                if (scanner.string() != "2.0")
                    JsonScanner::unsupported();
                return;
            case Member::id:
                (void)scanner.integer();
                return;
            case Member::result:
                hasResult = true;
                scanner.object(nameOf, [&](Member field) {
                    if (field == Member::content) {
                        scanner.array(readPart);
                    } else if (field == Member::isError) {
                        const std::optional<bool> flag = scanner.optionalBool();
                        if (!flag)
                            JsonScanner::unsupported();
                        isError = *flag;
                    } else {
                        JsonScanner::unsupported();
                    }
                });
                return;
            default:
                JsonScanner::unsupported();
            }
        });
        scanner.expectEnd();
        if (!hasResult)
            return std::nullopt;
        if (isError)
            throw MCPError::toolExecutionFailed(text);
        return text;
    } catch (const JsonScanner::Unsupported &) {
        return std::nullopt;
    }
}

// The answer as the common servers write it for a call with one text part
// of plain ASCII, byte for byte:
// {"result":{"content":[{"type":"text","text":"…"}]},"jsonrpc":"2.0","id":N}.
// Told by comparing it with those bytes, which costs a fraction of reading it
// member by member; anything else (another order, spaces, an escape, a
// control character, a byte outside ASCII, more parts or members) is nothing
// here.
std::optional<QString> oneTextPartAnswer(QByteArrayView answer)
{
    static constexpr std::string_view head = R"({"result":{"content":[{"type":"text","text":")";
    static constexpr std::string_view tail = R"("}]},"jsonrpc":"2.0","id":)";
    const char *p = answer.data();
    const char *const end = p + answer.size();
    if (size_t(answer.size()) < head.size() + tail.size() + 2 || std::memcmp(p, head.data(), head.size()) != 0)
        return std::nullopt;
    p += head.size();
    const char *const text = p;
    while (p < end && *p >= 0x20 && *p != '"' && *p != '\\') // a byte from 0x80 up is negative
        ++p;
    const qsizetype textSize = p - text;
    if (size_t(end - p) < tail.size() + 2 || std::memcmp(p, tail.data(), tail.size()) != 0)
        return std::nullopt;
    p += tail.size();
    // A plain integer as the reader member by member takes one, then the end.
    const char *const digits = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    if (p == digits || p - digits > 18 || (*digits == '0' && p - digits > 1) || p + 1 != end || *p != '}')
        return std::nullopt;
    // Widened here, a byte a character (plain ASCII), without Qt's converter's code.
    QString widened(textSize, Qt::Uninitialized);
    QChar *const characters = widened.data();
    for (qsizetype i = 0; i < textSize; ++i)
        characters[i] = QLatin1Char(text[i]);
    return widened;
}

} // namespace

QString mcpCallAnswerText(QByteArrayView answer)
{
    if (std::optional<QString> text = oneTextPartAnswer(answer))
        return *text;
    if (std::optional<QString> text = plainCallText(answer))
        return *text;
    OrderedJson message;
    try {
        message = json::parseOrdered(std::string_view(answer.data(), size_t(answer.size())));
    } catch (const DecodingError &e) {
        throw MCPError::malformedMessage(QStringLiteral("its answer cannot be read (%1)").arg(e.detail()));
    }
    return mcpCallResultText(mcpAnswerResult(std::move(message)));
}

} // namespace velmora
