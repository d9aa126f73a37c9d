// Desktop worlds over the engine's own set-up code, so that tests and benchmarks step exactly the program's world.
#include "support/desktop_world.h"

#include "shell/zmvoScreenMetrics.h"

#include <d3dx9.h>

namespace zmvo_test
{

std::vector<DesktopItem> laid_out_items(size_t n)
{
    std::vector<DesktopItem> items(n);
    for (size_t k = 0; k < n; ++k)
    {
        DesktopItem& item = items[k];
        item = DesktopItem();
        // Ten items fill a column towards -z before x moves on: item 23 is at x = -475 + 150 =
        // -325, z = 350 - 225 = 125.
        item.x = -475.0f + 75.0f * static_cast<float>(k / 10);
        item.z = 350.0f - 75.0f * static_cast<float>(k % 10);
        item.rect = {0, 0, 75, 60};
        item.titleWidth = 60;
        item.titleHeight = 26;
    }
    return items;
}

void use_overview(IDirect3DDevice9* device)
{
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    D3DXMATRIX projection;
    // The volume is 1 high and as wide as the aspect ratio at the near plane, so the screen
    // metrics must be set before this call.
    D3DXMatrixPerspectiveLH(&projection, m_fScreenWidth / m_fScreenHeight, 1.0f, 1.0f, 2000.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    const D3DXMATRIX view = zmvoEngine::OverviewView();
    device->SetTransform(D3DTS_VIEW, &view);
}

DesktopWorld::DesktopWorld(IDirect3DDevice9* device, Wrapper wrapper)
{
    if (wrapper == Wrapper::Own)
    {
        own_ = std::make_unique<zmvoPhysicsIconWrapper>();
        wrapper_ = own_.get();
    }
    else
    {
        wrapper_ = swPhysicsIconWrapper.Get();
    }
    // The engine's pointer counts as a reference of its own, so the caller may release the device
    // independently.
    engine_.m_pDevice = device;
    if (device != nullptr)
        device->AddRef();
}

DesktopWorld::~DesktopWorld()
{
    // Either pointer still set means there is something left to shut down. This runs before the
    // members go, so a wrapper held in own_ is still alive.
    if (engine_.m_pSimulator != nullptr || engine_.m_pDevice != nullptr)
        engine_.DoShutdown();
}

void DesktopWorld::build(std::vector<DesktopItem>& items)
{
    // The program's wrapper may still hold an earlier world: its records go now, its simulator (with their bodies)
    // once the new one is in place.
    wrapper_->GetIcons().clear();
    wrapper_->GetTitles().clear();
    wrapper_->GetFallenIcons().clear();
    // Taken before TokamakInit puts a new simulator in the wrapper; the comparison below keeps the
    // one in use from being destroyed.
    neSimulator* previous = wrapper_->GetSimulator();
    engine_.TokamakInit(*wrapper_, items);
    if (previous != nullptr && previous != wrapper_->GetSimulator())
        neSimulator::DestroySimulator(previous);
}

// Needs build() first, as the simulator is used unchecked. Thirty frames advance the world by 30 x
// 0.033 = 0.99 seconds.
void DesktopWorld::step(int frames)
{
    for (int i = 0; i < frames; ++i)
        engine_.m_pSimulator->Advance(0.033f, 1, nullptr);
}

void DesktopWorld::run_frames(int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        engine_.m_pSimulator->Advance(0.033f, 1, nullptr);
        // Runs after each step rather than once at the end, so an icon's fall is handled in the
        // frame where it happens.
        wrapper_->cleanupFallenIcons();
    }
}

} // namespace zmvo_test
