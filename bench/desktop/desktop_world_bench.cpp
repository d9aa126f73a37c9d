// Frame cost of the desktop world for fixture desktops of 50, 200 and 1000 items: the physics step with the fall
// test (bodies at rest, and the first second of the drop), and the desktop's drawing on a real device, apart.
// Run under an X server (scripts/xvfb.sh); a 1024 x 768 screen lays out 130 items on it, more go beyond its
// right edge and fall off the world, as they would.
#include "support/d3d9_fixture.h"

#include "desktop/zmvoDesktop.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "engine/zmvoEngine.h"
#include "support/standard_screen.h"
#include "win32/shell/shell_windows.h"
#include "win32/registry/registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A desktop folder of n text files and a registry naming it; the folder stays until the process ends.
void use_fixture_desktop(int n)
{
    static std::string base;
    if (base.empty())
    {
        char pattern[] = "/tmp/zmvo-bench-XXXXXX";
        base = mkdtemp(pattern);
    }
    const std::string folder = base + "/desktop" + std::to_string(n);
    mkdir(folder.c_str(), 0755);
    for (int k = 0; k < n; ++k)
        std::ofstream(folder + "/file " + std::to_string(1000 + k) + ".txt") << "x";
    const std::string reg = base + "/desktop" + std::to_string(n) + ".reg";
    std::ofstream(reg) << "Windows Registry Editor Version 5.00\n\n"
                          "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\"
                          "NameSpace]\n"
                          "[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Background\"=\"58 110 165\"\n"
                          "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                          "Folders]\n\"Desktop\"=\""
                       << folder << "\"\n";
    setenv("PLATFORM_REGISTRY", reg.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    platform::win32::registry::reload();
    platform::win32::listview::reload_desktop_model();
}

// Items laid out as the desktop lays them out, without a device: for the physics alone.
std::vector<DesktopItem> grid_items(int n)
{
    std::vector<DesktopItem> items(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
    {
        DesktopItem& item = items[static_cast<size_t>(k)];
        item = DesktopItem();
        item.x = -475.0f + 75.0f * static_cast<float>(k / 10);
        item.z = 350.0f - 75.0f * static_cast<float>(k % 10);
        item.rect = {0, 0, 75, 60};
        item.titleWidth = 60;
        item.titleHeight = 26;
    }
    return items;
}

void screen_metrics()
{
    use_standard_screen();
}

void BM_PhysicsFrameAtRest(benchmark::State& state)
{
    screen_metrics();
    std::vector<DesktopItem> items = grid_items(static_cast<int>(state.range(0)));
    zmvoPhysicsIconWrapper wrapper;
    zmvoEngine engine;
    engine.TokamakInit(wrapper, items);
    for (int i = 0; i < 200; ++i)
        engine.m_pSimulator->Advance(0.033f, 1, nullptr);
    for (auto _ : state)
    {
        engine.m_pSimulator->Advance(0.033f, 1, nullptr);
        wrapper.cleanupFallenIcons();
    }
    engine.DoShutdown();
    state.counters["bodies"] = static_cast<double>(2 * items.size());
}
BENCHMARK(BM_PhysicsFrameAtRest)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The first 30 frames: every body falls and lands at once.
void BM_PhysicsFrameDropping(benchmark::State& state)
{
    screen_metrics();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<DesktopItem> items = grid_items(static_cast<int>(state.range(0)));
        auto wrapper = std::make_unique<zmvoPhysicsIconWrapper>();
        zmvoEngine engine;
        engine.TokamakInit(*wrapper, items);
        state.ResumeTiming();
        for (int i = 0; i < 30; ++i)
        {
            engine.m_pSimulator->Advance(0.033f, 1, nullptr);
            wrapper->cleanupFallenIcons();
        }
        state.PauseTiming();
        engine.DoShutdown();
        wrapper.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = 30;
}
BENCHMARK(BM_PhysicsFrameDropping)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One desktop draw (floor at detail 10, icons, titles) with the scene's Clear, Begin/End and Present, and the same
// frame without the desktop for the device's own share.
void BM_DesktopDraw(benchmark::State& state)
{
    screen_metrics();
    const int n = static_cast<int>(state.range(0));
    // 0: the frame alone; 1: the whole desktop; 2: its icon and title passes without the floor.
    const int64_t what = state.range(1);
    use_fixture_desktop(n);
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
        // The program's one wrapper, emptied of an earlier run's records.
        swPhysicsIconWrapper->GetIcons().clear();
        swPhysicsIconWrapper->GetTitles().clear();
        swPhysicsIconWrapper->GetFallenIcons().clear();
        zmvoEngine engine;
        engine.m_pDevice = device;
        neSimulator* previous = swPhysicsIconWrapper->GetSimulator();
        engine.TokamakInit(*swPhysicsIconWrapper.Get(), desktop->GetItems());
        if (previous != nullptr)
            neSimulator::DestroySimulator(previous);
        for (int i = 0; i < 100; ++i)
        {
            engine.m_pSimulator->Advance(0.033f, 1, nullptr);
            swPhysicsIconWrapper->cleanupFallenIcons();
        }
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        D3DXMATRIX projection, view;
        D3DXMatrixPerspectiveLH(&projection, 1024.0f / 768.0f, 1.0f, 1.0f, 2000.0f);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DXVECTOR3 eye(0, 768, 0), at(0, 0, 0), up(0, 0, 1);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        device->SetTransform(D3DTS_VIEW, &view);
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
        state.counters["icons_in_play"] = static_cast<double>(swPhysicsIconWrapper->GetIcons().size());
        engine.DoShutdown();
        engine.m_pDevice = nullptr;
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
