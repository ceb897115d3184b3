/*
 * Plays a sentence word by word, with one counter holding the whole state: below the word count it
 * is the next word to type, at the count the sentence has just ended, and above it the reset is
 * awaited.
 */
#include "Velmora/Tour/KeyboardDemoModel.h"

namespace velmora::tour {

KeyboardDemoModel::KeyboardDemoModel(QObject *parent) : QObject(parent), m_words(defaultWords()) {}

QStringList KeyboardDemoModel::defaultWords()
{
    return {QStringLiteral("Please"), QStringLiteral("help"), QStringLiteral("me"),  QStringLiteral("order"),
            QStringLiteral("a"),      QStringLiteral("pizza"), QStringLiteral("and"), QStringLiteral("a"),
            QStringLiteral("cup"),    QStringLiteral("of"),    QStringLiteral("coffee")};
}

void KeyboardDemoModel::setWords(const QStringList &words)
{
    if (m_words == words)
        return;
    m_words = words;
    Q_EMIT wordsChanged();
    Q_EMIT changed();
}

bool KeyboardDemoModel::tick()
{
    // With 11 words, ticks 1 to 11 type and tick 12 moves the counter to 12 and returns true;
    // later ticks match neither branch.
    if (m_counter == m_words.size()) {
        m_isShowLoading = false;
        ++m_counter;
        Q_EMIT changed();
        return true;
    }
    if (m_counter < m_words.size()) {
        m_displayedText += m_words.at(m_counter) + QLatin1Char(' ');
        ++m_counter;
        m_isShowLoading = true;
        Q_EMIT changed();
    }
    return false;
}

void KeyboardDemoModel::reset()
{
    m_displayedText.clear();
    m_counter = 0;
    Q_EMIT changed();
}

} // namespace velmora::tour
