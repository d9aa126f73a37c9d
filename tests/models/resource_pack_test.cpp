// The archive reader against the program's own archives: names, order, sizes and the failure paths.
#include "models/manifest.h"
#include "models/zmvoResourcePack.h"

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

using namespace zmvo_test;

namespace
{

// Runs the archive reader over the archives linked in as resources and over one on disk, and
// checks the result, the length and any message it shows. Most tests go through extract(), which
// lends the bytes to a new reader for one call and captures stderr. The others call Extract
// directly, after setting either the data pointer or the file name. Tests that damage an archive
// work on a copy of it.
const unsigned long kCapacity = 2000000;

// A borrowed view of a resource's bytes that frees nothing. Null data with size 0 means that the
// resource was not found.
struct Archive
{
    const unsigned char* data = nullptr;
    unsigned long size = 0;
};

Archive archive(int id)
{
    Archive a;
    // GetModuleHandleA(NULL) and the plain NULL in the calls below both mean the running program,
    // so the resource is found and loaded in the same module.
    HRSRC r = FindResourceA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(id), "FILE");
    if (!r)
        return a;
    a.data = static_cast<const unsigned char*>(LockResource(LoadResource(NULL, r)));
    a.size = SizeofResource(NULL, r);
    return a;
}

class ResourcePack : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Messages must go to stderr for extract() to capture them. The final 1 replaces a value
        // already set in the environment.
        setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
        manifest = load_manifest();
        ASSERT_TRUE(manifest.loaded) << "the generator's manifest is missing";
        buffer.assign(kCapacity, 0);
    }

    // Extracts and returns the message lines written meanwhile.
    bool extract(const void* data, unsigned long size, const char* name, unsigned long* length, std::string* shown)
    {
        // A new reader for each call keeps the position and data of an earlier extraction out of
        // this one.
        zmvoResourcePack pack;
        ::testing::internal::CaptureStderr();
        bool ok = pack.ExtractFromMemory(data, name, buffer.data(), length, size);
        *shown = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(pack.m_pPackData, nullptr) << "lent bytes must not stay with the reader";
        return ok;
    }

    Manifest manifest;
    std::vector<unsigned char> buffer;
};

TEST_F(ResourcePack, ConstructorStartsEmpty)
{
    zmvoResourcePack pack;
    // The count starts at 1, not 0, so the 0 that a completed walk leaves behind can be told from
    // a reader that never started.
    EXPECT_EQ(pack.m_uRemaining, 1u);
    EXPECT_EQ(pack.m_pPackData, nullptr);
}

TEST_F(ResourcePack, EveryEntryUnpacksToItsManifestSizeIncludingTheLast)
{
    for (const ManifestEntry& e : manifest.entries)
    {
        Archive a = archive(e.resource);
        ASSERT_NE(a.data, nullptr) << e.resource;
        // The reader overwrites the length with the unpacked size, so it has to be set back to the
        // full room before each extraction.
        unsigned long length = kCapacity;
        std::string shown;
        EXPECT_TRUE(extract(a.data, a.size, e.name.c_str(), &length, &shown)) << e.name;
        EXPECT_EQ(length, e.unpacked) << e.name;
        EXPECT_EQ(shown, "") << e.name;
    }
    // The credits picture is the last entry of its archive and is a bitmap.
    const ManifestEntry* bmp = manifest.entry("copyright_256x128.bmp");
    ASSERT_NE(bmp, nullptr);
    unsigned long length = kCapacity;
    std::string shown;
    Archive a = archive(bmp->resource);
    ASSERT_TRUE(extract(a.data, a.size, bmp->name.c_str(), &length, &shown));
    EXPECT_EQ(length, 16502u);
    EXPECT_EQ(buffer[0], 'B');
    EXPECT_EQ(buffer[1], 'M');
}

TEST_F(ResourcePack, NamesCompareWithLetterCaseAndMissingNamesFailSilently)
{
    const ManifestEntry* helmet_texture = manifest.entry(".\\zibhelmet.JPG");
    ASSERT_NE(helmet_texture, nullptr);
    Archive a = archive(helmet_texture->resource);
    // Near misses of real names: the extension or the whole name in another case, the leading ".\"
    // left out, and an empty name, which must not match an entry either.
    const char* misses[] = {".\\zibhelmet.jpg", "ZIB-HELMET.MS3D", "zibhelmet.JPG", "", "no such entry"};
    for (const char* name : misses)
    {
        unsigned long length = kCapacity;
        std::string shown;
        EXPECT_FALSE(extract(a.data, a.size, name, &length, &shown)) << name;
        EXPECT_EQ(shown, "") << name;
    }
}

TEST_F(ResourcePack, MissingNameWalksTheWholeTotal)
{
    Archive a = archive(128);
    ASSERT_NE(a.data, nullptr);
    zmvoResourcePack pack;
    // With the data pointer already set, Extract works on these bytes and needs no file name. The
    // cast only fits the member's type.
    pack.m_pPackData = const_cast<unsigned char*>(a.data);
    pack.m_uPackSize = a.size;
    unsigned long length = kCapacity;
    EXPECT_FALSE(pack.Extract("absent.bin", buffer.data(), &length));
    // The walk counts down the archive's total, so 0 shows that the search went through all of it
    // before giving up.
    EXPECT_EQ(pack.m_uRemaining, 0u);
    pack.m_pPackData = nullptr; // lent, not ours to free
}

