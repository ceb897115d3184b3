#pragma once

// How deep json::parse lets arrays and objects nest. Reading, copying and
// writing a value recurse once per level, so text from outside that nests
// deeper could exhaust the stack (a stream chunk of 100,000 opening brackets
// would end the process); no record this system reads comes near the limit.

#include "Foundation/Json.h"

namespace velmora {

namespace json {
inline constexpr int maxParseDepth = 512;
} // namespace json

// What json::parse and json::parseOrdered throw for text nested deeper than
// the limit. It is a DecodingError, so a reader that passes over what it
// cannot read passes over this too; a reader of a server's reply fails the
// reply with it instead, since such text is no reply but an attack.
class JsonNestingError : public DecodingError {
public:
    JsonNestingError();
    QString message() const override;
};

} // namespace velmora
