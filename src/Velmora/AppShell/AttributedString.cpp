#include "Velmora/AppShell/AttributedString.h"

#include "Foundation/Error.h"

#include <QtEndian>

#include <algorithm>
#include <bit>

namespace velmora {

namespace {

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isTrue(const std::optional<AttributeValue> &value)
{
    return value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
}

} // namespace

AttributedString::AttributedString(QString text, Attributes attributes) : m_text(std::move(text))
{
    if (!m_text.isEmpty())
        m_runs.append({0, m_text.size(), std::move(attributes)});
}

void AttributedString::appendRun(qsizetype length, const Attributes &attributes)
{
    if (length <= 0)
        return;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes) {
        m_runs.last().length += length;
        return;
    }
    const qsizetype start = m_runs.isEmpty() ? 0 : m_runs.last().start + m_runs.last().length;
    m_runs.append({start, length, attributes});
}

void AttributedString::normalize()
{
    QList<Run> runs;
    runs.swap(m_runs);
    for (const Run &r : runs)
        appendRun(r.length, r.attributes);
}

void AttributedString::append(const QString &text, const Attributes &attributes)
{
    m_text += text;
    appendRun(text.size(), attributes);
}

void AttributedString::append(const AttributedString &other)
{
    m_text += other.m_text;
    for (const Run &r : other.m_runs)
        appendRun(r.length, r.attributes);
}

AttributedString AttributedString::mid(qsizetype start, qsizetype length) const
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = length < 0 ? m_text.size() : std::min(m_text.size(), start + length);
    AttributedString out;
    out.m_text = m_text.mid(start, end - start);
    for (const Run &r : m_runs) {
        const qsizetype from = std::max(start, r.start);
        const qsizetype to = std::min(end, r.start + r.length);
        out.appendRun(to - from, r.attributes);
    }
    return out;
}

void AttributedString::remove(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = std::min(m_text.size(), start + std::max<qsizetype>(length, 0));
    AttributedString out = mid(0, start);
    out.append(mid(end));
    *this = std::move(out);
}

void AttributedString::setAttribute(const QString &name, const AttributeValue &value, qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = std::min(m_text.size(), start + std::max<qsizetype>(length, 0));
    QList<Run> runs;
    for (const Run &r : m_runs) {
        const qsizetype rEnd = r.start + r.length;
        const qsizetype a = std::max(start, r.start);
        const qsizetype b = std::min(end, rEnd);
        if (a >= b) {
            runs.append(r);
            continue;
        }
        if (a > r.start)
            runs.append({r.start, a - r.start, r.attributes});
        Attributes changed = r.attributes;
        changed.insert(name, value);
        runs.append({a, b - a, changed});
        if (rEnd > b)
            runs.append({b, rEnd - b, r.attributes});
    }
    m_runs = runs;
    normalize();
}

std::optional<AttributeValue> AttributedString::attribute(const QString &name, qsizetype at, qsizetype *runStart,
                                                          qsizetype *runLength) const
{
    for (const Run &r : m_runs) {
        if (at >= r.start && at < r.start + r.length) {
            if (runStart)
                *runStart = r.start;
            if (runLength)
                *runLength = r.length;
            auto it = r.attributes.constFind(name);
            if (it == r.attributes.cend())
                return std::nullopt;
            return *it;
        }
    }
    return std::nullopt;
}

bool AttributedString::containsCode() const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(),
                       [](const Run &r) { return isTrue(r.attributes.value(isCodeAttribute)); });
}

QString AttributedString::codeLanguage() const
{
    if (m_runs.isEmpty())
        return QStringLiteral("Code");
    auto it = m_runs.first().attributes.constFind(codeLanguageAttribute);
    if (it == m_runs.first().attributes.cend() || !std::holds_alternative<QString>(*it))
        return QStringLiteral("Code");
    return std::get<QString>(*it);
}

bool AttributedString::containsTable() const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(),
                       [](const Run &r) { return isTrue(r.attributes.value(tableCellAttribute)); });
}

void AttributedString::trimNewlines()
{
    qsizetype start = 0;
    qsizetype end = m_text.size();
    while (start < end && isNewline(m_text.at(start)))
        ++start;
    while (end > start && isNewline(m_text.at(end - 1)))
        --end;
    if (start == end) {
        *this = AttributedString();
        return;
    }
    *this = mid(start, end - start);
}

// Code and text alternate as segments. A message without code is one text
// segment numbered 1; otherwise segments are numbered from 0 in order. Each
// buffer is trimmed of line breaks when it is flushed; a buffer that held only
// line breaks still yields an (empty) segment.
QList<MarkdownSegment> AttributedString::markdownSegments() const
{
    if (!containsCode())
        return {MarkdownSegment{1, *this, MarkdownText{}}};

    QList<MarkdownSegment> segments;
    AttributedString textBuffer;
    AttributedString codeBuffer;
    bool currentIsCode = false;
    auto flush = [&](bool code) {
        AttributedString &buffer = code ? codeBuffer : textBuffer;
        if (buffer.isEmpty())
            return;
        buffer.trimNewlines();
        MarkdownSegment segment{0, buffer, MarkdownText{}};
        if (code)
            segment.type.emplace<MarkdownCode>(MarkdownCode{buffer.codeLanguage()});
        segments.append(std::move(segment));
        buffer = AttributedString();
    };
    for (const Run &r : m_runs) {
        const bool code = isTrue(r.attributes.value(isCodeAttribute));
        if (code != currentIsCode) {
            flush(currentIsCode);
            currentIsCode = code;
        }
        (code ? codeBuffer : textBuffer).append(m_text.mid(r.start, r.length), r.attributes);
    }
    flush(currentIsCode);
    for (qsizetype i = 0; i < segments.size(); ++i)
        segments[i].segmentId = int(i);
    return segments;
}