TEST_F(ResourcePack, SmallBufferShowsTheZlibCodeAndFails)
{
    const ManifestEntry* zib = manifest.entry("Zib_05.ms3d");
    ASSERT_NE(zib, nullptr);
    // The entry must be larger than the 1000 bytes offered below, or the extraction would rightly
    // succeed.
    ASSERT_GT(zib->unpacked, 1000u);
    Archive a = archive(zib->resource);
    unsigned long length = 1000;
    std::string shown;
    EXPECT_FALSE(extract(a.data, a.size, "Zib_05.ms3d", &length, &shown));
    // -5 is zlib's Z_BUF_ERROR, for output that does not fit.
    EXPECT_EQ(shown, ": Pas marche: uncompress returned -5\n");
}

TEST_F(ResourcePack, DamagedStreamShowsDataError)
{
    const ManifestEntry* tex = manifest.entry(".\\lantern.jpg");
    ASSERT_NE(tex, nullptr);
    Archive a = archive(tex->resource);
    std::vector<unsigned char> copy(a.data, a.data + a.size);
    // The texture is the last entry: its stream is the archive's tail. Break its header check bits.
    size_t stream = copy.size() - tex->packed;
    // The first two bytes of a zlib stream, read as one big-endian number, must be a multiple of
    // 31. Flipping the lowest bit breaks that: 0x789C is 30876, or 31 * 996, while 0x789D leaves a
    // remainder of 1. zlib then answers -3, Z_DATA_ERROR.
    copy[stream + 1] ^= 0x01;
    unsigned long length = kCapacity;
    std::string shown;
    EXPECT_FALSE(extract(copy.data(), copy.size(), tex->name.c_str(), &length, &shown));
    EXPECT_EQ(shown, ": Pas marche: uncompress returned -3\n");
}

TEST_F(ResourcePack, TotalOfZeroFailsAtOnce)
{
    Archive a = archive(121);
    std::vector<unsigned char> copy(a.data, a.data + a.size);
    // The archive's total sits in its first four bytes. At zero there is nothing to search, so
    // even a name that is present is not found.
    std::memset(copy.data(), 0, 4);
    unsigned long length = kCapacity;
    std::string shown;
    EXPECT_FALSE(extract(copy.data(), copy.size(), "Zib_05.ms3d", &length, &shown));
    EXPECT_EQ(shown, "");
    // The caller's length is left as it was, since no entry was reached.
    EXPECT_EQ(length, kCapacity);
}

TEST_F(ResourcePack, EntryReachingPastTheEndIsRefused)
{
    const ManifestEntry* tex = manifest.entry(".\\ZibsZib-low-256x256.jpg");
    ASSERT_NE(tex, nullptr);
    Archive a = archive(tex->resource);
    // Cut the archive inside its last entry: the reader must not read past what it was given.
    std::vector<unsigned char> cut(a.data, a.data + a.size - 10);
    unsigned long length = kCapacity;
    std::string shown;
    EXPECT_FALSE(extract(cut.data(), cut.size(), tex->name.c_str(), &length, &shown));
    // Silence shows that the entry was turned down before unpacking, because a failure in zlib
    // would have shown its code.
    EXPECT_EQ(shown, "");
    // The first entry is still whole and is still found.
    length = kCapacity;
    EXPECT_TRUE(extract(cut.data(), cut.size(), "Zib_05.ms3d", &length, &shown));
}

TEST_F(ResourcePack, ExtractFromDiskLoadsTheFileAndOwnsIt)
{
    const ManifestEntry* tex = manifest.entry(".\\zibhelmet.JPG");
    ASSERT_NE(tex, nullptr);
    std::string path = asset_dir() + "/" + manifest.archive_files[tex->resource];
    zmvoResourcePack pack;
    std::snprintf(pack.m_szPackFile, sizeof(pack.m_szPackFile), "%s", path.c_str());
    unsigned long length = kCapacity;
    EXPECT_TRUE(pack.Extract(tex->name.c_str(), buffer.data(), &length));
    EXPECT_EQ(length, tex->unpacked);
    // Bytes read from disk stay with the reader after the call, unlike the lent ones that
    // extract() checks for.
    EXPECT_NE(pack.m_pPackData, nullptr);

    zmvoResourcePack missing;
    std::snprintf(missing.m_szPackFile, sizeof(missing.m_szPackFile), "%s", (path + ".absent").c_str());
    EXPECT_FALSE(missing.Extract(tex->name.c_str(), buffer.data(), &length));
    zmvoResourcePack unnamed;
    // With no file name set there is nothing to open, so both the load and an extraction that
    // depends on it fail.
    EXPECT_FALSE(unnamed.LoadFile());
    EXPECT_FALSE(unnamed.Extract(tex->name.c_str(), buffer.data(), &length));
}

} // namespace
