// The Windows C runtime's rand/srand: a linear congruential generator returning bits 16..30 of its state.
#include <atomic>

#include <windows.h>

namespace
{
// One process-wide state, seeded with 1 as the runtime starts. Atomic so that a draw from two threads never tears.
std::atomic<unsigned int> g_state{1u};
} // namespace

namespace platform::crt
{

int rand15()
{
    unsigned int old_state = g_state.load(std::memory_order_relaxed);
    unsigned int new_state;
    do
    {
        new_state = old_state * 214013u + 2531011u;
    } while (!g_state.compare_exchange_weak(old_state, new_state, std::memory_order_relaxed));
    return static_cast<int>((new_state >> 16) & 0x7fffu);
}

void srand15(unsigned int seed)
{
    g_state.store(seed, std::memory_order_relaxed);
}

} // namespace platform::crt
