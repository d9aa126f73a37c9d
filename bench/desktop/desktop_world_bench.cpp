// Frame cost of the desktop world for fixture desktops of 50, 200 and 1000 items: the physics step with the fall
// test (bodies at rest, and the first second of the drop), and the desktop's drawing on a real device, apart.
// Run under an X server (scripts/xvfb.sh); a 1024 x 768 screen lays out 130 items on it, more go beyond its
// right edge and fall off the world, as they would.
#include "support/d3d9_fixture.h"
#include "support/desktop_world.h"
#include "support/fixture_desktop.h"
#include "support/standard_screen.h"

#include "desktop/zmvoDesktop.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

void BM_PhysicsFrameAtRest(benchmark::State& state)
{
    zmvo_test::use_standard_screen();
    std::vector<DesktopItem> items = zmvo_test::laid_out_items(static_cast<size_t>(state.range(0)));
    zmvo_test::DesktopWorld world;
    world.build(items);
    world.step(200);
    for (auto _ : state)
        world.run_frames(1);
    state.counters["bodies"] = static_cast<double>(2 * items.size());
}
BENCHMARK(BM_PhysicsFrameAtRest)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The first 30 frames: every body falls and lands at once.
void BM_PhysicsFrameDropping(benchmark::State& state)
{
    zmvo_test::use_standard_screen();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<DesktopItem> items = zmvo_test::laid_out_items(static_cast<size_t>(state.range(0)));
        auto world = std::make_unique<zmvo_test::DesktopWorld>();
        world->build(items);
        state.ResumeTiming();
        world->run_frames(30);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = 30;
}
BENCHMARK(BM_PhysicsFrameDropping)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One desktop draw (floor at detail 10, icons, titles) with the scene's Clear, Begin/End and Present, and the same
// frame without the desktop for the device's own share.
void BM_DesktopDraw(benchmark::State& state)
{
    zmvo_test::use_standard_screen();
    const size_t n = static_cast<size_t>(state.range(0));
    // 0: the frame alone; 1: the whole desktop; 2: its icon and title passes without the floor.
    const int64_t what = state.range(1);
    zmvo_test::FixtureDesktop fixture;
    fixture.make_desktop(n);
    zmvo_test::D3D9Window window;
    if (!window.open(1024, 768))
    {
        state.SkipWithError("no X display or device");
        return;
    }
    IDirect3DDevice9* device = window.device();
    {
        auto desktop = std::make_unique<zmvoDesktop>();
        if (!desktop->Init(device, 10, false))
        {
            state.SkipWithError("the desktop could not be set up");
            return;
        }
        // The desktop draws the bodies of the program's one wrapper.
        zmvo_test::DesktopWorld world(device, zmvo_test::DesktopWorld::Wrapper::Program);
        world.build(desktop->GetItems());
        world.run_frames(100);
        zmvo_test::use_overview(device);
        for (auto _ : state)
        {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            if (what == 1)
                desktop->Render(false, 0.4f);
            else if (what == 2)
            {
                device->SetStreamSource(0, desktop->GetQuadBuffer(), 0, sizeof(zmvoDesktop::FloorVertex));
                device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
                desktop->RenderIcons();
                desktop->RenderTitles();
            }
            device->EndScene();
            device->SetTexture(0, nullptr);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        state.counters["items"] = static_cast<double>(desktop->GetItems().size());
        state.counters["icons_in_play"] = static_cast<double>(world.wrapper().GetIcons().size());
    }
    window.close();
}
BENCHMARK(BM_DesktopDraw)
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({200, 1})
    ->Args({1000, 1})
    ->Args({50, 2})
    ->Args({200, 2})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

} // namespace

BENCHMARK_MAIN();
