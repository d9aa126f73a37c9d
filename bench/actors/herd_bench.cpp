// Frame cost of the herd at 1920 x 1080 over the desktop floor with its icons in play: 0, 16 and 50 Zibs updated
// (their states, steering, claims and kicks, one SetAnimationFrame each) and drawn through the skinning effect; and
// the update alone. Run from the build folder under an X server (scripts/xvfb.sh); each frame waits for the GPU.
#include "actors/zmvoZib.h"
#include "actors/zmvoZibHerd.h"
#include "d3d9/device_bridge.h"
#include "desktop/zmvoDesktop.h"
#include "shell/zmvoScreenMetrics.h"
#include "shell/zmvoSettings.h"
#include "support/d3d9_fixture.h"
#include "support/desktop_world.h"
#include "support/fixture_desktop.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

const UINT kWidth = 1920, kHeight = 1080;

// A herd of n Zibs on the device, made as start-up makes it from "Additional Zib Number"; walked in for a while so
// that it is spread over the floor, claiming and kicking.
std::unique_ptr<zmvoZibHerd> make_herd(IDirect3DDevice9* device, int n)
{
    std::ofstream(swSettings->GetIniFile()) << "[zibnmavo]\nAdditional Zib Number=" << n << "\n";
    swSettings->Load();
    srand(11);
    std::unique_ptr<zmvoZibHerd> herd(new zmvoZibHerd(device));
    std::remove(swSettings->GetIniFile());
    swSettings->Load();
    herd->m_bPlainDraw = false;
    for (int i = 0; i < 300; ++i)
        herd->Update(0.0f, 1.2f);
    return herd;
}

// Arg: the herd's size. Arg 1 of the second: 1 frames with the draw, 0 the update alone.
void BM_HerdFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool draw = state.range(1) == 1;
    m_fScreenWidth = float(kWidth);
    m_fScreenHeight = float(kHeight);
    m_iIconResolution = 48;
    // One device for every run, opened before any fixture changes the environment: the model cache keeps the
    // Zib's prototype on the device that first made it.
    static zmvo_test::D3D9Window window;
    static const bool opened = window.open(kWidth, kHeight);
    if (!opened)
    {
        state.SkipWithError("no X display or device");
        return;
    }
    IDirect3DDevice9* device = window.device();
    zmvo_test::FixtureDesktop fixture;
    fixture.make_desktop(50);
    {
        auto desktop = std::make_unique<zmvoDesktop>();
        if (!desktop->Init(device, 10, false))
        {
            state.SkipWithError("the desktop could not be set up");
            return;
        }
        zmvo_test::DesktopWorld world(device, zmvo_test::DesktopWorld::Wrapper::Program);
        world.build(desktop->GetItems());
        world.run_frames(100);
        std::unique_ptr<zmvoZibHerd> herd = make_herd(device, n);
        if (static_cast<int>(herd->m_vZibs.size()) != n)
        {
            state.SkipWithError("the herd could not be made");
            return;
        }
        zmvo_test::use_overview(device);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
        auto frame = [&] {
            herd->Update(0.0f, 1.2f);
            world.run_frames(1);
            if (!draw)
                return;
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            desktop->Render(false, 0.4f);
            herd->Render();
            device->EndScene();
            device->SetTexture(0, nullptr);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            platform::d3d9::wait_for_gpu(device);
        };
        frame(); // the first frame makes the programs
        for (auto _ : state)
            frame();
        state.counters["zibs"] = n;
    }
}
BENCHMARK(BM_HerdFrame)
    ->Args({0, 1})
    ->Args({16, 1})
    ->Args({50, 1})
    ->Args({0, 0})
    ->Args({16, 0})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
