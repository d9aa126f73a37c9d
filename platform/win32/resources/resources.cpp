// FindResourceA and friends over the table of resources linked into the program.
#include "win32/resources/resource_table.h"

#include "common/handle_ranges.h"
#include "common/strings.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/module_path.h"

#include <cstdlib>

extern "C" const platform::win32::LinkedResourceTable platform_linked_resources __attribute__((weak));

namespace platform::win32
{
namespace
{

// Handle values: a tag above the 16-bit range, then the table index. They stay far below 2^31.
const uintptr_t resource_tag = common::kResources.first;
const uintptr_t memory_tag = common::kResourceMemory.first;
// Resources past this index would have no handle of their own range.
const uintptr_t kMaxResources = common::kResources.last - common::kResources.first + 1;

// A resource name or type as the API passes it: an integer (MAKEINTRESOURCE or "#123") or a string.
struct Key
{
    bool is_id;
    uint32_t id;
    const char* text;
};

Key key_of(LPCSTR p)
{
    if (IS_INTRESOURCE(p))
        return {true, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)), nullptr};
    if (p[0] == '#')
    {
        char* end = nullptr;
        unsigned long v = std::strtoul(p + 1, &end, 10);
        if (end != p + 1 && *end == '\0' && v <= 0xFFFF)
            return {true, static_cast<uint32_t>(v), nullptr};
    }
    return {false, 0, p};
}

bool matches(const Key& k, const char* text, uint32_t id)
{
    if (k.is_id)
        return text == nullptr && id == k.id;
    return text != nullptr && common::equal_ignoring_case(text, k.text);
}

const LinkedResource* entry_of(uintptr_t handle, uintptr_t tag)
{
    const LinkedResourceTable* table = linked_resources();
    if (!table || handle < tag || handle >= tag + table->count)
        return nullptr;
    return &table->entries[handle - tag];
}

bool module_ok(HMODULE module)
{
    return module == nullptr || module == program_module();
}

} // namespace

const LinkedResourceTable* linked_resources()
{
    const LinkedResourceTable* table = &platform_linked_resources;
    return table;
}

} // namespace platform::win32

using namespace platform::win32;

extern "C" HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    if (!module_ok(hModule))
        return fail(ERROR_INVALID_HANDLE, static_cast<HRSRC>(nullptr));
    if (lpName == nullptr || lpType == nullptr)
        return fail(ERROR_INVALID_PARAMETER, static_cast<HRSRC>(nullptr));
    const Key name = key_of(lpName), type = key_of(lpType);
    const LinkedResourceTable* table = linked_resources();
    bool type_seen = false;
    for (uint32_t i = 0; table && i < table->count && i < kMaxResources; ++i)
    {
        const LinkedResource& r = table->entries[i];
        if (!matches(type, r.type_name, r.type_id))
            continue;
        type_seen = true;
        // Each resource exists in one language only, so whichever language was asked finds it.
        if (matches(name, r.name, r.name_id))
            return reinterpret_cast<HRSRC>(resource_tag + i);
    }
    return fail(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND, static_cast<HRSRC>(nullptr));
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    uintptr_t h = reinterpret_cast<uintptr_t>(hResInfo);
    if (!module_ok(hModule) || !entry_of(h, resource_tag))
        return fail(ERROR_INVALID_HANDLE, static_cast<HGLOBAL>(nullptr));
    return reinterpret_cast<HGLOBAL>(memory_tag + (h - resource_tag));
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData)
{
    const LinkedResource* r = entry_of(reinterpret_cast<uintptr_t>(hResData), memory_tag);
    if (!r)
        return fail(ERROR_INVALID_HANDLE, static_cast<LPVOID>(nullptr));
    return const_cast<unsigned char*>(r->data);
}

extern "C" DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    const LinkedResource* r = entry_of(reinterpret_cast<uintptr_t>(hResInfo), resource_tag);
    if (!module_ok(hModule) || !r)
        return fail(ERROR_INVALID_HANDLE, DWORD{0});
    return r->size;
}
