// Frame cost of the characters at 1920 x 1080 over the desktop floor: 24 Zibs (7 of them lamp carriers with their
// helmets), Mavo and his lantern, drawn through the skinning effect against the same scene drawn plain (each
// character skinned on the processor and drawn by fixed function); one SetAnimationFrame per character and frame
// in both. And the effect's creation at start: the first in a process, another prototype's, another device's.
// Run from the build folder under an X server (scripts/xvfb.sh); each frame waits for the GPU.
#include "d3d9/device_bridge.h"
#include "desktop/zmvoDesktop.h"
#include "models/zmvoSkinningEffect.h"
#include "shell/zmvoScreenMetrics.h"
#include "support/character_scene.h"
#include "support/d3d9_fixture.h"
#include "support/desktop_world.h"
#include "support/fixture_desktop.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

using zmvo_test::CharacterCast;

const UINT kWidth = 1920, kHeight = 1080;
const int kZibs = 24, kCarriers = 7;

float random_between(float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
}

// The characters of one scene: their copies of the prototypes, where they stand and the frames they run.
struct Scene
{
    struct Walker
    {
        zmvoSkinnedMesh mesh;
        D3DXVECTOR3 position;
        float heading, frame, step, first, last;
    };

    explicit Scene(CharacterCast& cast) : cast(cast), zibs(kZibs), helmets(kCarriers)
    {
        srand(7);
        const float half_w = kWidth / 2.0f - 8, half_d = kHeight / 2.0f - 8;
        for (Walker& z : zibs)
        {
            z.mesh = *cast.zib;
            z.position = D3DXVECTOR3(random_between(-half_w, half_w), 0, random_between(-half_d, half_d));
            z.heading = random_between(0, 6.2831853f);
            z.first = 1;
            z.last = 24; // the walk
            z.step = 1.7f;
            z.frame = random_between(z.first, z.last);
        }
        for (zmvoSkinnedMesh& h : helmets)
            h = *cast.helmet;
        mavo.mesh = *cast.mavo;
        mavo.position = D3DXVECTOR3(0, 0, 0);
        mavo.heading = 0.5f;
        mavo.first = 51;
        mavo.last = 107;
        mavo.step = 0.45f;
        mavo.frame = 60;
        lantern = *cast.lantern;
    }

    D3DXMATRIX world_of(const Walker& w, float scale) const
    {
        return zmvo_test::standing_world(scale, w.position, w.heading);
    }

    // One update: every character one step on in its motion, skinned on the processor when drawn plain.
    void update(bool plain)
    {
        for (Walker* w : all())
        {
            w->frame += w->step;
            if (w->frame > w->last)
                w->frame = w->first;
            w->mesh.SetAnimationFrame(w->frame, plain);
        }
    }

    std::vector<Walker*> all()
    {
        std::vector<Walker*> out;
        for (Walker& z : zibs)
            out.push_back(&z);
        out.push_back(&mavo);
        return out;
    }

    // The lights as the light manager places them: the lantern's on Mavo's hand, each carrier's lamp on its head.
    void place_lights(IDirect3DDevice9* device)
    {
        const D3DXMATRIX mavo_world = world_of(mavo, cast.mavo_scale);
        lantern_light = zmvo_test::mavo_lantern_light(mavo.mesh, mavo_world);
        lamps.clear();
        for (int c = 0; c < kCarriers; ++c)
            lamps.push_back(zmvo_test::lamp_light(zibs[c].mesh, world_of(zibs[c], cast.zib_scale)));
        // The fixed-function draws read the device's lights: the lantern a point light, the lamps spots.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_POINT;
        light.Diffuse = {1, 0.9f, 0.7f, 1};
        light.Position = lantern_light;
        light.Range = 2400;
        light.Attenuation0 = 0.06f;
        light.Attenuation2 = 0.0006f;
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        for (int c = 0; c < kCarriers; ++c)
        {
            D3DLIGHT9 spot{};
            spot.Type = D3DLIGHT_SPOT;
            spot.Diffuse = {1, 1, 0.8f, 1};
            spot.Position = lamps[c];
            spot.Direction = {0, -1, 0};
            spot.Range = 2400;
            spot.Attenuation0 = 1;
            spot.Theta = 0.5f;
            spot.Phi = 1.0f;
            spot.Falloff = 1;
            device->SetLight(DWORD(c + 1), &spot);
            device->LightEnable(DWORD(c + 1), TRUE);
        }
    }

