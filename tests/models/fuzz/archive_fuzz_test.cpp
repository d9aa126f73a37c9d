// Bounded random corruption of the real archives and models, run under AddressSanitizer: the reader and the
// parser must refuse or accept damaged bytes without reading outside what they were given.
#include "models/manifest.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoResourcePack.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace zmvo_test;

namespace
{

// A heap block of exactly the bytes' size, so that the sanitizer sees any read past the end.
struct ExactBlock
{
    explicit ExactBlock(const std::vector<unsigned char>& bytes) : size(bytes.size())
    {
        data = static_cast<unsigned char*>(std::malloc(size ? size : 1));
        if (size)
            std::memcpy(data, bytes.data(), size);
    }
    ~ExactBlock()
    {
        std::free(data);
    }
    unsigned char* data;
    size_t size;
};

void corrupt(std::vector<unsigned char>& bytes, std::mt19937& rng)
{
    if (bytes.empty())
        return;
    std::uniform_int_distribution<int> kind(0, 4);
    switch (kind(rng))
    {
    case 0: // a few random bytes anywhere
        for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n; ++i)
            bytes[rng() % bytes.size()] = static_cast<unsigned char>(rng());
        break;
    case 1: // a cut
        bytes.resize(rng() % bytes.size());
        break;
    case 2: // a size or count field near the front, where the headers are
        for (int i = 0; i < 4; ++i)
            bytes[rng() % std::min<size_t>(bytes.size(), 64)] = static_cast<unsigned char>(rng());
        break;
    case 3: // an extreme value in a 16- or 32-bit field
    {
        size_t at = rng() % bytes.size();
        for (size_t i = at; i < bytes.size() && i < at + 4; ++i)
            bytes[i] = rng() % 2 ? 0xFF : 0x00;
        break;
    }
    default: // bit flips
        for (int i = 0, n = 1 + static_cast<int>(rng() % 16); i < n; ++i)
            bytes[rng() % bytes.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
        break;
    }
}

TEST(ArchiveFuzz, DamagedArchivesAndModelsNeverReadOutOfBounds)
{
    setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
    Manifest manifest = load_manifest();
    ASSERT_TRUE(manifest.loaded);
    std::mt19937 rng(20261218);
    std::vector<unsigned char> out(2000000);
    int accepted = 0, refused = 0, parsed = 0;
    // The message boxes of damaged streams go to standard error, and so would the sanitizer's report.
    for (const auto& file : manifest.archive_files)
    {
        const std::vector<unsigned char> original = read_bytes(asset_dir() + "/" + file.second);
        ASSERT_FALSE(original.empty()) << file.second;
        for (int round = 0; round < 300; ++round)
        {
            std::vector<unsigned char> bytes = original;
            corrupt(bytes, rng);
            ExactBlock block(bytes);
            for (const ManifestEntry& e : manifest.entries)
            {
                if (e.resource != file.first)
                    continue;
                zmvoResourcePack pack;
                unsigned long length = static_cast<unsigned long>(out.size());
                bool ok = pack.ExtractFromMemory(block.data, e.name.c_str(), out.data(), &length,
                                                 static_cast<unsigned long>(block.size));
                ok ? ++accepted : ++refused;
                if (ok && manifest.models.count(e.name))
                {
                    // Whatever unpacked goes through the parser with its exact length.
                    std::vector<unsigned char> unpacked(out.begin(), out.begin() + static_cast<long>(length));
                    ExactBlock model_bytes(unpacked);
                    zmvoMS3DModel model;
                    parsed += model.ParseMS3D(model_bytes.data, static_cast<unsigned long>(model_bytes.size));
                }
            }
        }
    }
    // Models damaged after unpacking, where zlib's checksum cannot catch it first.
    for (const auto& m : manifest.models)
    {
        const ManifestEntry* e = manifest.entry(m.first);
        ASSERT_NE(e, nullptr);
        zmvoResourcePack pack;
        std::snprintf(pack.m_szPackFile, sizeof(pack.m_szPackFile), "%s",
                      (asset_dir() + "/" + manifest.archive_files[e->resource]).c_str());
        unsigned long length = static_cast<unsigned long>(out.size());
        ASSERT_TRUE(pack.Extract(e->name.c_str(), out.data(), &length));
        const std::vector<unsigned char> original(out.begin(), out.begin() + static_cast<long>(length));
        for (int round = 0; round < 400; ++round)
        {
            std::vector<unsigned char> bytes = original;
            corrupt(bytes, rng);
            ExactBlock block(bytes);
            zmvoMS3DModel model;
            parsed += model.ParseMS3D(block.data, static_cast<unsigned long>(block.size));
            // Whatever was accepted is internally consistent: each list holds its count.
            for (int j = 0; j < model.GetNumJoints(); ++j)
            {
                const Ms3dJoint* joint = nullptr;
                model.GetJoint(j, &joint);
                ASSERT_NE(joint, nullptr);
                EXPECT_EQ(joint->keyFramesRot.size(), joint->numKeyFramesRot);
                EXPECT_LT(std::strlen(joint->name), sizeof(joint->name));
            }
        }
    }
    // Both outcomes occurred: the corruption reached the paths it was meant to reach.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(parsed, 0);
}

} // namespace
