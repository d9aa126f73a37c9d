// PLATFORM_ASSERT: the layer's own invariants (a table slot's kind, a lock held), checked in builds without NDEBUG.
// Caller mistakes are never asserted: they are refused the API's way.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace platform::common
{

[[noreturn]] inline void assertion_failed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "platform: %s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

} // namespace platform::common

#ifdef NDEBUG
#define PLATFORM_ASSERT(condition) ((void)0)
#else
#define PLATFORM_ASSERT(condition)                                                                                     \
    ((condition) ? (void)0 : ::platform::common::assertion_failed(#condition, __FILE__, __LINE__))
#endif
