/*
 * Writes text into another application's field at a remembered range, then moves that range behind
 * the new text so that successive writes line up.
 */
#include "Velmora/AutoCompletion/OriginField.h"

#include "DesktopIntegration/AccessibleElementHelper.h"

#include <algorithm>

namespace velmora {

void OriginField::write(const QString &text)
{
    if (m_element.isNull())
        return;
    const std::optional<int> count = m_element.characterCount();
    if (!count) {
        AccessibleElementHelper::replaceSelection(text, m_element);
        return;
    }
    // With 10 characters, a range at 8 of length 5 is cut to 2, and one at 12 becomes an append at
    // 10.
    const TextRange range = m_range.value_or(TextRange{*count, 0});
    const int location = std::clamp(range.location, 0, *count);
    const int length = std::clamp(range.length, 0, *count - location);
    if (length > 0)
        m_element.deleteText(location, location + length);
    if (!text.isEmpty())
        m_element.insertText(location, text);
    const int after = location + m_element.lengthOf(text);
    m_element.moveCaret(after);
    m_range = TextRange{after, 0};
}

} // namespace velmora
