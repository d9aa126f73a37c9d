// The asset generator: byte-identical output from run to run, and what it writes matches what the build embeds.
#include "models/manifest.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace zmvo_test;

namespace
{

// Gives the command's own exit code. -1 stands for a shell that could not be started or was ended
// by a signal, so a crash can't be mistaken for success.
int run(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each run gets its own empty folder, so the second can't pick up or skip anything the first
// wrote.
TEST(AssetGen, TwoRunsWriteTheSameBytes)
{
    const char* tool = std::getenv("ZMVO_ASSETGEN");
    ASSERT_NE(tool, nullptr);
    TempFolder first_folder, second_folder;
    const std::string a = first_folder.path(), b = second_folder.path();
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(run(std::string("'") + tool + "' '" + a + "'"), 0);
    ASSERT_EQ(run(std::string("'") + tool + "' '" + b + "'"), 0);
    // The first run's manifest says which files to compare; the manifest itself joins the list by
    // hand, since it is not among its archive files.
    Manifest manifest = load_manifest(a + "/manifest.txt");
    ASSERT_EQ(manifest.archive_files.size(), 4u);
    std::vector<std::string> files = {"manifest.txt"};
    for (const auto& f : manifest.archive_files)
        files.push_back(f.second);
    for (const std::string& f : files)
    {
        std::vector<unsigned char> first = read_bytes(a + "/" + f), second = read_bytes(b + "/" + f);
        // Two empty results would compare equal, so an empty first file has to fail before the
        // comparison.
        ASSERT_FALSE(first.empty()) << f;
        EXPECT_EQ(first, second) << f << " differs between two runs";
        // The build's own copy came from the same generator.
        EXPECT_EQ(first, read_bytes(asset_dir() + "/" + f)) << f;
    }
}

TEST(AssetGen, ManifestFiguresAddUp)
{
    Manifest manifest = load_manifest();
    ASSERT_TRUE(manifest.loaded);
    for (const auto& f : manifest.archive_files)
    {
        std::vector<unsigned char> bytes = read_bytes(asset_dir() + "/" + f.second);
        // An archive is a 4-byte field followed by 36 bytes plus the packed data for each entry.
        // With packed sizes 100 and 50, total is 150 and size is 4 + 136 + 86 = 226.
        unsigned long total = 0, size = 4;
        for (const ManifestEntry& e : manifest.entries)
            if (e.resource == f.first)
            {
                total += e.packed;
                size += 36 + e.packed;
                EXPECT_LE(e.unpacked, 2000000u) << e.name;
            }
        EXPECT_EQ(bytes.size(), size) << f.second;
        // Stops before the four bytes below are indexed in a file too short to hold them.
        ASSERT_GE(bytes.size(), 4u);
        // The leading field is little-endian and sums the packed data alone, without the 36 bytes
        // per entry. The cast keeps the top byte from being shifted into an int's sign bit.
        EXPECT_EQ(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned long>(bytes[3]) << 24), total);
    }
    EXPECT_EQ(manifest.models.at("Zib_05.ms3d").number("joints"), 32);
    EXPECT_EQ(manifest.models.at("Mavo_06.ms3d").number("joints"), 34);
    EXPECT_EQ(manifest.models.at("zib-helmet.ms3d").number("joints"), 1);
    EXPECT_EQ(manifest.models.at("lantern.ms3d").number("joints"), 0);
    EXPECT_GE(manifest.models.at("Zib_05.ms3d").number("total_frames"), 148);
    EXPECT_GE(manifest.models.at("Mavo_06.ms3d").number("total_frames"), 108);
}

} // namespace
