#pragma once

// Whether this test program was built with AddressSanitizer (make asan).

namespace velmora::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool underAsan = true;
#else
inline constexpr bool underAsan = false;
#endif
#else
inline constexpr bool underAsan = false;
#endif

// How many times longer the code under test may take: make asan takes a full
// stack of every allocation, so that a leak inside Qt is told from ours, and
// allocation-heavy work (a TLS handshake loading the system's CA bundle, a
// list making its rows) runs several times slower than in a release build.
inline constexpr int slowdown = underAsan ? 5 : 1;

} // namespace velmora::test
