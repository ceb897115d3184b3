#pragma once

// Reply text from token pieces: a piece can end inside a multi-byte UTF-8
// character whose rest comes with the next token, so only whole characters
// are handed on and an unfinished tail waits for the next piece.

#include <QString>

#include <cstddef>
#include <string>

namespace velmora {

class Utf8Carry {
public:
    // The whole characters of what was held plus bytes; keeps an unfinished tail.
    QString take(const char *bytes, std::size_t size);
    // Whatever is still held, invalid bytes replaced, and forgets it.
    QString flush();

private:
    std::string m_held;
};

} // namespace velmora
