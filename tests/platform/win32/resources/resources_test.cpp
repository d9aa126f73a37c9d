// FindResourceA and friends over the program's linked resource table.
#include "models/manifest.h"

#include <cstdint>
#include <cstring>

#include <windows.h>

#include <gtest/gtest.h>

using namespace zmvo_test;

namespace
{

// Checks resource lookup and access against the archive files named in a manifest. The calls form
// a chain: FindResourceA gives an HRSRC, LoadResource turns it into an HGLOBAL, and LockResource
// turns that into a pointer to the bytes, while SizeofResource takes the HRSRC. Failed calls
// return null or zero, and for FindResourceA the last error tells whether the module, the type or
// the name was wrong.
TEST(Resources, EachArchiveIsFoundAndHoldsTheGeneratedBytes)
{
    Manifest manifest = load_manifest();
    ASSERT_EQ(manifest.archive_files.size(), 4u);
    for (const auto& a : manifest.archive_files)
    {
        HRSRC r = FindResourceA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(a.first), "FILE");
        ASSERT_NE(r, nullptr) << a.first;
        HGLOBAL g = LoadResource(NULL, r);
        ASSERT_NE(g, nullptr);
        const unsigned char* p = static_cast<const unsigned char*>(LockResource(g));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "blocks are 16-byte aligned";
        std::vector<unsigned char> file = read_bytes(asset_dir() + "/" + a.second);
        // Asserted because memcmp reads file.size() bytes from both blocks and must not run past a
        // shorter resource.
        ASSERT_EQ(SizeofResource(NULL, r), file.size());
        EXPECT_EQ(std::memcmp(p, file.data(), file.size()), 0);
    }
}

TEST(Resources, NamesAndTypesInEveryForm)
{
    HRSRC by_id = FindResourceA(NULL, MAKEINTRESOURCEA(143), "FILE");
    ASSERT_NE(by_id, nullptr);
    struct Case
    {
        LPCSTR name, type;
    };
    // "#143" is the text form of the integer id 143, and type names ignore case, so every row must
    // give the very same handle.
    const Case same[] = {{"#143", "FILE"}, {MAKEINTRESOURCEA(143), "file"}, {"#143", "File"}};
    for (const Case& c : same)
        EXPECT_EQ(FindResourceA(GetModuleHandleA(NULL), c.name, c.type), by_id);
    EXPECT_NE(FindResourceA(NULL, MAKEINTRESOURCEA(121), "FILE"), by_id);
}

TEST(Resources, MissingNamesAndTypesSetTheirErrors)
{
    struct Case
    {
        LPCSTR name, type;
        DWORD error;
    };
    // The first three rows use a known type, so the name is at fault. In the last two, id 121
    // exists under "FILE", so the error must point at the type.
    const Case cases[] = {
        {MAKEINTRESOURCEA(999), "FILE", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"ZIB", "FILE", ERROR_RESOURCE_NAME_NOT_FOUND},  // a string name never matches an integer id
        {"#12x", "FILE", ERROR_RESOURCE_NAME_NOT_FOUND}, // not a number: a plain string name
        {MAKEINTRESOURCEA(121), "FILES", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {MAKEINTRESOURCEA(121), RT_RCDATA, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(FindResourceA(NULL, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(Resources, BadHandlesFailCleanly)
{
    SetLastError(0);
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(0x1234), MAKEINTRESOURCEA(121), "FILE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LoadResource(NULL, reinterpret_cast<HRSRC>(0x77)), nullptr);
    EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(0x77)), nullptr);
    EXPECT_EQ(SizeofResource(NULL, reinterpret_cast<HRSRC>(0x77)), 0u);
    // A handle of the wrong kind: a resource handle is not memory.
    HRSRC r = FindResourceA(NULL, MAKEINTRESOURCEA(121), "FILE");
    ASSERT_NE(r, nullptr);
    // The handle is live but has not been through LoadResource, so LockResource must refuse it.
    EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(r)), nullptr);
}

} // namespace
