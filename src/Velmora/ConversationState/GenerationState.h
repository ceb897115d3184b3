#pragma once

#include <QtGlobal>

namespace velmora {

// The reply phase of one chat: ready (no reply in progress), sending (the
// request is being built), generating (the reply streams).
enum class GenerationState : quint8 { ready, sending, generating };

} // namespace velmora
