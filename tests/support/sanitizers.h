// Whether the build runs under a sanitizer whose run-time cannot live with what a test takes away from a process.
#pragma once

namespace zmvo_test
{

// AddressSanitizer reserves terabytes of address space for its shadow memory before main: under an address-space
// limit small enough to refuse a thread's stack, the process cannot start at all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

} // namespace zmvo_test
