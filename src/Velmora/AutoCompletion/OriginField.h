#pragma once

// The field of another application that a result window writes into: the
// selection it had when the window opened, then the place after the last text
// written. Every write goes there, wherever the user has put the selection
// since, so that a streamed answer never replaces text the user selected
// meanwhile.

#include "DesktopIntegration/AccessibleElement.h"

#include <optional>

namespace velmora {

class OriginField {
public:
    OriginField() = default;
    OriginField(AccessibleElement element, std::optional<TextRange> range)
        : m_element(std::move(element)), m_range(range)
    {
    }

    bool isValid() const { return !m_element.isNull(); }
    const AccessibleElement &element() const { return m_element; }
    std::optional<TextRange> range() const { return m_range; }

    // Replaces the kept range with text (appends when the range is unknown or
    // past the end) and keeps the place right after it.
    void write(const QString &text);

private:
    AccessibleElement m_element;
    std::optional<TextRange> m_range;
};

} // namespace velmora
