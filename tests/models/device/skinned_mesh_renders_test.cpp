// Sheets of the Zib and Mavo drawn plain at frames of each motion, from the side and from above under one light,
// written as PNG files in the build for looking at them; each view must stand the right way up.
#include "models/device/mesh_scene.h"

#include <algorithm>
#include <sys/stat.h>

using namespace zmvo_test;

namespace
{

const UINT kCell = 256;

struct Sheet
{
    const char* model;
    const char* file;
    std::vector<float> frames;
};

class SkinnedMeshRenders : public MeshScene, public ::testing::WithParamInterface<Sheet>
{
  protected:
    UINT width() const override
    {
        return kCell * static_cast<UINT>(GetParam().frames.size());
    }
    UINT height() const override
    {
        return 2 * kCell;
    }

    void viewport(UINT column, UINT row)
    {
        D3DVIEWPORT9 vp{column * kCell, row * kCell, kCell, kCell, 0.0f, 1.0f};
        device->SetViewport(&vp);
    }

    // Rows of a cell that something was drawn in: first and last, or -1 when none.
    std::pair<int, int> drawn_rows(UINT column, UINT row) const
    {
        int first = -1, last = -1;
        for (UINT y = 0; y < kCell; ++y)
            for (UINT x = 0; x < kCell; ++x)
                if ((window.pixel(column * kCell + x, row * kCell + y) & 0xFFFFFF) != (kBackground & 0xFFFFFF))
                {
                    if (first < 0)
                        first = static_cast<int>(y);
                    last = static_cast<int>(y);
                    break;
                }
        return {first, last};
    }

    // The row of a cell where a model point lands with the transforms on the device.
    float row_of(const D3DXVECTOR3& p)
    {
        D3DXMATRIX view, projection;
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        D3DXMATRIX both = view * projection;
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &both);
        return (1.0f - ndc.y) * 0.5f * kCell;
    }
};

} // namespace

TEST_P(SkinnedMeshRenders, EachFrameStandsTheRightWayUpFromTheSideAndFromAbove)
{
    const Sheet& sheet = GetParam();
    zmvoMS3DModel model;
    load(model, sheet.model);
    zmvoSkinnedMesh prototype;
    ASSERT_EQ(prototype.CreateFromModel(device, &model, ".\\"), S_OK);
    zmvoSkinnedMesh mesh;
    mesh = prototype;
    D3DXVECTOR3 centre;
    float radius = 0;
    ASSERT_EQ(mesh.ComputeBoundingSphere(&centre, &radius), D3D_OK);
    const float figure = 2.0f * radius;
    light_one_lamp();
    clear();

    for (UINT column = 0; column < sheet.frames.size(); ++column)
    {
        mesh.SetAnimationFrame(sheet.frames[column], true);
        for (UINT row = 0; row < 2; ++row)
        {
            SCOPED_TRACE(::testing::Message() << "frame " << sheet.frames[column] << (row ? " above" : " side"));
            viewport(column, row);
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
            if (row == 0)
                look_from_side(figure);
            else
                look_from_above(figure);
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            EXPECT_EQ(mesh.RenderSoftwareSkinned(), S_OK);
            device->EndScene();
            window.read();
            // The drawn rows span the projected skinned vertices: a picture of another pose would not, nor one
            // turned upside down, since the views look off the figure's middle.
            float lowest = 1e9f, highest = -1e9f;
            for (const MeshVertex& v : mesh.m_vAnimatedVertices)
            {
                const float r = row_of(D3DXVECTOR3(v.x, v.y, v.z));
                lowest = std::min(lowest, r);
                highest = std::max(highest, r);
            }
            const std::pair<int, int> rows = drawn_rows(column, row);
            ASSERT_GE(rows.first, 0) << "nothing drawn";
            EXPECT_NEAR(rows.first, lowest, 2.0f);
            EXPECT_NEAR(rows.second, highest, 2.0f);
        }
    }

    const char* dir = std::getenv("ZMVO_BINARY_DIR");
    const std::string folder = std::string(dir ? dir : ".") + "/skinned_renders";
    mkdir(folder.c_str(), 0755);
    EXPECT_TRUE(window.save_png(folder + "/" + sheet.file));
}

// Frames of the walk, flee, kick and idle (Zib) and of the recycle and walk (Mavo).
INSTANTIATE_TEST_SUITE_P(Characters, SkinnedMeshRenders,
                         ::testing::Values(Sheet{"Zib_05.ms3d", "zib_plain.png", {0, 8, 20, 30, 50, 62, 100, 130}},
                                           Sheet{"Mavo_06.ms3d", "mavo_plain.png", {0, 20, 36, 60, 75, 95}}),
                         [](const ::testing::TestParamInfo<Sheet>& info) {
                             return std::string(info.param.file).substr(0, 4);
                         });
