#pragma once

// Texts made of the pieces given, for checking a function against a plainer
// definition of what it does (a regular expression, say) on every corner the
// pieces can reach: the same texts on every run.

#include <QString>
#include <QStringList>

#include <random>
#include <vector>

namespace velmora::testsupport {

inline std::vector<QString> generatedTexts(const QStringList &pieces, int count, int maxPieces)
{
    std::mt19937 random(20261229);
    std::uniform_int_distribution<int> length(0, maxPieces);
    std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
    std::vector<QString> texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        texts.push_back(text);
    }
    return texts;
}

} // namespace velmora::testsupport
