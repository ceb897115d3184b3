#pragma once

// The number of characters (as users count them: grapheme clusters, the way
// velmora::characterCount() counts them) of a text that changes a keystroke
// at a time. A changed text is counted again only between two boundaries
// around the change that nothing on either side can move, wherever the change
// is, so a keystroke in a long text costs about as much as in a short one,
// whatever the text is made of; flags, which pair up from the start of their
// run, are counted by their pairs where a change makes a long run pair up
// the other way.

#include <QString>

namespace velmora {

class CharacterCounter {
public:
    qsizetype count(const QString &text);

private:
    QString m_text; // the text last counted
    qsizetype m_count = -1;
    // Characters of m_text in scripts whose clusters the counter does not
    // know to be independent of what comes before them (see the .cpp).
    qsizetype m_foreign = 0;
};

} // namespace velmora
