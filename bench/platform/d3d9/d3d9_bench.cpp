// Frame cost of the empty scene, and draw calls per second for the desktop's pattern (one quad per draw under a
// buffer lock with discard), for an effect pass's pattern (a block written before each draw) and for a 50 000-vertex
// lit triangle list.
#include "d3d9/device_bridge.h"
#include "support/d3d9_fixture.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <d3d9.h>
#include <string>

namespace
{

using zmvo_test::D3D9Window;

using Vertex = zmvo_test::Vertex152;

// Waits for the GPU so that a timing includes the work, not just its queueing.
void finish(const D3D9Window& screen)
{
    platform::d3d9::wait_for_gpu(screen.device());
}

// The two arguments are the window's width and height. The device is opened before the loop, so
// its set-up stays out of the timing. Each iteration is one whole frame: clear, empty scene,
// present. UseRealTime makes the rate count wall time, so a wait inside Present lowers the fps,
// where CPU time alone would hide it.
void EmptyFrame(benchmark::State& state)
{
    D3D9Window screen;
    if (!screen.open((UINT)state.range(0), (UINT)state.range(1)))
    {
        state.SkipWithError("no display or device");
        return;
    }
    IDirect3DDevice9* d = screen.device();
    for (auto _ : state)
    {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        d->BeginScene();
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
    finish(screen);
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(EmptyFrame)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

// The icon pass: per quad, lock the 8-vertex buffer with discard, rewrite it, set the world, draw a strip of 2.
void QuadPerDraw(benchmark::State& state)
{
    D3D9Window screen;
    if (!screen.open(1024, 768))
    {
        state.SkipWithError("no display or device");
        return;
    }
    IDirect3DDevice9* d = screen.device();
    IDirect3DVertexBuffer9* vb = nullptr;
    // Room for eight vertices, but each pass fills only the first four, which is all that a strip
    // of two triangles reads.
    d->CreateVertexBuffer(8 * sizeof(Vertex), 0, 0x152, D3DPOOL_DEFAULT, &vb, nullptr);
    D3DMATRIX projection = zmvo_test::identity_matrix();
    // Makes one world unit one pixel, with the origin at the centre of the 1024x768 window: x =
    // 512 gives 512 * 2 / 1024 = 1, the right edge.
    projection._11 = 2.0f / 1024;
    projection._22 = 2.0f / 768;
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    // The braces zero the fields not set below, so diffuse, specular and power stay at 0.
    D3DMATERIAL9 material{};
    material.Ambient = {1, 1, 1, 1};
    material.Emissive = {0.3f, 0.3f, 0.3f, 0.3f};
    d->SetMaterial(&material);
    d->SetFVF(0x152);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    // One scene spans all the iterations, so the time per draw holds no BeginScene, EndScene or
    // Present.
    d->BeginScene();
    int i = 0;
    for (auto _ : state)
    {
        void* data = nullptr;
        vb->Lock(0, 0, &data, D3DLOCK_DISCARD);
        Vertex* v = static_cast<Vertex*>(data);
        float s = 16;
        Vertex quad[4] = {{-s, s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                          {s, s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                          {-s, -s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                          {s, -s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
        std::memcpy(v, quad, sizeof quad);
        vb->Unlock();
        D3DMATRIX world = zmvo_test::identity_matrix();
        // Lays the quads out on a grid of 30 columns and 20 rows, 32 units apart, the quad's own
        // size, so neighbours touch without overlapping. Draw 31 is column 1, row 1: x = 32 - 480
        // = -448, y = 32 - 320 = -288. After 600 draws the grid starts again at the first cell, so
        // i can grow without a quad leaving the window.
        world._41 = (float)(i % 30) * 32 - 480;
        world._42 = (float)((i / 30) % 20) * 32 - 320;
        d->SetTransform(D3DTS_WORLD, &world);
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        ++i;
    }
    d->EndScene();
    finish(screen);
    vb->Release();
    state.counters["draws/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(QuadPerDraw)->UseRealTime();

// A character group's pattern inside an effect pass: a 16-byte block write (its colour), then a draw of the same
// two triangles, so each draw uploads its dirty block.
void BlockWritePerDraw(benchmark::State& state)
{
    D3D9Window screen;
    if (!screen.open(1024, 768))
    {
        state.SkipWithError("no display or device");
        return;
    }
    IDirect3DDevice9* d = screen.device();
    // Reads the position alone and skips the device's transforms. Both axes are divided by 512, so
    // the quad reaches 16 / 512 = 0.03125 each way from the centre: 32 pixels wide but 24 tall in
    // a 1024x768 window.
    const std::string vertex = "#version 450\n"
                               "layout(location = 0) in vec3 a_position;\n"
                               "void main() { gl_Position = vec4(a_position.xy / 512.0, a_position.z, 1.0); }\n";
    const std::string fragment = "#version 450\n"
                                 "layout(binding = 1, std140) uniform Colour { vec4 colour; };\n"
                                 "layout(location = 0) out vec4 o_colour;\n"
                                 "void main() { o_colour = colour; }\n";
    std::string log;
    platform::d3d9::ShaderProgram* program = platform::d3d9::create_shader_program(d, vertex, fragment, true, &log);
    // The 1 must match the binding of Colour in the fragment text, and 16 is the size in bytes of
    // its one vec4. A failed program also ends as a null block, so the single test below covers
    // both cases and reports the log.
    platform::d3d9::UniformBlock* block = program ? platform::d3d9::program_block(program, 1, 16) : nullptr;
    if (!block)
    {
        state.SkipWithError(("no program: " + log).c_str());
        return;
    }
    IDirect3DVertexBuffer9* vb = nullptr;
    d->CreateVertexBuffer(4 * sizeof(Vertex), 0, 0x152, D3DPOOL_DEFAULT, &vb, nullptr);
    void* data = nullptr;
    // Filled once, ahead of the loop. Unlike QuadPerDraw, the timed part has no buffer lock, which
    // leaves only the block write and the draw.
    vb->Lock(0, 0, &data, 0);
    const float s = 16;
    const Vertex quad[4] = {{-s, s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {s, s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                            {-s, -s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                            {s, -s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetFVF(0x152);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    platform::d3d9::set_shader_pass(d, program);
    d->BeginScene();
    int i = 0;
    for (auto _ : state)
    {
        // Red steps through 0, 1/7 and so on to 6/7, then starts again: draw 8 has the same red as
        // draw 1. Two draws in a row always differ, so a write never repeats the block's present
        // contents.
        const float colour[4] = {(float)(i % 7) / 7.0f, 0.5f, 0.25f, 1.0f};
        platform::d3d9::write_block(block, 0, colour, sizeof colour);
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        ++i;
    }
    d->EndScene();
    finish(screen);
    // The pass is cleared before its program is released, so the device is not left with a
    // released program as its current one. The wait above comes first, while the program and the
    // buffer still exist.
    platform::d3d9::set_shader_pass(d, nullptr);
    platform::d3d9::release_shader_program(d, program);
    d->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    state.counters["draws/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BlockWritePerDraw)->UseRealTime();

// One draw of a 50 000-vertex lit triangle list (a screen-filling grid of small triangles), waited for.
void LargeTriangleList(benchmark::State& state)
{
    D3D9Window screen;
    if (!screen.open(1024, 768))
    {
        state.SkipWithError("no display or device");
        return;
    }
    IDirect3DDevice9* d = screen.device();
    // Whole triangles only: 50001 / 3 = 16667, which gives 50001 vertices.
    const UINT triangles = 50001 / 3, vertices = triangles * 3;
    IDirect3DVertexBuffer9* vb = nullptr;
    d->CreateVertexBuffer(vertices * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0x152, D3DPOOL_MANAGED, &vb, nullptr);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    Vertex* v = static_cast<Vertex*>(data);
    for (UINT t = 0; t < triangles; ++t)
    {
        // Spreads the triangles over 129 columns and 130 rows in the range -1 to 1. Triangle 130
        // is column 1, row 1: x = 2 / 129 - 1 = -0.984, y = 2 / 130 - 1 = -0.985. The last row is
        // partly filled, since 129 full rows take 16641 triangles and leave 26.
        float x = (float)(t % 129) / 129.0f * 2 - 1, y = (float)(t / 129) / 130.0f * 2 - 1;
        float s = 2.0f / 129;
        v[t * 3 + 0] = {x, y + s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0};
        v[t * 3 + 1] = {x + s, y + s, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 0};
        v[t * 3 + 2] = {x, y, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1};
    }
    vb->Unlock();
    // The light sits in front of the grid, on the side the normals (0, 0, -1) face. Range and
    // Attenuation0 must be set because the braces leave them at 0: a range of 0 would reach no
    // vertex, and a constant attenuation of 1 keeps the light from fading with distance.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1, 1, 1, 0};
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
        // Waiting inside the loop makes each iteration last until its own draw is done, so draws
        // cannot queue up behind one another.
        finish(screen);
    }
    vb->Release();
    state.counters["draws/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["vertices/s"] =
        benchmark::Counter((double)state.iterations() * vertices, benchmark::Counter::kIsRate);
}
BENCHMARK(LargeTriangleList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
