/*
 * Turns a raw model id into what is shown for it (name, family, vendor, logo) and answers whether
 * it is allowed under the region restriction or outdated. The work is mostly string matching
 * against fixed tables and chains of tests, where the first match wins, so their order is part of
 * the result. Ids may carry a vendor path, as in "openai/gpt-4o": displayName(), icon() and
 * isDeprecated() take it apart at the slashes, while family(), vendor() and isRegionAllowedModel()
 * match against the whole id.
 */
#include "Velmora/Providers/ModelUtils.h"

#include "LLMClients/NativeClients/SystemModelClient.h"
#include "Velmora/Providers/ConversationModel.h"

#include <QFile>

#include <array>

namespace velmora {

namespace {

using Prefixes = std::initializer_list<const char16_t *>;

// Case-sensitive, like containsAny(): the tables are lower-case, so callers lower the id first.
bool startsWithAny(QStringView text, Prefixes prefixes)
{
    for (const char16_t *prefix : prefixes) {
        if (text.startsWith(QStringView(prefix)))
            return true;
    }
    return false;
}

bool containsAny(QStringView text, Prefixes needles)
{
    for (const char16_t *needle : needles) {
        if (text.contains(QStringView(needle)))
            return true;
    }
    return false;
}

// First letter upper-case, the rest lower-case.
QString capitalized(const QString &word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1).toLower();
}

// The model's name is read for the title bar before the window's first frame:
// plain scans here keep the regular-expression library (its compiler and the
// compiled patterns) out of the launch.

// The length in UTF-16 units of the decimal digit, of any script, that starts
// at i; 0 where none does.
qsizetype digitAt(QStringView text, qsizetype i)
{
    // The bounds check lets callers pass the index after a dash without testing it themselves.
    if (i >= text.size())
        return 0;
    const QChar c = text[i];
    // A digit beyond the basic plane takes two UTF-16 units, which is why callers advance by the
    // returned length and not by one.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::isDigit(QChar::surrogateToUcs4(c, text[i + 1])) ? 2 : 0;
    return c.isDigit() ? 1 : 0;
}

// Removes a trailing date or build number: "-2024-08-06", "-08-2024",
// "-08-06" or 4 to 8 digits after a dash (the leftmost dash that starts one).
// As a pattern's end, the text's end may come before a final line feed.
void removeDateSuffix(QString &text)
{
    const qsizetype end = text.endsWith(u'\n') ? text.size() - 1 : text.size();
    // In "gpt-4o-2024-08-06" the first dash fails at the "o"; the second gives "DDDD-DD-DD" up to
    // the end, which leaves "gpt-4o". In "gpt-4-0613" the first dash gives "D-DDDD", which is no
    // date, and the second "DDDD", which leaves "gpt-4".
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] != u'-')
            continue;
        // The rest's shape: 'D' per digit, '-' per dash; anything else ends it.
        QString shape;
        qsizetype j = i + 1;
        // The longest accepted shape has 10 signs. Stopping at 11 bounds the work per dash, and a
        // shape that long matches nothing below.
        while (j < end && shape.size() <= 10) {
            if (const qsizetype length = digitAt(text, j)) {
                shape += u'D';
                j += length;
            } else if (text[j] == u'-') {
                shape += u'-';
                ++j;
            } else {
                break;
            }
        }
        // Something other than digits and dashes follows, or the rest is too long, so this dash
        // starts no date; a later one still may.
        if (j < end)
            continue;
        // Three digits or fewer stay, so "-001" is kept as part of the name.
        const bool digitsOnly = shape.size() >= 4 && shape.size() <= 8 && !shape.contains(u'-');
        if (digitsOnly || shape == u"DDDD-DD-DD" || shape == u"DD-DDDD" || shape == u"DD-DD") {
            text.remove(i, end - i);
            return;
        }
    }
}