    void draw(IDirect3DDevice9* device, bool plain)
    {
        place_lights(device);
        std::vector<D3DXVECTOR3> zib_lights = {lantern_light};
        zib_lights.insert(zib_lights.end(), lamps.begin(), lamps.end());
        for (int i = 0; i < kZibs; ++i)
        {
            const D3DXMATRIX world = world_of(zibs[i], cast.zib_scale);
            if (plain)
            {
                device->SetTransform(D3DTS_WORLD, &world);
                zibs[i].mesh.RenderSoftwareSkinned();
            }
            else
            {
                zmvo_test::draw_character(device, zibs[i].mesh, world, zmvo_test::kZibAmbient, zib_lights);
            }
            if (i < kCarriers)
                zmvo_test::draw_character(device, helmets[i],
                                          zmvo_test::helmet_world(zibs[i].mesh, world, cast.helmet_scale),
                                          zmvo_test::kHelmetAmbient, {zmvo_test::helmet_light(zibs[i].mesh, world)});
        }
        const D3DXMATRIX mavo_world = world_of(mavo, cast.mavo_scale);
        std::vector<D3DXVECTOR3> mavo_lights = lamps;
        mavo_lights.push_back(zmvo_test::mavo_head_light(mavo.mesh, mavo_world));
        mavo_lights.push_back(lantern_light);
        if (plain)
        {
            device->SetTransform(D3DTS_WORLD, &mavo_world);
            mavo.mesh.RenderSoftwareSkinned();
        }
        else
        {
            zmvo_test::draw_character(device, mavo.mesh, mavo_world, zmvo_test::kMavoAmbient, mavo_lights);
        }
        zmvo_test::draw_character(device, lantern, zmvo_test::lantern_world(mavo.mesh, mavo_world), 1.0f, {});
    }

    CharacterCast& cast;
    std::vector<Walker> zibs;
    std::vector<zmvoSkinnedMesh> helmets;
    Walker mavo;
    zmvoSkinnedMesh lantern;
    D3DXVECTOR3 lantern_light;
    std::vector<D3DXVECTOR3> lamps;
};

