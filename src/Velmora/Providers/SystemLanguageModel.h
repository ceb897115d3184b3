#pragma once

// The operating system's own on-device language model. This platform has
// none: it always reports itself unavailable, so the system provider is never
// listed and never chosen as the default model.

#include <QString>

namespace velmora {

class SystemLanguageModel {
public:
    static bool isAvailable() { return false; }
    // The model id the system provider would serve.
    static QString modelID() { return QStringLiteral("apple-foundation-model"); }
};

} // namespace velmora