// "-<digit>-0" as "-<digit>" (zero), or "-<digit>-<digit>" as
// "-<digit>.<digit>", left to right, each dash read once.
QString joinVersionDigits(QStringView text, bool zero)
{
    QString joined;
    joined.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // Exactly one digit may stand between the two dashes. "claude-3-5-sonnet" becomes
        // "claude-3.5-sonnet", but "-12-5" is left alone. As a match consumes its second dash,
        // "-1-2-3" becomes "-1.2-3".
        const qsizetype first = text[i] == u'-' ? digitAt(text, i + 1) : 0;
        const qsizetype dash = i + 1 + first;
        if (first && dash < text.size() && text[dash] == u'-') {
            // With zero set, second is the bool as 1, which is also the length of "0", so the
            // advance below fits both modes.
            const qsizetype second = zero ? (dash + 1 < text.size() && text[dash + 1] == u'0') : digitAt(text, dash + 1);
            if (second) {
                joined += text.mid(i, 1 + first);
                if (!zero) {
                    joined += u'.';
                    joined += text.mid(dash + 1, second);
                }
                i = dash + 1 + second;
                continue;
            }
        }
        joined += text[i];
        ++i;
    }
    return joined;
}

} // namespace

// With stripDate, "anthropic/claude-3-5-sonnet-20241022" loses its vendor, then its date, becomes
// "claude-3.5-sonnet" and ends as "Claude 3.5 Sonnet". An id with nothing after its only slash
// gives an empty name.
QString ModelUtils::displayName(const QString &model, bool stripDate)
{
    // Spellings that plain capitalising would get wrong. They are compared with whole pieces,
    // ignoring case: "gpt-4o-mini" gives "GPT 4O Mini".
    static const std::array<const char *, 8> brands{"GPT", "DeepSeek", "ChatGPT", "OpenAI", "QwQ", "4O", "GLM", "MiniMax"};

    // The system's own model is named for what it is here, not by its id.
    if (model == SystemModelClient::modelID())
        return SystemModelClient::displayName();
    QString text = model;
    // Only the part before the first slash goes. Further slashes separate words below, so
    // "x/openai/gpt-4o" gives "OpenAI GPT 4O".
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0)
        text = text.mid(slash + 1);
    // Done before the date is looked for, because removeDateSuffix() finds a date only at the end.
    if (text.endsWith(u"-latest"))
        text.remove(QStringLiteral("-latest"));
    QStringList pieces;
    if (text.isValidUtf16()) {
        if (stripDate)
            removeDateSuffix(text);
        // The zero pass must run first: "claude-opus-4-0" becomes "claude-opus-4", whereas the
        // other pass would turn it into "claude-opus-4.0".
        text = joinVersionDigits(joinVersionDigits(text, true), false);
        qsizetype from = 0;
        // Runs one step past the last character so that the final piece is added too; the size
        // test comes first and keeps text[i] in range. Empty pieces, as between two dashes, are
        // dropped.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'-' || text[i] == u'/' || text[i] == u'_') {
                if (i > from)
                    pieces.append(text.mid(from, i - from));
                from = i + 1;
            }
        }
    } else if (!text.isEmpty()) {
        pieces.append(text); // as the patterns did: they match no text that is not valid UTF-16
    }

    QStringList words;
    for (const QString &piece : std::as_const(pieces)) {
        QString word = capitalized(piece);
        for (const char *brand : brands) {
            if (piece.compare(QLatin1String(brand), Qt::CaseInsensitive) == 0) {
                word = QLatin1String(brand);
                break;
            }
        }
        words.append(word);
    }
    return words.join(u' ');
}

