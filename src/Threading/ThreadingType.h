#pragma once

namespace velmora {

// How the blocks of a container's queue may overlap: reads side by side with
// exclusive writes (concurrent), or one block at a time in submission order (serial).
enum class ThreadingType { concurrent, serial };

} // namespace velmora
