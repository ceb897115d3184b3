#include "LLMClients/ThinkTagProcessor.h"

namespace velmora {

namespace {
const QLatin1String openTag("<think>");
const QLatin1String closeTag("</think>");
} // namespace

ThinkTagProcessor::ThinkTagProcessor(bool startsInReasoning)
    : m_isCollectingReasoning(startsInReasoning), m_isFirstChunk(!startsInReasoning)
{
}

ThinkTagProcessor::Result ThinkTagProcessor::insideReasoning(const QString &text)
{
    const QString joined = m_reasoningBuffer + text;
    if (const qsizetype at = joined.indexOf(closeTag); at >= 0) {
        m_isCollectingReasoning = false;
        m_reasoningBuffer.clear();
        m_ignoreThinkTags = true;
        m_hasProcessedFirstThink = true;
        return {joined.mid(at + closeTag.size()), joined.left(at)};
    }
    // Hold back the longest end that could still grow into the closing tag.
    for (qsizetype k = closeTag.size() - 1; k >= 1; --k) {
        if (joined.endsWith(closeTag.left(k))) {
            m_reasoningBuffer = joined.right(k);
            return {QString(), joined.left(joined.size() - k)};
        }
    }
    m_reasoningBuffer.clear();
    return {QString(), joined};
}

// What stands before the opening tag is dropped; the rest is read inside the block.
ThinkTagProcessor::Result ThinkTagProcessor::enterBlock(const QString &text)
{
    m_isCollectingReasoning = true;
    m_reasoningBuffer.clear();
    return insideReasoning(text.mid(text.indexOf(openTag) + openTag.size()));
}

[[gnu::hot]] ThinkTagProcessor::Result ThinkTagProcessor::process(const QString &chunk)
{
    if (chunk.isEmpty())
        return {};
    if (m_ignoreThinkTags)
        return {chunk, QString()};

    if (!m_thinkTagBuffer.isEmpty()) {
        const QString joined = m_thinkTagBuffer + chunk;
        if (joined.contains(openTag)) {
            m_thinkTagBuffer.clear();
            return enterBlock(joined);
        }
        if (joined.contains(QLatin1Char('<')) && !joined.contains(QLatin1Char('>'))) {
            m_thinkTagBuffer = joined;
            return {};
        }
        m_thinkTagBuffer.clear();
        m_ignoreThinkTags = true;
        return {joined, QString()};
    }

    if (m_isCollectingReasoning)
        return insideReasoning(chunk);

    if (m_isFirstChunk) {
        m_isFirstChunk = false;
        if (chunk.startsWith(QLatin1Char('<'))) {
            m_thinkTagBuffer = chunk;
            return {};
        }
        m_ignoreThinkTags = true;
        return {chunk, QString()};
    }

    // Past the first chunk with nothing held: reached after flush() released a
    // held start, or through the setters. Nothing can open a block any more.
    return {chunk, QString()};
}

ThinkTagProcessor::Result ThinkTagProcessor::flush()
{
    Result out;
    // A reply that arrived as one piece is still held whole: read its think
    // block now rather than show the tags as answer text.
    if (!m_isCollectingReasoning && m_thinkTagBuffer.contains(openTag)) {
        out = enterBlock(std::exchange(m_thinkTagBuffer, QString()));
    }
    if (m_isCollectingReasoning) {
        out.reasoning += std::exchange(m_reasoningBuffer, QString());
        return out;
    }
    if (!m_thinkTagBuffer.isEmpty())
        out.content += std::exchange(m_thinkTagBuffer, QString());
    return out;
}

} // namespace velmora