QString ModelUtils::family(const QString &model)
{
    const QString id = model.toLower();
    // Keys match anywhere in the id, so an id naming two families gets the one tested first:
    // "deepseek-r1-distill-qwen-32b" is "Qwen", while "deepseek-r1-distill-llama-70b" is
    // "DeepSeek".
    if (containsAny(id, {u"gpt", u"o1", u"o3", u"chatgpt"}))
        return QStringLiteral("OpenAI");
    if (id.contains(u"claude"))
        return QStringLiteral("Claude");
    if (id.contains(u"gemini"))
        return QStringLiteral("Gemini");
    if (id.contains(u"qwen"))
        return QStringLiteral("Qwen");
    if (containsAny(id, {u"glm", u"zhipu"}))
        return QStringLiteral("GLM");
    if (id.contains(u"deepseek"))
        return QStringLiteral("DeepSeek");
    if (containsAny(id, {u"moonshot", u"kimi"}))
        return QStringLiteral("Moonshot");
    if (id.contains(u"yi-"))
        return QStringLiteral("Yi");
    if (id.contains(u"grok"))
        return QStringLiteral("Grok");
    if (id.contains(u"llama"))
        return QStringLiteral("Meta");
    if (containsAny(id, {u"mistral", u"mixtral"}))
        return QStringLiteral("Mistral");
    if (id.contains(u"reka"))
        return QStringLiteral("Reka");
    // Returns in its first round, so it yields the first non-empty piece: "command-r" gives
    // "Command". An empty id, or one of dashes alone, falls through to "Unknown".
    for (const QString &piece : model.split(u'-', Qt::SkipEmptyParts))
        return capitalized(piece);
    return QStringLiteral("Unknown");
}

QString ModelUtils::vendor(const QString &model)
{
    struct Row {
        Prefixes prefixes;
        const char *vendor;
    };
    // A Prefixes value does not own its strings' array. The arrays last as long as the table
    // because they are written directly in its initialiser; a Row filled from a Prefixes built
    // elsewhere would be left dangling.
    static const std::array<Row, 18> rows{{
        {{u"gpt", u"chatgpt", u"o1", u"o3", u"o4"}, "OpenAI"},
        {{u"claude"}, "Anthropic"},
        {{u"gemini"}, "Google"},
        {{u"deepseek"}, "DeepSeek"},
        {{u"mistral", u"mixtral", u"codestral"}, "Mistral"},
        {{u"llama"}, "Meta"},
        {{u"qwen"}, "Alibaba"},
        {{u"grok"}, "xAI"},
        {{u"yi"}, "Yi"},
        {{u"glm", u"zhipu"}, "Zhipu"},
        {{u"moonshot", u"kimi"}, "Moonshot"},
        {{u"minimax"}, "MiniMax"},
        {{u"doubao", u"seed", u"mimo"}, "ByteDance"},
        {{u"ernie"}, "Baidu"},
        {{u"spark"}, "iFLYTEK"},
        {{u"hunyuan"}, "Tencent"},
        {{u"baichuan"}, "Baichuan"},
        {{u"reka"}, "Reka"},
    }};
    const QString id = model.toLower();
    for (const Row &row : rows) {
        // Unlike in family(), the key must start the id.
        if (startsWithAny(id, row.prefixes))
            return QLatin1String(row.vendor);
    }
    return QStringLiteral("AI service provider");
}

bool ModelUtils::imageExists(const QString &name)
{
    // Either format will do. icon() returns the name without its suffix, so whoever loads the
    // image has to find the format again.
    for (const char *suffix : {".svg", ".png"}) {
        if (QFile::exists(QStringLiteral(":/velmora/") + name + QLatin1String(suffix)))
            return true;
    }
    return false;
}

std::optional<QString> ModelUtils::icon(const QString &model)
{
    return icon(model, &ModelUtils::imageExists);
}

