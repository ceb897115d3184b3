#include "DesktopIntegration/TextStreamingDiffer.h"

#include <QTextBoundaryFinder>

namespace velmora {

namespace {

// The starts of the grapheme clusters of text, followed by its length.
std::vector<qsizetype> graphemeBounds(const QString &text)
{
    std::vector<qsizetype> bounds;
    bounds.reserve(size_t(text.size()) + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        bounds.push_back(at);
    bounds.push_back(text.size());
    return bounds;
}

bool sameCharacter(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    // Only characters with a combining part can be equal in another spelling.
    return a.toString().normalized(QString::NormalizationForm_D) == b.toString().normalized(QString::NormalizationForm_D);
}

} // namespace

QList<TextStreamingDiffer::Part> TextStreamingDiffer::diff(const QString &next)
{
    std::vector<qsizetype> nextBounds = graphemeBounds(next);
    if (m_previousBounds.empty())
        m_previousBounds = graphemeBounds(m_previous);

    const size_t previousCount = m_previousBounds.size() - 1;
    const size_t nextCount = nextBounds.size() - 1;
    size_t k = 0;
    for (; k < previousCount && k < nextCount; ++k) {
        const QStringView a = QStringView(m_previous).sliced(m_previousBounds[k], m_previousBounds[k + 1] - m_previousBounds[k]);
        const QStringView b = QStringView(next).sliced(nextBounds[k], nextBounds[k + 1] - nextBounds[k]);
        if (!sameCharacter(a, b))
            break;
    }

    QList<Part> parts;
    for (size_t i = k; i < previousCount; ++i)
        parts.append(Part::backspace());
    if (k < nextCount)
        parts.append(Part::insert(next.sliced(nextBounds[k])));
    m_previous = next;
    m_previousBounds = std::move(nextBounds);
    return parts;
}

} // namespace velmora
