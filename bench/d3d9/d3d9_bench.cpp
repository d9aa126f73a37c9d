// Frame cost of the empty scene, and draw calls per second for the desktop's pattern (one quad per draw under a
// buffer lock with discard) and for a 50 000-vertex lit triangle list.
#include <d3d9.h>

#include <benchmark/benchmark.h>

#include <cstring>

#include "d3d9/device_bridge.h"

#include <X11/Xlib.h>

namespace {

// The fields follow the order that a flexible vertex format fixes: position, normal, diffuse
// colour, texture coordinates. They take 36 bytes with no padding, and sizeof(Vertex) is the
// stream stride, so a change here must go together with the code given to SetFVF.
struct Vertex
{
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};

// Owns the X connection, the window, the Direct3D object and the device. open() may stop halfway;
// the members it did not reach stay null and the destructor skips them, so a caller can simply
// return on false.
class Screen
{
public:
    bool open(UINT width, UINT height)
    {
        // Xlib requires this before any other Xlib call when several threads may use it.
        XInitThreads();
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display_, window_);
        // Waits until the server has handled the create and map requests, so that the window
        // exists before its id goes to CreateDevice.
        XSync(display_, False);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d_)
            return false;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        // Clear with D3DCLEAR_ZBUFFER fails on a device that has no depth buffer.
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        // The X window id travels as the HWND, widened through uintptr_t to pointer size.
        return SUCCEEDED(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, (HWND)(uintptr_t)window_,
                                            D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
    }

    ~Screen()
    {
        // Taken down in reverse order of creation: the device before the object that made it, and
        // both before the window and the connection they were given.
        if (device)
            device->Release();
        if (d3d_)
            d3d_->Release();
        if (display_)
        {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }

    // Waits for the GPU so that a timing includes the work, not just its queueing.
    void finish() { platform::d3d9::wait_for_gpu(device); }

    // Borrowed by the benchmarks, which must release their buffers before the Screen goes out of
    // scope.
    IDirect3DDevice9* device = nullptr;

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    IDirect3D9* d3d_ = nullptr;
};

D3DMATRIX identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

void EmptyFrame(benchmark::State& state)
{
    Screen screen;
    if (!screen.open((UINT)state.range(0), (UINT)state.range(1)))
    {
        state.SkipWithError("no display or device");
        return;
    }
    IDirect3DDevice9* d = screen.device;
    for (auto _ : state)
    {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        d->BeginScene();
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // The timer has stopped when the loop ends, so this wait is not part of the frame time.
    screen.finish();
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(EmptyFrame)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

// The icon pass: per quad, lock the 8-vertex buffer with discard, rewrite it, set the world, draw a strip of 2.
void QuadPerDraw(benchmark::State& state)
{
    Screen screen;
    if (!screen.open(1024, 768))
    {
        state.SkipWithError("no display or device");
        return;
    }
    IDirect3DDevice9* d = screen.device;
    IDirect3DVertexBuffer9* vb = nullptr;
    d->CreateVertexBuffer(8 * sizeof(Vertex), 0, 0x152, D3DPOOL_DEFAULT, &vb, nullptr);
    // One unit becomes one pixel with the origin in the middle of the screen: x = 512 gives 512 *
    // 2 / 1024 = 1, the right edge. Depth passes through unchanged, so the quads' 0.5 lies within
    // 0 to 1.
    D3DMATRIX projection = identity();
    projection._11 = 2.0f / 1024;
    projection._22 = 2.0f / 768;
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    D3DMATERIAL9 material{};
    material.Ambient = {1, 1, 1, 1};
    material.Emissive = {0.3f, 0.3f, 0.3f, 0.3f};
    d->SetMaterial(&material);
    d->SetFVF(0x152);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    // One scene spans the whole loop, which keeps Begin, End and Present out of the cost per draw.
    d->BeginScene();
    int i = 0;
    for (auto _ : state)
    {
        void* data = nullptr;
        vb->Lock(0, 0, &data, D3DLOCK_DISCARD);
        Vertex* v = static_cast<Vertex*>(data);
        float s = 16;
        Vertex quad[4] = {{-s, s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {s, s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                          {-s, -s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1}, {s, -s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
        // Fills the first four of the eight vertices, which are all that a strip of two triangles
        // reads.
        std::memcpy(v, quad, sizeof quad);
        vb->Unlock();
        D3DMATRIX world = identity();
        // Walks a grid of 30 columns and 20 rows, 32 pixels apart, and starts over after 600
        // draws. Draw 65 is column 5, row 2, so it lands at (-320, -256). Every cell lies fully on
        // the screen, so no quad is clipped away.
        world._41 = (float)(i % 30) * 32 - 480;
        world._42 = (float)((i / 30) % 20) * 32 - 320;
        d->SetTransform(D3DTS_WORLD, &world);
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        ++i;
    }
    d->EndScene();
    screen.finish();
    vb->Release();
    state.counters["draws/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(QuadPerDraw)->UseRealTime();

// One draw of a 50 000-vertex lit triangle list (a screen-filling grid of small triangles), waited for.
void LargeTriangleList(benchmark::State& state)
{
    Screen screen;
    if (!screen.open(1024, 768))
    {
        state.SkipWithError("no display or device");
        return;
    }
    IDirect3DDevice9* d = screen.device;
    // Whole triangles only: 50001 / 3 = 16667, which gives 50001 vertices.
    const UINT triangles = 50001 / 3, vertices = triangles * 3;
    IDirect3DVertexBuffer9* vb = nullptr;
    d->CreateVertexBuffer(vertices * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0x152, D3DPOOL_MANAGED, &vb, nullptr);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    Vertex* v = static_cast<Vertex*>(data);
    for (UINT t = 0; t < triangles; ++t)
    {
        // No transform is set, so these are clip-space positions from -1 up. The integer division
        // picks the row: triangle 130 is column 1, row 1, near (-0.984, -0.985). The last
        // triangle, 16666, falls in row 129, hence the 130 rows.
        float x = (float)(t % 129) / 129.0f * 2 - 1, y = (float)(t / 129) / 130.0f * 2 - 1;
        float s = 2.0f / 129;
        v[t * 3 + 0] = {x, y + s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0};
        v[t * 3 + 1] = {x + s, y + s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 0};
        v[t * 3 + 2] = {x, y, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1};
    }
    vb->Unlock();
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1, 1, 1, 0};
    // On the side the normals (0, 0, -1) point to, so the triangles are lit. Attenuation0 alone
    // keeps the light from fading with distance.
    light.Position = {0, 0, -1};
    light.Range = 100;
    light.Attenuation0 = 1;
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetFVF(0x152);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    for (auto _ : state)
    {
        d->BeginScene();
        d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
        d->EndScene();
        // Waiting inside the loop makes each iteration one finished draw, so both rates below
        // count completed work.
        screen.finish();
    }
    vb->Release();
    state.counters["draws/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["vertices/s"] =
        benchmark::Counter((double)state.iterations() * vertices, benchmark::Counter::kIsRate);
}
// With UseRealTime the rates are divided by wall-clock time, which includes the time the processor
// spends waiting for the GPU.
BENCHMARK(LargeTriangleList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
