#include "LLMClients/SharedText.h"

#include <algorithm>
#include <cstring>

namespace velmora {

SharedText::SharedText(const QString &text)
{
    if (text.isEmpty())
        return;
    // The heap-held QString keeps the characters at m_data in place for every copy of this
    // SharedText.
    auto owner = std::make_shared<const QString>(text);
    m_data = owner->constData();
    m_size = owner->size();
    m_owner = std::move(owner);
}

SharedText::SharedText(QStringView text) : SharedText(text.toString()) {}

// Characters before the builder's size are never written again, so snapshots
// may read them from any thread while the builder appends after them.
struct TextBuilder::Block {
    // Not value-initialised: only what was appended is ever read.
    std::unique_ptr<char16_t[]> storage;
    qsizetype capacity = 0;
    QChar *data() const { return reinterpret_cast<QChar *>(storage.get()); }
};

TextBuilder::TextBuilder(const TextBuilder &other)
    : m_size(0), m_firstNonSpace(other.m_firstNonSpace), m_endNonSpace(other.m_endNonSpace)
{
    // A copy must not append into the storage the original appends into.
    if (other.m_size) {
        m_block = std::make_shared<Block>();
        m_block->capacity = other.m_size;
        m_block->storage.reset(new char16_t[size_t(other.m_size)]);
        std::memcpy(static_cast<void *>(m_block->data()), other.m_block->data(),
                    size_t(other.m_size) * sizeof(QChar));
        m_size = other.m_size;
    }
}

TextBuilder &TextBuilder::operator=(const TextBuilder &other)
{
    // The copy is finished before the move assignment, so a failed allocation leaves this builder
    // unchanged.
    if (this != &other)
        *this = TextBuilder(other);
    return *this;
}

[[gnu::hot]] void TextBuilder::append(QStringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype needed = m_size + text.size();
    if (!m_block || needed > m_block->capacity) {
        auto grown = std::make_shared<Block>();
        grown->capacity = std::max<qsizetype>({needed, m_block ? m_block->capacity * 2 : 0, 64});
        grown->storage.reset(new char16_t[size_t(grown->capacity)]);
        if (m_size)
            std::memcpy(static_cast<void *>(grown->data()), m_block->data(), size_t(m_size) * sizeof(QChar));
        m_block = std::move(grown);
    }
    std::memcpy(static_cast<void *>(m_block->data() + m_size), text.data(), size_t(text.size()) * sizeof(QChar));
    // The last character that is no space, looked for from the end (where a
    // piece of text nearly always has one), and the first only once.
    qsizetype last = text.size() - 1;
    while (last >= 0 && text[last].isSpace())
        --last;
    if (last >= 0) {
        m_endNonSpace = m_size + last + 1;
        if (m_firstNonSpace < 0) {
            qsizetype first = 0;
            while (text[first].isSpace())
                ++first;
            m_firstNonSpace = m_size + first;
        }
    }
    m_size = needed;
}

SharedText TextBuilder::text() const
{
    if (!m_size)
        return {};
    return SharedText(m_block, m_block->data(), m_size);
}

[[gnu::hot]] SharedText TextBuilder::trimmed() const
{
    if (m_firstNonSpace < 0)
        return {};
    return SharedText(m_block, m_block->data() + m_firstNonSpace, m_endNonSpace - m_firstNonSpace);
}

} // namespace velmora
