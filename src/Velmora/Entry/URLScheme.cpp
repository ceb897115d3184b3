#include "Velmora/Entry/URLScheme.h"

#include <QUrl>

#include <vector>

namespace velmora {

namespace {

struct QueryItem {
    QString name;
    std::optional<QString> value; // absent for a bare item ("token" as opposed to "token=")
};

QString percentDecoded(QStringView text)
{
    // A "+" stays a plus sign; only percent sequences are decoded.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The first item of that name decides, even when a later one has a value.
const QueryItem *firstItem(const std::vector<QueryItem> &items, const QString &name)
{
    for (const auto &item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

// A missing name and a bare item both give nullopt, while "token=" gives an empty string. For
// "token&token=x" the bare first item decides, so the result is nullopt.
std::optional<QString> valueOf(const std::vector<QueryItem> &items, const QString &name)
{
    const QueryItem *item = firstItem(items, name);
    return item ? item->value : std::nullopt;
}

// A letter, then letters, digits, "+", "-" or ".".
bool isSchemeName(QStringView name)
{
    if (name.isEmpty() || !(name.front().isLetter() && name.front().unicode() < 0x80))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!ascii && u != u'+' && u != u'-' && u != u'.')
            return false;
    }
    return true;
}

struct Parts {
    QString host;
    QString path;                        // percent-decoded, leading and trailing slashes removed
    std::optional<std::vector<QueryItem>> query; // absent without a query part
};

// Splits scheme://authority/path?query#fragment by hand: the host must keep
// the case it was written in, which QUrl would lower.
std::optional<Parts> split(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // The scheme is the text's start, up to its first ":", and "//" follows it:
    // a "://" further on (inside a query, say) is no authority.
    const qsizetype schemeEnd = text.indexOf(u':');
    if (schemeEnd <= 0 || !isSchemeName(QStringView(text).left(schemeEnd))
        || !QStringView(text).sliced(schemeEnd + 1).startsWith(u"//"))
        return std::nullopt;
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < text.size() && text[authorityEnd] != u'/' && text[authorityEnd] != u'?'
           && text[authorityEnd] != u'#')
        ++authorityEnd;
    QStringView authority = QStringView(text).mid(authorityStart, authorityEnd - authorityStart);
    // Anything up to the last "@" is user information and not part of the host.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    // An address in brackets has colons of its own, so only an unbracketed host is cut at the
    // first one to drop the port.
    if (!authority.startsWith(u'[')) {
        if (const qsizetype colon = authority.indexOf(u':'); colon >= 0)
            authority = authority.left(colon);
    }
    Parts parts;
    parts.host = percentDecoded(authority);
    if (parts.host.isEmpty())
        return std::nullopt;

    QStringView rest = QStringView(text).mid(authorityEnd);
    // The fragment goes first, so that a "?" inside it is not taken for the start of a query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.left(hash);
    QStringView pathPart = rest;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        pathPart = rest.left(q);
        std::vector<QueryItem> items;
        const QStringView query = rest.mid(q + 1);
        if (!query.isEmpty()) {
            for (QStringView piece : query.split(u'&')) {
                QueryItem item;
                // The first "=" separates name and value: "token=a=b" gives the value "a=b", and
                // "message=a%26b" gives "a&b".
                if (const qsizetype eq = piece.indexOf(u'='); eq >= 0) {
                    item.name = percentDecoded(piece.left(eq));
                    item.value = percentDecoded(piece.mid(eq + 1));
                } else {
                    item.name = percentDecoded(piece);
                }
                items.push_back(std::move(item));
            }
        }
        parts.query = std::move(items);
    }
    // Decoded before the slashes are trimmed, so an encoded slash at either end is removed too.
    // "/join/" becomes "join"; slashes inside the path stay.
    QString path = percentDecoded(pathPart);
    qsizetype from = 0;
    qsizetype to = path.size();
    while (from < to && path[from] == u'/')
        ++from;
    while (to > from && path[to - 1] == u'/')
        --to;
    parts.path = path.mid(from, to - from);
    return parts;
}

} // namespace

QString URLScheme::teamInvitation(const QString &domain, const QString &token)
{
    // Both values go into a single arg call, which fills the places in one pass. With two chained
    // calls, the "%2" in an encoded token such as "a%2Fb" would be taken for the domain's place.
    return QStringLiteral("velmora://team/join?token=%1&domain=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(token)), QString::fromLatin1(QUrl::toPercentEncoding(domain)));
}

std::optional<URLScheme::Action> URLScheme::parse(const QString &url) const
{
    const auto parts = split(url);
    if (!parts || !parts->query)
        return std::nullopt;
    const auto &items = *parts->query;

    // Hosts are compared with their case, which split has preserved, so "Team" matches nothing
    // here.
    if (parts->host == QLatin1String("team")) {
        if (parts->path != QLatin1String("join"))
            return std::nullopt;
        const auto token = valueOf(items, QStringLiteral("token"));
        // Only an absent or bare token is refused; "token=" passes as an empty string. The domain
        // is treated alike, whereas the keyboard link below also refuses an empty id.
        if (!token)
            throw ParseError(QStringLiteral("token is required"));
        const auto domain = valueOf(items, QStringLiteral("domain"));
        if (!domain)
            throw ParseError(QStringLiteral("domain is required"));
        return JoinTeam{*domain, *token};
    }
    if (parts->host == QLatin1String("conversations")) {
        auto message = valueOf(items, QStringLiteral("message"));
        if (!parts->path.isEmpty())
            return Conversation{parts->path, std::move(message)};
        return Instant{std::move(message)};
    }
    if (parts->host == QLatin1String("keyboard")) {
        if (parts->path != QLatin1String("voice-input"))
            return std::nullopt;
        const auto id = valueOf(items, QStringLiteral("id"));
        if (!id || id->isEmpty())
            throw ParseError(QStringLiteral("id is required"));
        return KeyboardVoiceInputParams{*id, valueOf(items, QStringLiteral("model")),
                                        valueOf(items, QStringLiteral("providerId"))};
    }
    return std::nullopt;
}

} // namespace velmora
