// Whether the build runs under AddressSanitizer, and what a test may tell its leak checker.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZMVO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZMVO_TEST_ASAN 1
#endif
#endif

#ifdef ZMVO_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace zmvo_test
{

// AddressSanitizer reserves terabytes of address space for its shadow memory before main, and its allocator needs
// room of its own: under an address-space limit small enough to refuse a thread's stack or a large block, the
// process cannot start or dies in the sanitizer's allocator.
#ifdef ZMVO_TEST_ASAN
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// From here to the end of the calling thread's life, what it allocates is not reported as leaked: for a process
// that ends on purpose with objects the program keeps to its exit.
inline void leave_what_follows_to_the_exit()
{
#ifdef ZMVO_TEST_ASAN
    __lsan_disable();
#endif
}

} // namespace zmvo_test