// Tries the model's first word in the table, then the vendor word, then substrings, and last the
// image files themselves. imageExists is asked only in that last step; a table hit is returned
// without checking that its image is there.
std::optional<QString> ModelUtils::icon(const QString &model, const std::function<bool(const QString &)> &imageExists)
{
    struct Logo {
        Prefixes keys;
        const char *image;
    };
    static const std::array<Logo, 15> logos{{
        {{u"gpt", u"o1", u"o3", u"o4", u"chatgpt", u"openai", u"dall"}, "model-icons/gpt"},
        {{u"ernie", u"baidu"}, "model-icons/ernie"},
        {{u"grok", u"xai"}, "model-icons/grok"},
        {{u"claude", u"anthropic"}, "model-icons/claude"},
        {{u"gemini", u"google"}, "model-icons/gemini"},
        {{u"qwen", u"alibaba", u"aliyun"}, "model-icons/qwen"},
        {{u"moonshot", u"kimi"}, "model-icons/moonshot"},
        {{u"deepseek"}, "model-icons/deepseek"},
        {{u"reka"}, "model-icons/moonshot"},
        {{u"glm", u"zhipu"}, "model-icons/glm"},
        {{u"spark", u"xunfei", u"iflytek"}, "model-icons/spark"},
        {{u"doubao", u"bytedance", u"seed"}, "model-icons/doubao"},
        {{u"yi", u"lingyiwanwu"}, "model-icons/yi"},
        {{u"mistral", u"mixtral"}, "model-icons/mistral"},
        {{u"apple"}, "model-icons/apple-intelligence"},
    }};
    auto logo = [](const QString &word) -> std::optional<QString> {
        const QString key = word.toLower();
        for (const Logo &row : logos) {
            for (const char16_t *candidate : row.keys) {
                // Whole words are compared here, not prefixes, which is why digits are cut off the
                // model's word first.
                if (key == QStringView(candidate))
                    return QLatin1String(row.image);
            }
        }
        return std::nullopt;
    };

    // Its id's first word names another platform, whose logo it does not wear here.
    if (model.isEmpty() || model == SystemModelClient::modelID())
        return std::nullopt;
    // split() gives at least one part even without a slash, so last() is valid. With three parts
    // the first is the vendor, the last the model, and the middle is ignored.
    const QStringList parts = model.split(u'/');
    const std::optional<QString> vendorWord = parts.size() >= 2 ? std::optional<QString>(parts.first()) : std::nullopt;
    const QString modelPart = parts.last();
    // Stays the whole model part when that has no piece between dashes; otherwise the loop takes
    // the first non-empty piece.
    QString base = modelPart;
    for (const QString &piece : modelPart.split(u'-', Qt::SkipEmptyParts)) {
        base = piece;
        break;
    }
    // "qwen3-max" is looked up as "qwen". The cut stops at the first character that is no number,
    // so "qwen2.5-coder" leaves "qwen2.", which the table misses and the substring test below
    // catches.
    while (!base.isEmpty() && base.back().isNumber())
        base.chop(1);

    // The model's own word goes before the vendor's: "alibaba/deepseek-v3" gets the deepseek logo,
    // not the qwen one that "alibaba" stands for.
    if (auto found = logo(base))
        return found;
    if (vendorWord) {
        if (auto found = logo(*vendorWord))
            return found;
    }
    // Catches names that do not begin with the family, such as "open-mistral-7b", whose first word
    // is "open".
    const QString lowerModel = modelPart.toLower();
    if (lowerModel.contains(u"mistral") || lowerModel.contains(u"mixtral"))
        return QStringLiteral("model-icons/mistral");
    if (lowerModel.contains(u"qwen"))
        return QStringLiteral("model-icons/qwen");
    // A logo added to the resources under the model's or vendor's lower-case word is found here
    // without a table row.
    const QString byBase = QStringLiteral("model-icons/") + base.toLower();
    if (imageExists(byBase))
        return byBase;
    if (vendorWord) {
        const QString byVendor = QStringLiteral("model-icons/") + vendorWord->toLower();
        if (imageExists(byVendor))
            return byVendor;
    }
    return std::nullopt;
}

bool ModelUtils::isRegionAllowedModel(const QString &model)
{
    // The lower-cased temporary lives until the call returns, so the view onto it stays valid. The
    // start of the whole id decides, vendor path included.
    return startsWithAny(model.toLower(), {u"ernie", u"spark", u"qwen", u"zhipu", u"moonshot", u"deepseek", u"yi",
                                           u"glm", u"seed", u"mimo", u"kimi", u"minimax", u"doubao", u"hunyuan",
                                           u"baichuan"});
}

bool ModelUtils::isDeprecated(const QString &model)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole id. "openai/gpt-4" is
    // looked up as "gpt-4".
    const QStringView last = QStringView(model).mid(model.lastIndexOf(u'/') + 1);
    const auto builtIn = ConversationModel::fromRawValue(last);
    // An id that is no built-in model counts as not deprecated.
    return builtIn && builtIn->isDeprecated();
}

} // namespace velmora
