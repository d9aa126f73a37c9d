// Every value range the layer hands handles out of, in one table, checked at compile time not to overlap.
//
// Functions that take "any handle" (CloseHandle, GetObjectA) and a caller's mix-up of two handle types must never
// find a record of the wrong kind, so each kind owns a range apart from every other. Every value stays below 2^31
// (the predefined registry keys and INVALID_HANDLE_VALUE aside, which the API fixes), so a handle printed with %d
// after a cast is exact.
//
// Two kinds of handle have no range here: the HWND of a window with an X window is its X id (below 0x20000000,
// X ids use at most 29 bits), and the physics kit hands out the addresses of its records, which it keeps until
// their simulator goes so that no address names two bodies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::common
{

struct HandleRange
{
    uintptr_t first; // the first value handed out; never 0
    uintptr_t last;  // the last value that may be handed out
    uintptr_t step;  // the distance from one value to the next; >= 1

    constexpr bool overlaps(const HandleRange& other) const
    {
        return first <= other.last && other.first <= last;
    }
};

// HWNDs of X windows: the X id itself. Not allocated by the layer; listed so that nothing else is put here.
constexpr HandleRange kXWindowIds{0x00000001u, 0x1FFFFFFFu, 1};
// HWNDs of windows without an X window of their own (dialog controls); the window module numbers them.
constexpr HandleRange kWindowlessWindows{0x20000000u, 0x2FFFFF00u, 1};
// The shell's pseudo windows (Progman, SHELLDLL_DefView, SysListView32): fixed values from the start of the range.
constexpr HandleRange kShellWindows{0x2FFFFF01u, 0x2FFFFFFFu, 1};
// HICONs of the icon table.
constexpr HandleRange kIcons{0x30000001u, 0x3FFFFFFFu, 1};
// HGDIOBJs of the GDI object table: memory DCs, bitmaps, brushes, fonts.
constexpr HandleRange kGdiObjects{0x40000001u, 0x4FFFFFFFu, 1};
// HKEYs of opened registry keys.
constexpr HandleRange kRegistryKeys{0x50000001u, 0x57FFFFFFu, 1};
// Kernel HANDLEs (threads, mutexes, files, searches, processes), stepping by 4 as Windows does.
constexpr HandleRange kKernelHandles{0x60000004u, 0x6FFFFFFCu, 4};
// HDCs of GetDC: screen and window DCs that answer capability queries only.
constexpr HandleRange kWindowDcs{0x7E000000u, 0x7EFFFFFFu, 1};
// The stock arrow cursor of LoadCursorA, one fixed value.
constexpr HandleRange kArrowCursor{0x7F7F0001u, 0x7F7F0001u, 1};

// The ranges of the shared handle space: pairwise apart, and below 2^31.
constexpr HandleRange kSharedRanges[] = {kXWindowIds,   kWindowlessWindows, kShellWindows, kIcons,      kGdiObjects,
                                         kRegistryKeys, kKernelHandles,     kWindowDcs,    kArrowCursor};

// Values of calls that take neither a window, a GDI object nor a kernel handle, so they may lie inside the X id
// range: the program's HMODULE, and FindResourceA's HRSRC and LoadResource's HGLOBAL (a tag plus the index in the
// linked resource table). Apart from each other and from every range above but the X ids.
constexpr HandleRange kProgramModule{0x00400000u, 0x00400000u, 1};
constexpr HandleRange kResources{0x00520000u, 0x0052FFFFu, 1};
constexpr HandleRange kResourceMemory{0x00530000u, 0x0053FFFFu, 1};

constexpr HandleRange kModuleRanges[] = {kProgramModule, kResources, kResourceMemory};

namespace handle_range_checks
{

template <std::size_t N> constexpr bool apart(const HandleRange (&ranges)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (ranges[i].overlaps(ranges[j]))
                return false;
    return true;
}

template <std::size_t N> constexpr bool well_formed(const HandleRange (&ranges)[N])
{
    for (const HandleRange& r : ranges)
        if (r.first == 0 || r.first > r.last || r.step == 0 || r.last >= (uintptr_t(1) << 31))
            return false;
    return true;
}

template <std::size_t N, std::size_t M>
constexpr bool apart_except_x_ids(const HandleRange (&module)[N], const HandleRange (&shared)[M])
{
    for (const HandleRange& a : module)
        for (const HandleRange& b : shared)
            if (!(b.first == kXWindowIds.first && b.last == kXWindowIds.last) && a.overlaps(b))
                return false;
    return true;
}

} // namespace handle_range_checks

static_assert(handle_range_checks::well_formed(kSharedRanges), "a handle range is empty, starts at 0 or passes 2^31");
static_assert(handle_range_checks::well_formed(kModuleRanges), "a module range is empty, starts at 0 or passes 2^31");
static_assert(handle_range_checks::apart(kSharedRanges), "two handle ranges overlap");
static_assert(handle_range_checks::apart(kModuleRanges), "two module ranges overlap");
static_assert(handle_range_checks::apart_except_x_ids(kModuleRanges, kSharedRanges),
              "a module value lies in a handle range other than the X ids");

} // namespace platform::common
