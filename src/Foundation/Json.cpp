/*
 * Turns JSON text into nlohmann values and back, and converts record keys between camel case and
 * snake case. The parse functions share one template, which passes the library's document builder
 * through a depth counter and turns the library's exceptions into DecodingError, so callers handle
 * one family of errors. Writing goes through dump; quoted is a shortcut for plain strings and
 * falls back to dump for the rest. typeName supplies the words for the type errors that the
 * header's decode builds.
 */
#include "Foundation/Json.h"

#include "Foundation/JsonDepth.h"

#include <cstring>
#include <vector>

namespace velmora {

DecodingError::DecodingError(Kind kind, QString path, QString detail)
    : m_kind(kind), m_path(std::move(path)), m_detail(std::move(detail))
{
}

JsonNestingError::JsonNestingError()
    : DecodingError(Kind::DataCorrupted, {},
                    QStringLiteral("The JSON text is nested more than %1 levels deep.").arg(json::maxParseDepth))
{
}

// Leaves out the kind prefix that the base class would add, so the text begins with the sentence
// on nesting and not with "dataCorrupted: ".
QString JsonNestingError::message() const
{
    return detail();
}

QString DecodingError::message() const
{
    QString kind;
    switch (m_kind) {
    case Kind::KeyNotFound: kind = QStringLiteral("keyNotFound"); break;
    case Kind::ValueNotFound: kind = QStringLiteral("valueNotFound"); break;
    case Kind::TypeMismatch: kind = QStringLiteral("typeMismatch"); break;
    case Kind::DataCorrupted: kind = QStringLiteral("dataCorrupted"); break;
    }
    if (m_path.isEmpty())
        return QStringLiteral("%1: %2").arg(kind, m_detail);
    // All three texts go into one arg call, which replaces the placeholders in a single pass; a
    // "%1" inside a key or a detail therefore stays as it is. A missing id reads: keyNotFound at
    // "id": No value associated with key "id".
    return QStringLiteral("%1 at \"%2\": %3").arg(kind, m_path, m_detail);
}

namespace json {

namespace {

// The parser's own document builder, refusing to open a level past the limit.
// The parser itself keeps its levels on the heap; the limit is for what
// recurses over the value afterwards.
template<typename J>
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<J> {
    using Base = nlohmann::detail::json_sax_dom_parser<J>;

public:
    using Base::Base;

    // The level is counted before the base builder sees it. When enter refuses, the base is not
    // called and the false result makes the parser stop at once.
    bool start_object(std::size_t elements) { return enter() && Base::start_object(elements); }
    bool end_object() { --m_depth; return Base::end_object(); }
    bool start_array(std::size_t elements) { return enter() && Base::start_array(elements); }
    bool end_array() { --m_depth; return Base::end_array(); }

    bool tooDeep() const { return m_tooDeep; }

private:
    // Level 512 is still let in; opening level 513 sets the flag and returns false. Closing a
    // level counts down, so siblings do not add up: [[],[]] never goes past 2.
    bool enter()
    {
        if (++m_depth <= maxParseDepth)
            return true;
        m_tooDeep = true;
        return false;
    }

    int m_depth = 0;
    // Stopping by a false return raises no exception, so this flag is what tells parseImpl why the
    // parse ended early.
    bool m_tooDeep = false;
};

template<typename J>
J parseImpl(std::string_view text)
{
    J result;
    try {
        DepthLimitedBuilder<J> builder(result);
        // The builder fills result in place. Malformed text makes the base builder throw, so the
        // returned bool is not needed, but a refused level just ends the call and leaves result
        // half built; the flag has to be checked before result is handed out.
        J::sax_parse(text.begin(), text.end(), &builder);
        if (builder.tooDeep())
            throw JsonNestingError();
    } catch (const nlohmann::json::exception &e) {
        // parse_error for malformed text, out_of_range for a number too large for a double.
        throw DecodingError(DecodingError::Kind::DataCorrupted, {},
                            QStringLiteral("The given data was not valid JSON. %1").arg(QString::fromUtf8(e.what())));
    }
    return result;
}
} // namespace

Json parse(std::string_view text) { return parseImpl<Json>(text); }
// The view takes the array's own length, so a zero byte inside the text reaches the parser instead
// of ending it.
Json parse(const QByteArray &text) { return parseImpl<Json>(std::string_view(text.constData(), size_t(text.size()))); }
OrderedJson parseOrdered(std::string_view text) { return parseImpl<OrderedJson>(text); }
OrderedJson parseOrdered(const QByteArray &text)
{
    return parseImpl<OrderedJson>(std::string_view(text.constData(), size_t(text.size())));
}

QByteArray dump(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
QByteArray dump(const OrderedJson &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QByteArray quoted(QStringView text)
{
    // Printable ASCII stands as it is, but for the quote and the backslash; anything else is dump's to escape.
    QByteArray literal(text.size() + 2, '"');
    // The buffer was filled with quotes, so the first and last byte are already right and the loop
    // overwrites only what lies between. The first character that needs more care drops the buffer
    // and starts again through dump.
    char *out = literal.data() + 1;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || unit >= 0x7f || unit == u'"' || unit == u'\\')
            return dump(OrderedJson(text.toString().toStdString()));
        *out++ = char(unit);
    }
    return literal;
}

// Adds up the sizes first, then copies each piece behind the one before; the buffer starts
// uninitialised, so both loops must cover the same bytes.
QByteArray concatenated(std::initializer_list<QByteArrayView> pieces)
{
    qsizetype size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    QByteArray text(size, Qt::Uninitialized);
    char *out = text.data();
    for (const QByteArrayView piece : pieces) {
        // An empty view may carry a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!piece.isEmpty())
            std::memcpy(out, piece.data(), size_t(piece.size()));
        out += piece.size();
    }
    return text;
}

namespace {
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
char lower(char c) { return isUpper(c) ? char(c - 'A' + 'a') : c; }
char upper(char c) { return isLower(c) ? char(c - 'a' + 'A') : c; }
} // namespace

// Gives "user_id" for "userID" and "url_string" for "URLString". A digit counts as neither case,
// so "item2Name" becomes "item2name". This does not always reverse: "userID" comes back from
// fromSnakeCase as "userId".
std::string toSnakeCase(std::string_view key)
{
    // A word ends before an upper-case letter that follows a lower-case one, and
    // before the last capital of a run of capitals that a lower-case letter follows.
    std::string out;
    out.reserve(key.size() + 4);
    const size_t n = key.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = key[i];
        if (i > 0 && isUpper(c)
            && (isLower(key[i - 1]) || (isUpper(key[i - 1]) && i + 1 < n && isLower(key[i + 1]))))
            out.push_back('_');
        out.push_back(lower(c));
    }
    return out;
}

// Sets aside the underscores at both ends, joins the words between them and puts the ends back:
// "_user_name_" becomes "_userName_". A key made of underscores alone is returned unchanged.
std::string fromSnakeCase(std::string_view key)
{
    if (key.empty())
        return {};
    size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos)
        return std::string(key);
    size_t last = key.size() - 1;
    while (last > first && key[last] == '_')
        --last;
    std::string_view inner = key.substr(first, last - first + 1);
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos <= inner.size()) {
        size_t next = inner.find('_', pos);
        if (next == std::string_view::npos)
            next = inner.size();
        // Two underscores in a row enclose an empty word, which is skipped: "a__b" gives "aB".
        if (next > pos)
            parts.push_back(inner.substr(pos, next - pos));
        pos = next + 1;
    }
    std::string joined;
    // A single word keeps its capitals, so a key already in camel case passes through unharmed.
    // With two or more words the case is set anew: "user_ID" gives "userId".
    if (parts.size() <= 1) {
        joined = std::string(inner);
    } else {
        for (size_t i = 0; i < parts.size(); ++i) {
            for (size_t c = 0; c < parts[i].size(); ++c) {
                char ch = parts[i][c];
                joined.push_back(i > 0 && c == 0 ? upper(ch) : lower(ch));
            }
        }
    }
    return std::string(key.substr(0, first)) + joined + std::string(key.substr(last + 1));
}

// Both document types share the library's value_t, so one switch serves them. Signed and unsigned
// whole numbers carry the same name, since the sign is only a matter of storage.
template<typename J>
static const char *typeNameImpl(const J &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "Dictionary";
    case nlohmann::json::value_t::array: return "Array";
    case nlohmann::json::value_t::string: return "String";
    case nlohmann::json::value_t::boolean: return "Bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "Int";
    case nlohmann::json::value_t::number_float: return "Double";
    case nlohmann::json::value_t::binary: return "Data";
    case nlohmann::json::value_t::discarded: return "discarded";
    }
    return "unknown";
}

const char *typeName(const Json &value) { return typeNameImpl(value); }
const char *typeName(const OrderedJson &value) { return typeNameImpl(value); }

} // namespace json
} // namespace velmora
