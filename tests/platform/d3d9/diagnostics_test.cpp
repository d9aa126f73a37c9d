// The device's diagnostics, in a process started with PLATFORM_TRACE=d3d9 and PLATFORM_D3D9_CAPTURE=<dir>:2: a
// refused call says why on standard error, and Present writes every second frame as a PNG.
#include "common/refusal.h"
#include "d3dx9/image/image.h"
#include "support/d3d9_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace zmvo_test;

namespace
{

// What the calls made by `run` write on standard error.
template <typename F> std::string standard_error_of(F&& run)
{
    // Text buffered before the call must reach the real standard error, not the file.
    std::fflush(stderr);
    // A writable array, because mkstemp replaces the X's in place; the resulting name is used
    // again to read and remove the file.
    char path[] = "/tmp/zmvo_stderr_XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        return "(no temporary file)";
    // Keeps the original standard error open, since dup2 closes descriptor 2 before reusing it for
    // the whole process.
    const int saved = dup(2);
    dup2(file, 2);
    run();
    // Flushed while descriptor 2 still points at the file; after the switch back, buffered text
    // would miss the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    // Opened anew by name so that reading starts at the beginning; the old descriptor's offset
    // sits after the written text.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return text;
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} // namespace

// Each refusal names the call and its reason; an accepted call writes nothing.
TEST(DeviceDiagnostics, ARefusedCallSaysWhyAndAnAcceptedOneIsSilent)
{
    if (!platform::common::tracing("d3d9"))
        GTEST_SKIP() << "run with PLATFORM_TRACE=d3d9 (ctest does)";
    D3D9Window w;
    ASSERT_TRUE(w.open(16, 16));
    IDirect3DDevice9* device = w.device();
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    const struct
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so the device and the
        // light arrive as arguments.
        HRESULT (*call)(IDirect3DDevice9*, const D3DLIGHT9&);
        const char* expected; // empty: nothing written
    } cases[] = {
        {"a light index past the eight", [](IDirect3DDevice9* d, const D3DLIGHT9& l) { return d->SetLight(9, &l); },
         "platform: d3d9: IDirect3DDevice9::SetLight refused: index 9 is not below 8\n"},
        {"a draw without a stream",
         [](IDirect3DDevice9* d, const D3DLIGHT9&) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); },
         "platform: d3d9: IDirect3DDevice9::DrawPrimitive refused: stream 0 has no buffer or a stride of 0\n"},
        {"an end without a scene", [](IDirect3DDevice9* d, const D3DLIGHT9&) { return d->EndScene(); },
         "platform: d3d9: IDirect3DDevice9::EndScene refused: no scene is open\n"},
        {"an accepted light", [](IDirect3DDevice9* d, const D3DLIGHT9& l) { return d->SetLight(7, &l); }, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Neither of the two expected results, so a call that never ran, as when no temporary file
        // could be made, fails the check.
        HRESULT result = E_FAIL;
        const std::string said = standard_error_of([&] { result = c.call(device, light); });
        // The expected text also picks the expected result: an empty string means D3D_OK, anything
        // else D3DERR_INVALIDCALL.
        EXPECT_EQ(*c.expected ? D3DERR_INVALIDCALL : D3D_OK, result);
        EXPECT_EQ(c.expected, said);
    }
}

// With an interval of 2 the second and fourth Present write their back buffer; the first and third do not.
TEST(DeviceDiagnostics, PresentCapturesEverySecondFrame)
{
    const char* setting = std::getenv("PLATFORM_D3D9_CAPTURE");
    if (!setting)
        GTEST_SKIP() << "run with PLATFORM_D3D9_CAPTURE=<dir>:2 (ctest does)";
    // Cuts at the last colon, as the setting's parser does: "/tmp/shots:2" gives "/tmp/shots".
    const std::string directory = std::string(setting).substr(0, std::string(setting).rfind(':'));
    // The result is ignored because the directory may already exist.
    mkdir(directory.c_str(), 0755);
    auto frame = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", n);
        return directory + name;
    };
    // Files left by an earlier run would break the checks on frames 1 and 3 and could satisfy
    // those on 2 and 4.
    for (int n = 1; n <= 4; ++n)
        std::remove(frame(n).c_str());

    D3D9Window w;
    ASSERT_TRUE(w.open(32, 24));
    // Four different colours, so a picture saved under the wrong frame number shows up.
    const D3DCOLOR colours[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    for (D3DCOLOR colour : colours)
    {
        w.device()->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        ASSERT_EQ(D3D_OK, w.device()->Present(nullptr, nullptr, nullptr, nullptr));
    }
    EXPECT_FALSE(exists(frame(1)));
    EXPECT_FALSE(exists(frame(3)));
    for (int n : {2, 4})
    {
        SCOPED_TRACE(frame(n));
        std::ifstream in(frame(n), std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        platform::d3dx9::image::Image picture;
        std::string error;
        ASSERT_TRUE(platform::d3dx9::image::decode_image(bytes.data(), bytes.size(), picture, error)) << error;
        EXPECT_EQ(32u, picture.width);
        EXPECT_EQ(24u, picture.height);
        // Frames count from 1 and the array from 0: frame 2 must hold colours[1], 0xFF405060,
        // exactly, as PNG loses nothing.
        EXPECT_TRUE(near_rgb(rgb_of(picture.at(3, 20)), rgb_of(colours[n - 1]), 0));
    }
}
