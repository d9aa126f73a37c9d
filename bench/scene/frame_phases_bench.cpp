// The frame taken apart: the desktop scene of the scene benchmark (30 items, a 1920 x 1080 JPEG wallpaper stretched,
// bodies at rest) drawn in this process on a full-screen device of the layer, the frame's phases one after the other,
// each waited for on the GPU before the next starts, so that llvmpipe's rasterising lands in the phase that asked for
// it. For each phase: wall time and the CPU time of the whole process (llvmpipe's threads included), per frame; then
// the frame without the waits. Arguments: items (30), frames (100), spot lights like the lamp carriers' (7). Run
// under an X server of the size to measure (bench/scene/run --phases does that).
#include "d3d9/device_bridge.h"
#include "desktop/zmvoDesktop.h"
#include "full_screen_parameters.h"
#include "scene_desktop.h"
#include "shell/zmvoScreenMetrics.h"
#include "support/desktop_world.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <d3d9.h>

#include <memory>
#include <string>
#include <time.h>
#include <vector>

#include <windows.h>

namespace
{

LRESULT CALLBACK window_proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Seconds as a double, so 12 s and 500000000 ns give 12.5. The clock decides the meaning:
// CLOCK_MONOTONIC for wall time, CLOCK_PROCESS_CPUTIME_ID for CPU time summed over the process's
// threads. Callers use only differences between two readings.
double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Phase
{
    const char* name;
    // Sums in seconds over the measured frames; they are divided by the frame count only when
    // printed.
    double wall = 0, cpu = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int items = argc > 1 ? std::atoi(argv[1]) : 30;
    // Divisor of the per-frame figures, so it has to be positive.
    const int frames = argc > 2 ? std::atoi(argv[2]) : 100;
    const int lights = argc > 3 ? std::atoi(argv[3]) : 7;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "FramePhases";
    if (!RegisterClassExA(&wc))
        return 1;
    HWND window = CreateWindowExA(0, "FramePhases", "frame phases", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, NULL, NULL,
                                  NULL, NULL);
    // A failed window leaves d3d null, so the check below covers both failures with one message.
    IDirect3D9* d3d = window ? Direct3DCreate9(D3D_SDK_VERSION) : NULL;
    D3DDISPLAYMODE mode{};
    if (!d3d || FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
    {
        std::fprintf(stderr, "frame_phases: no window or no Direct3D (is DISPLAY set?)\n");
        return 1;
    }
    // Taken from the same display mode that sizes the back buffer, not from the 640 x 480 the
    // window is created with.
    m_fScreenWidth = float(mode.Width);
    m_fScreenHeight = float(mode.Height);
    m_iIconResolution = 32;
    D3DPRESENT_PARAMETERS pp = full_screen_parameters(mode, window);
    IDirect3DDevice9* device = NULL;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &device)))
    {
        std::fprintf(stderr, "frame_phases: CreateDevice failed\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);

    // Made before Init and alive until main returns, so it spans the desktop's whole life.
    SceneDesktop fixture(items);
    auto desktop = std::make_unique<zmvoDesktop>();
    if (!desktop->Init(device, 10, false))
    {
        std::fprintf(stderr, "frame_phases: the desktop could not be set up\n");
        return 1;
    }
    std::vector<Phase> phases;
    {
        // The enclosing block ends the world before the desktop whose items it was built from and
        // the device are released.
        zmvo_test::DesktopWorld world(device, zmvo_test::DesktopWorld::Wrapper::Program);
        world.build(desktop->GetItems());
        world.run_frames(100);
        zmvo_test::use_overview(device);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
        // Spot lights over the floor, as many as the lamp carriers bring (7 by default).
        for (DWORD i = 1; i <= (DWORD)lights && i < 8; ++i)
        {
            D3DLIGHT9 l{};
            l.Type = D3DLIGHT_SPOT;
            l.Diffuse = {1, 1, 1, 0};
            l.Ambient = {1, 1, 1, 0};
            l.Position = {100.0f * i, 50, 100};
            l.Direction = {0, -40, 0};
            l.Range = 2400;
            l.Falloff = 1;
            // The other two attenuation terms stay zero, so the factor is 1 / (0.0001 * d * d): 1
            // at a distance of 100, a quarter at 200.
            l.Attenuation2 = 0.0001f;
            l.Phi = 1.0f;
            device->SetLight(i, &l);
            device->LightEnable(i, TRUE);
        }

        // The order matters: frame() picks its phases by index, 0 to 5.
        phases = {{"clear"},  {"physics (step + fall test)"}, {"draw: floor"}, {"draw: icons"}, {"draw: titles"},
                  {"present"}};
        D3DMATERIAL9 material;
        std::memset(&material, 0, sizeof(material));
        material.Ambient = {1, 1, 1, 1};
        material.Emissive = {0.4f, 0.4f, 0.4f, 0.4f};
        // The wait sits inside the timed span, so GPU work the phase queued is charged to it and
        // the next phase starts with nothing pending.
        auto timed = [&](Phase& phase, auto&& work) {
            const double w0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
            work();
            platform::d3d9::wait_for_gpu(device);
            phase.wall += seconds(CLOCK_MONOTONIC) - w0;
            phase.cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        };
        // With waits false the same work runs in the same order, but the phase sums are untouched.
        // BeginScene and EndScene lie outside the steps, so their cost is in the unwaited total
        // but in no phase.
        auto frame = [&](bool waits) {
            auto step = [&](Phase& phase, auto&& work) {
                if (waits)
                    timed(phase, work);
                else
                    work();
            };
            step(phases[0], [&] { device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0); });
            step(phases[1], [&] { world.run_frames(1); });
            device->BeginScene();
            step(phases[2], [&] { desktop->RenderFloor(); });
            step(phases[3], [&] {
                device->SetMaterial(&material);
                // The stride must match the vertex format set next: 12 bytes of position, 12 of
                // normal, 4 of colour and 8 of texture coordinates, 36 in all.
                device->SetStreamSource(0, desktop->GetQuadBuffer(), 0, sizeof(zmvoDesktop::FloorVertex));
                device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
                // Culling stays off through the titles as well; the next step turns it back on
                // after drawing them, before the next frame's floor.
                device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                desktop->RenderIcons();
            });
            step(phases[4], [&] {
                desktop->RenderTitles();
                device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
            });
            device->EndScene();
            step(phases[5], [&] {
                device->SetTexture(0, NULL);
                device->Present(NULL, NULL, NULL, NULL);
            });
        };
        // Ten warm-up frames, whose times are then zeroed so that first-use costs stay out of the
        // means.
        for (int i = 0; i < 10; ++i)
            frame(true);
        for (Phase& p : phases)
            p.wall = p.cpu = 0;
        for (int i = 0; i < frames; ++i)
            frame(true);
        const double w0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < frames; ++i)
            frame(false);
        // Present can return with work still queued; without this wait the last frames' rendering
        // would be missing from both totals.
        platform::d3d9::wait_for_gpu(device);
        const double wall = seconds(CLOCK_MONOTONIC) - w0, cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;

        std::printf("frame phases at %ux%u, %d items (%zu in play), %d frames each way\n", mode.Width, mode.Height,
                    items, world.wrapper().GetIcons().size(), frames);
        std::printf("  %-30s %10s %12s\n", "phase (waited for)", "wall ms", "CPU ms");
        double total_wall = 0, total_cpu = 0;
        for (const Phase& p : phases)
        {
            // 0.5 s of wall and 2 s of CPU over 100 frames print as 5.00 and 20.00; CPU exceeds
            // wall when several threads work at once.
            std::printf("  %-30s %10.2f %12.2f\n", p.name, 1000 * p.wall / frames, 1000 * p.cpu / frames);
            total_wall += p.wall;
            total_cpu += p.cpu;
        }
        std::printf("  %-30s %10.2f %12.2f\n", "sum", 1000 * total_wall / frames, 1000 * total_cpu / frames);
        // For example, 100 frames in 2 s of wall and 6 s of CPU give 20.00 ms, 60.00 ms, 50.0 fps
        // and 3.00 cores.
        std::printf("  %-30s %10.2f %12.2f   (%.1f fps, %.2f cores)\n", "frame without waits", 1000 * wall / frames,
                    1000 * cpu / frames, frames / wall, cpu / wall);
    }
    // Destroyed by hand because it was initialised with the device, which is released next.
    desktop.reset();
    device->Release();
    d3d->Release();
    return 0;
}