// Registered first: the first case is the first effect of the process.
// Creating the skinning effect as a prototype does. 0: the first in the process (the compile and the device's
// link); 1: another prototype on the same device (both shared); 2: another device (the compile shared, the
// programs linked again); 3: as 2 and the first draw through the pass, where a driver may compile its code.
void BM_CreateSkinningEffect(benchmark::State& state)
{
    const int64_t which = state.range(0);
    zmvo_test::D3D9Window window;
    if (!window.open(64, 64))
    {
        state.SkipWithError("no X display or device");
        return;
    }
    IDirect3DDevice9* device = window.device();
    ID3DXEffect* kept = nullptr;
    if (which == 1)
        D3DXCreateEffect(device, g_szSkinningEffect, g_uSkinningEffectLength, nullptr, nullptr, 0, nullptr, &kept,
                         nullptr);
    for (auto _ : state)
    {
        ID3DXEffect* effect = nullptr;
        if (FAILED(D3DXCreateEffect(device, g_szSkinningEffect, g_uSkinningEffectLength, nullptr, nullptr, 0, nullptr,
                                    &effect, nullptr)))
        {
            state.SkipWithError("the effect does not compile");
            break;
        }
        if (which == 3)
        {
            const SkinVertex triangle[3] = {
                {0, 0, 0.5f, 0, 0, 0, -1, 0, 0}, {1, 0, 0.5f, 0, 0, 0, -1, 1, 0}, {0, 1, 0.5f, 0, 0, 0, -1, 0, 1}};
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            effect->SetMatrixArray("g_mhBones", &identity, 1);
            UINT passes = 0;
            effect->Begin(&passes, 0);
            effect->Pass(0);
            device->SetFVF(D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4);
            device->BeginScene();
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(SkinVertex));
            device->EndScene();
            effect->End();
            platform::d3d9::wait_for_gpu(device);
        }
        state.PauseTiming();
        effect->Release();
        if (which >= 2)
        {
            // A device of its own for the next round: nothing of this one's programs can be shared.
            window.close();
            if (!window.open(64, 64))
            {
                state.SkipWithError("no device");
                break;
            }
            device = window.device();
        }
        state.ResumeTiming();
    }
    if (kept)
        kept->Release();
    window.close();
}
BENCHMARK(BM_CreateSkinningEffect)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateSkinningEffect)->Arg(1)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateSkinningEffect)->Arg(2)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateSkinningEffect)->Arg(3)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// 0: the desktop alone; 1: with the characters through the effect; 2: with the characters drawn plain.
void BM_CharacterFrame(benchmark::State& state)
{
    const int64_t what = state.range(0);
    m_fScreenWidth = float(kWidth);
    m_fScreenHeight = float(kHeight);
    m_iIconResolution = 48;
    zmvo_test::FixtureDesktop fixture;
    fixture.make_desktop(50);
    zmvo_test::D3D9Window window;
    if (!window.open(kWidth, kHeight))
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
        zmvo_test::DesktopWorld world(device, zmvo_test::DesktopWorld::Wrapper::Program);
        world.build(desktop->GetItems());
        world.run_frames(100);
        CharacterCast cast(device, float(kHeight));
        if (!cast.ok())
        {
            state.SkipWithError("the characters could not be made (run from the build folder)");
            return;
        }
        Scene scene(cast);
        zmvo_test::use_overview(device);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
        const bool plain = what == 2;
        auto frame = [&] {
            if (what != 0)
                scene.update(plain);
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            desktop->Render(false, 0.4f);
            if (what != 0)
                scene.draw(device, plain);
            device->EndScene();
            device->SetTexture(0, nullptr);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            platform::d3d9::wait_for_gpu(device);
        };
        frame(); // the first frame makes the fixed-function programs
        for (auto _ : state)
            frame();
        state.counters["characters"] = what == 0 ? 0 : kZibs + kCarriers + 2;
    }
    window.close();
}
BENCHMARK(BM_CharacterFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// The characters' CPU share of a frame, without waiting for the GPU: updates and draw calls only.
void BM_CharacterDrawCalls(benchmark::State& state)
{
    const bool plain = state.range(0) == 1;
    zmvo_test::D3D9Window window;
    if (!window.open(kWidth, kHeight))
    {
        state.SkipWithError("no X display or device");
        return;
    }
    IDirect3DDevice9* device = window.device();
    {
        CharacterCast cast(device, float(kHeight));
        if (!cast.ok())
        {
            state.SkipWithError("the characters could not be made (run from the build folder)");
            return;
        }
        Scene scene(cast);
        m_fScreenWidth = float(kWidth);
        m_fScreenHeight = float(kHeight);
        zmvo_test::use_overview(device);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->BeginScene();
        scene.update(plain);
        scene.draw(device, plain);
        for (auto _ : state)
        {
            scene.update(plain);
            scene.draw(device, plain);
            state.PauseTiming();
            device->EndScene();
            platform::d3d9::wait_for_gpu(device);
            device->BeginScene();
            state.ResumeTiming();
        }
        device->EndScene();
    }
    window.close();
}
BENCHMARK(BM_CharacterDrawCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
