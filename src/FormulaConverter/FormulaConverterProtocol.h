#pragma once

// What FormulaEngine and its converter process (velmora-formula-converter)
// say to each other over the process's standard input and output: frames of
// one kind byte, a four-byte little-endian length and that many bytes of
// UTF-8. The process first says Ready (or LoadFailed, with the reason, and
// ends); then it answers each Formula with its Svg or an Error, one answer per
// formula in the order they came, so several formulas can be on their way at
// once.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <utility>

namespace velmora::FormulaConverterProtocol {

enum Kind : char {
    Ready = 'R',
    LoadFailed = 'L',
    Formula = 'F',
    Svg = 'S',
    Error = 'E',
};

struct Frame {
    char kind;
    QByteArray payload;
};

constexpr qsizetype kHeaderSize = 5;
// No formula or SVG comes near it; a longer frame means the stream is lost.
constexpr std::uint32_t kMaxFrame = 64u * 1024 * 1024;

inline QByteArray frame(char kind, QByteArrayView payload)
{
    const auto size = std::uint32_t(payload.size());
    QByteArray out;
    out.reserve(kHeaderSize + payload.size());
    out.append(kind);
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((size >> shift) & 0xff));
    out.append(payload);
    return out;
}

// The kind and payload length of a frame's first kHeaderSize bytes.
inline std::pair<char, std::uint32_t> header(QByteArrayView bytes)
{
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(std::uint8_t(bytes[1 + i])) << (8 * i);
    return {bytes[0], size};
}

} // namespace velmora::FormulaConverterProtocol