// Layout: "VAS1", u32 text bytes, UTF-8 text, u32 run count, then per run
// u32 length and u32 attribute count, then per attribute u16 name bytes, the
// name, u8 type (0 bool, 1 int64, 2 double, 3 text) and the value (1 byte,
// 8 bytes, 8 bytes, or u32 bytes + UTF-8). Integers are big-endian.
namespace {

constexpr char kMagic[4] = {'V', 'A', 'S', '1'};
constexpr quint32 kMaxAttributes = 256;

class Writer {
public:
    QByteArray out;
    template<typename T>
    void number(T v)
    {
        char buf[sizeof(T)];
        qToBigEndian<T>(v, buf);
        out.append(buf, sizeof(T));
    }
    void bytes(const QByteArray &b, bool wide)
    {
        if (wide)
            number<quint32>(quint32(b.size()));
        else
            number<quint16>(quint16(b.size()));
        out.append(b);
    }
};

class Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}
    template<typename T>
    T number()
    {
        need(sizeof(T));
        T v = qFromBigEndian<T>(m_data.data() + m_at);
        m_at += sizeof(T);
        return v;
    }
    QByteArrayView bytes(qsizetype n)
    {
        need(n);
        QByteArrayView v = m_data.sliced(m_at, n);
        m_at += n;
        return v;
    }
    bool atEnd() const { return m_at == m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_at; }

private:
    void need(qsizetype n) const
    {
        if (n < 0 || n > m_data.size() - m_at)
            throw Error(QStringLiteral("The cached text is truncated"));
    }
    QByteArrayView m_data;
    qsizetype m_at = 0;
};

} // namespace

QByteArray AttributedString::cacheData() const
{
    Writer w;
    w.out.append(kMagic, 4);
    w.bytes(m_text.toUtf8(), true);
    w.number<quint32>(quint32(m_runs.size()));
    for (const Run &r : m_runs) {
        w.number<quint32>(quint32(r.length));
        w.number<quint32>(quint32(r.attributes.size()));
        for (auto it = r.attributes.cbegin(); it != r.attributes.cend(); ++it) {
            w.bytes(it.key().toUtf8(), false);
            w.number<quint8>(quint8(it.value().index()));
            std::visit(
                [&w](const auto &v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, bool>)
                        w.number<quint8>(v ? 1 : 0);
                    else if constexpr (std::is_same_v<V, qint64>)
                        w.number<qint64>(v);
                    else if constexpr (std::is_same_v<V, double>)
                        w.number<quint64>(std::bit_cast<quint64>(v));
                    else
                        w.bytes(v.toUtf8(), true);
                },
                it.value());
        }
    }
    return w.out;
}

AttributedString AttributedString::fromCacheData(QByteArrayView bytes)
{
    Reader r(bytes);
    if (r.bytes(4) != QByteArrayView(kMagic, 4))
        throw Error(QStringLiteral("Not a cached text"));
    AttributedString out;
    out.m_text = QString::fromUtf8(r.bytes(r.number<quint32>()));
    const quint32 runCount = r.number<quint32>();
    if (runCount > quint32(out.m_text.size()) || qint64(runCount) * 8 > r.remaining())
        throw Error(QStringLiteral("The cached text has too many runs"));
    qsizetype covered = 0;
    for (quint32 i = 0; i < runCount; ++i) {
        const quint32 length = r.number<quint32>();
        const quint32 count = r.number<quint32>();
        if (length == 0 || qsizetype(length) > out.m_text.size() - covered || count > kMaxAttributes)
            throw Error(QStringLiteral("The cached text has an invalid run"));
        Attributes attributes;
        for (quint32 a = 0; a < count; ++a) {
            const QString name = QString::fromUtf8(r.bytes(r.number<quint16>()));
            switch (r.number<quint8>()) {
            case 0: attributes.insert(name, r.number<quint8>() != 0); break;
            case 1: attributes.insert(name, r.number<qint64>()); break;
            case 2: attributes.insert(name, std::bit_cast<double>(r.number<quint64>())); break;
            case 3: attributes.insert(name, QString::fromUtf8(r.bytes(r.number<quint32>()))); break;
            default: throw Error(QStringLiteral("The cached text has an unknown attribute type"));
            }
        }
        out.m_runs.append({covered, qsizetype(length), attributes});
        covered += length;
    }
    if (covered != out.m_text.size() || !r.atEnd())
        throw Error(QStringLiteral("The cached text's runs do not cover it"));
    out.normalize();
    return out;
}

} // namespace velmora
