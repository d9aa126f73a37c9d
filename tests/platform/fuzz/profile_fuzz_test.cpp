// Damaged settings files through GetPrivateProfileStringA and WritePrivateProfileStringA, the profile reader under
// AddressSanitizer: every result fits the caller's buffer, is terminated, and a write is read back.
#include "fuzz_support.h"
#include "support/temp_folder.h"
#include <windows.h>

namespace
{

TEST(ProfileFuzz, DamagedSettingsFilesAreReadWithinTheCallersBuffer)
{
    zmvo_test::TempFolder folder;
    const std::string path = folder.file("zibnmavo.ini");
    zmvo_fuzz::Mutator mutator(zmvo_fuzz::corpus("profile"),
                               {"[", "]", "[zibnmavo]", "=", ";", "\"", "'", "\r\n", "\n", "\r", " \t", "\xEF\xBB\xBF",
                                "Sleep=", "sleep", std::string(300, 'v')},
                               20261219);
    const char* const keys[] = {"Sleep", "Camera Speed", "Emissive", "PreviewRatio", "debug", ""};
    const DWORD sizes[] = {256, 1, 2, 17};
    long round = 0, written = 0;
    const long inputs = zmvo_fuzz::run(mutator, [&](const zmvo_fuzz::Bytes& bytes) {
        zmvo_test::write_text(path, std::string(bytes.begin(), bytes.end()));
        const char* key = keys[round % 6];
        const DWORD size = sizes[(round / 6) % 4];
        zmvo_fuzz::ExactBlock out(zmvo_fuzz::Bytes(size, 0xAB));
        char* text = reinterpret_cast<char*>(out.data);
        const DWORD n = GetPrivateProfileStringA("zibnmavo", key, "12  ", text, size, path.c_str());
        ASSERT_LT(n, size);
        ASSERT_EQ(text[n], '\0');
        ASSERT_LE(std::strlen(text), size_t(n)); // a NUL byte of the file may stand inside the value
        if (round % 8 == 0 && WritePrivateProfileStringA("zibnmavo", "Sleep", "5", path.c_str()))
        {
            // What was written is what the next read finds: the first section of that name, its first such key.
            char back[256];
            GetPrivateProfileStringA("zibnmavo", "Sleep", "", back, sizeof back, path.c_str());
            ASSERT_STREQ(back, "5") << std::string(bytes.begin(), bytes.end());
            ++written;
        }
        ++round;
    });
    EXPECT_GT(inputs, 100);
    EXPECT_GT(written, 0);
}

} // namespace
