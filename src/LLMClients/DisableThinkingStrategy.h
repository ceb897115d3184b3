#pragma once

namespace velmora {

// How a vendor is told to turn thinking off, for the common encoder.
enum class DisableThinkingStrategy {
    none,           // nothing is written
    thinkingType,   // "thinking": {"type": "disabled"}
    enableThinking, // "enable_thinking": false
};

} // namespace velmora
