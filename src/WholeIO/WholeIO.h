#pragma once

#include <cstddef>

namespace velmora {

// Reads or writes size bytes at data on the descriptor fd, in as many calls
// as it takes: a call a signal cut short is made again, and where the
// descriptor does not block (a terminal or pipe set so by another program
// sharing it) the call waits until it can go on. False at the end of the
// input, or once the descriptor takes no more (its reader went away) or
// fails: the bytes left have nowhere to go.
bool readWhole(int fd, char *data, std::size_t size);
bool writeWhole(int fd, const char *data, std::size_t size);

} // namespace velmora
