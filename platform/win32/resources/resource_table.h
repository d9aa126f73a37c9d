// The resources linked into the program: a table that the build generates from the resource script.
// The layer looks the table up through a weak symbol, so a test that links no resources still links.
#pragma once

#include <cstdint>

namespace platform::win32
{

struct LinkedResource
{
    const char* type_name; // a named type ("FILE"), or NULL when type_id is used
    uint32_t type_id;      // an integer type (5 = dialog), 0 when named
    const char* name;      // a named resource, or NULL when name_id is used
    uint32_t name_id;      // an integer identifier
    uint16_t language;     // 1033 for every resource of the program
    const unsigned char* data; // 16-byte aligned, read-only, valid for the whole process
    uint32_t size;
};

struct LinkedResourceTable
{
    const LinkedResource* entries;
    uint32_t count;
};

// The program's table, or NULL when nothing was linked in.
const LinkedResourceTable* linked_resources();

} // namespace platform::win32

// Defined by the generated table object; weak in the layer.
extern "C" const platform::win32::LinkedResourceTable platform_linked_resources;
