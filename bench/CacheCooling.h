#pragma once

// For callgrind's cache simulation: cool() evicts what the caches hold as
// another process's turn does (a sweep over 4 MB of data and 64 KB of code),
// so that the misses after it are the code and data lines the measured work
// touches: its footprint.

#include <cstddef>
#include <vector>

extern "C" void velmoraBenchCodeSweep();
asm(R"(
    .pushsection .text.velmoraBenchCodeSweep,"ax",@progbits
    .globl velmoraBenchCodeSweep
    .type velmoraBenchCodeSweep,@function
velmoraBenchCodeSweep:
    .rept 16384
    nopl 0(%rax)
    .endr
    ret
    .size velmoraBenchCodeSweep, .-velmoraBenchCodeSweep
    .popsection
)");

namespace velmora::bench {

__attribute__((noinline)) inline void cool()
{
    static std::vector<char> sweepData(4 << 20);
    for (std::size_t i = 0; i < sweepData.size(); i += 64)
        sweepData[i]++;
    velmoraBenchCodeSweep();
}

} // namespace velmora::bench
