// A real device for mesh tests: our generated models loaded from their archives, cameras from above and from the
// side, one light, and coverage masks of what a draw put on the back buffer.
#pragma once

#include "models/manifest.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoSkinnedMesh.h"
#include "support/d3d9_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <d3dx9.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zmvo_test
{

// The background every scene is cleared to; no model colour is exactly this.
const D3DCOLOR kBackground = 0xFF203040;

class MeshScene : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
        manifest = load_manifest();
        ASSERT_TRUE(manifest.loaded) << "the generator's manifest is missing";
        ASSERT_TRUE(window.open(width(), height()));
        device = window.device();
    }

    void TearDown() override
    {
        window.close();
    }

    virtual UINT width() const
    {
        return 256;
    }
    virtual UINT height() const
    {
        return 256;
    }

    // One of our generated models, loaded from its archive resource.
    void load(zmvoMS3DModel& model, const std::string& name)
    {
        const ManifestEntry* entry = manifest.entry(name);
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_TRUE(model.LoadFromResource(name.c_str(), entry->resource)) << name;
    }

    // A camera looking at `at` from `eye`, with the start-up's projection for the window's aspect.
    void look(D3DXVECTOR3 eye, D3DXVECTOR3 at, D3DXVECTOR3 up, float aspect = 1.0f)
    {
        D3DXMATRIX view, projection, world;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveLH(&projection, aspect, 1.0f, 1.0f, 2000.0f);
        D3DXMatrixIdentity(&world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_WORLD, &world);
    }

    // A character of model units (y up, facing +z, about figure_height tall) seen from its right side, and from
    // above with its front towards the top of the screen. Both views look a little off its middle, so that a
    // picture turned upside down cannot cover the same rows.
    void look_from_side(float figure_height, float aspect = 1.0f)
    {
        look(D3DXVECTOR3(1.4f * figure_height, 0.6f * figure_height, 0), D3DXVECTOR3(0, 0.6f * figure_height, 0),
             D3DXVECTOR3(0, 1, 0), aspect);
    }
    void look_from_above(float figure_height, float aspect = 1.0f)
    {
        look(D3DXVECTOR3(0, 1.9f * figure_height, 0.2f * figure_height), D3DXVECTOR3(0, 0, 0.2f * figure_height),
             D3DXVECTOR3(0, 0, 1), aspect);
    }

    // One white directional light from the front, above and the camera's side, a white material with some ambient,
    // and the culling the characters are drawn with.
    void light_one_lamp()
    {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {-0.5f, -0.8f, -0.4f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        D3DMATERIAL9 material{};
        material.Diffuse = {0.8f, 0.8f, 0.8f, 1};
        material.Ambient = {1, 1, 1, 1};
        device->SetMaterial(&material);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF4C4C4C);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }

    void clear()
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    }

    // Clears, runs draw inside a scene and reads the back buffer back.
    template <class Draw> void frame(Draw draw)
    {
        clear();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        draw();
        device->EndScene();
        window.read();
    }

    // Pixels that differ from the background.
    std::vector<bool> coverage() const
    {
        std::vector<bool> mask(window.pixels().size());
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = (window.pixels()[i] & 0xFFFFFF) != (kBackground & 0xFFFFFF);
        return mask;
    }

    static size_t count(const std::vector<bool>& mask)
    {
        size_t n = 0;
        for (bool b : mask)
            n += b ? 1 : 0;
        return n;
    }

    // The contents of a vertex buffer, as the next draw reads them.
    template <class Vertex> static std::vector<Vertex> contents(IDirect3DVertexBuffer9* buffer)
    {
        D3DVERTEXBUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        std::vector<Vertex> out(desc.Size / sizeof(Vertex));
        void* data = nullptr;
        if (FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY)))
            return {};
        std::memcpy(out.data(), data, out.size() * sizeof(Vertex));
        buffer->Unlock();
        return out;
    }

    // The reference count of a COM object, left as it was.
    static ULONG references(IUnknown* object)
    {
        object->AddRef();
        return object->Release();
    }

    Manifest manifest;
    D3D9Window window;
    IDirect3DDevice9* device = nullptr;
};

} // namespace zmvo_test
